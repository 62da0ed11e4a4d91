#include "import/three_ds_load.h"

#include "base/byte_cursor.h"
#include "import/three_ds_extract.h"
#include "import/three_ds_file_io.h"
#include "import/three_ds_wire.h"
#include "platform/file_system.h"
#include "platform/memory_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace ardunel {

namespace {

constexpr uint64_t kMegabyte = uint64_t{1} << 20;

// A fresh process pays a page fault for every page it touches, and lib3ds and the conversion
// touch about six bytes of heap per byte of the file; on virtual machines those faults cost
// more than the work itself. So the child keeps all allocations on one heap that is never
// given back, past everything inherited, backed by huge pages where the system offers them on
// request, and has the part it is expected to use mapped in one call.
void PrepareChildHeap(uint64_t fileSize) {
    size_t expected = static_cast<size_t>(std::min<uint64_t>(32 * fileSize, 1ull << 30));
    if (expected < 4 * kMegabyte)
        return;
    KeepAllocationsOnHeap();
    // The conversion threads would otherwise each get an arena of their own, fresh memory
    // that is faulted in page by page; they allocate a few large blocks per mesh, so sharing
    // the one prepared heap costs no waiting worth speaking of.
    ShareOneHeapArena();
    OccupyInheritedHeap();
    SetHeapGrowthStep(std::min<size_t>(expected, 64 * kMegabyte));
    void* block = std::malloc(expected);
    if (block == nullptr)
        return;
    BackWithHugePages(block, expected, 8 * fileSize);
    std::free(block);
}

// Threads for converting meshes in the child: meshes are independent, and on two cores a
// second thread saves a few milliseconds per 200,000 faces. A few are plenty; the parent
// decodes meanwhile.
unsigned ConversionThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

// Runs in the child: load, convert and send one piece at a time. The lib3ds file is not
// freed, since the process ends right after.
int LoadInChild(const std::string& path, uint64_t fileSize, int outputFd) {
    PrepareChildHeap(fileSize);
    ThreeDsWireWriter writer(
        [outputFd](std::span<const uint8_t> piece) { return WriteAllToFd(outputFd, piece); });
    Lib3dsFile* file = LoadThreeDsFromFile(path);
    if (file == nullptr)
        return writer.Refuse("") ? 0 : 1;
    writer.Begin(ThreeDsWireStatus::Loaded);
    ExtractThreeDsModel(
        *file, [&writer](ThreeDsMesh&& mesh) { writer.AddMesh(mesh); },
        [&writer](ThreeDsNode&& node) { writer.AddNode(node); }, ConversionThreads());
    return writer.End() ? 0 : 1;
}

// lib3ds reads past the end of a file as if more data were there and returns whatever it made
// of it as a loaded model. A file shorter than its first chunk says it is has lost its end.
bool IsCutShort(const std::string& path, uint64_t fileSize) {
    FileHandle file = OpenFileAsNamed(path, "rb");
    if (!file)
        return false;
    uint8_t head[6] = {};
    size_t got = std::fread(head, 1, sizeof head, file.get());
    if (got != sizeof head)
        return false;
    ByteCursor cursor(head);
    cursor.U16();
    return cursor.U32() > fileSize;
}

class ChildSource : public ByteSource {
public:
    explicit ChildSource(ChildProcess& child) : child_(child) {}
    bool Read(std::span<uint8_t> out) override { return child_.Read(out); }

private:
    ChildProcess& child_;
};

ThreeDsLoadError ErrorOf(ChildOutcome outcome) {
    switch (outcome) {
    case ChildOutcome::Finished:
        return ThreeDsLoadError::None;
    case ChildOutcome::CouldNotStart:
        return ThreeDsLoadError::CouldNotStart;
    case ChildOutcome::TimedOut:
        return ThreeDsLoadError::TimedOut;
    case ChildOutcome::OutputTooLarge:
        return ThreeDsLoadError::TooLarge;
    case ChildOutcome::Abandoned:
        return ThreeDsLoadError::BadMessage;
    case ChildOutcome::Crashed:
        break;
    }
    return ThreeDsLoadError::Crashed;
}

} // namespace

ChildLimits ThreeDsChildLimits(uint64_t fileSize) {
    // lib3ds keeps a face in about twelve times its bytes in the file, and the conversion and
    // its message take a few times more; points and the rest cost less.
    uint64_t sizeMb = fileSize / kMegabyte;
    ChildLimits limits;
    limits.extraAddressSpace = 512 * kMegabyte + 64 * fileSize;
    limits.cpuSeconds = static_cast<unsigned>(std::min<uint64_t>(10 + sizeMb, 600));
    limits.wallMilliseconds = limits.cpuSeconds * 1500 + 1000;
    // A message repeats each point in 32 bytes (12 in the file) and each face in 8 (8 in the
    // file); names of maps can repeat per mesh, still far below this.
    limits.maxOutputBytes = static_cast<size_t>(16 * fileSize + kMegabyte);
    return limits;
}

ThreeDsLoadResult LoadThreeDsModel(const std::string& path, const ChildLimits* limits) {
    ThreeDsLoadResult result;
    std::string resolved = ResolvePath(path);
    std::optional<uint64_t> size = FileSize(resolved);
    if (!size || !CanOpen(resolved, "rb") || IsCutShort(resolved, *size)) {
        result.error = ThreeDsLoadError::NotLoadable;
        result.reason = UnopenableReason(resolved, size.has_value());
        return result;
    }
    ChildLimits chosen = limits != nullptr ? *limits : ThreeDsChildLimits(*size);

    uint64_t fileSize = *size;
    return LoadModelInChild([&](int outputFd) { return LoadInChild(resolved, fileSize, outputFd); },
                            chosen);
}

std::string UnopenableReason(const std::string& path, bool hasSize) {
    if (!PathExists(path))
        return "it does not exist";
    if (!hasSize || !CanOpen(path, "rb"))
        return "it cannot be read";
    return "it is cut short";
}

const char* DescribeLoadError(ThreeDsLoadError error) {
    switch (error) {
    case ThreeDsLoadError::None:
        return "";
    case ThreeDsLoadError::NotLoadable:
        return "the reader refused it";
    case ThreeDsLoadError::Crashed:
        return "the reader crashed on it";
    case ThreeDsLoadError::TimedOut:
        return "the reader ran past its time on it";
    case ThreeDsLoadError::TooLarge:
        return "the reader made far more of it than such a file holds";
    case ThreeDsLoadError::BadMessage:
        return "the reader's answer was damaged";
    case ThreeDsLoadError::CouldNotStart:
        return "no process could be started to read it";
    }
    return "";
}

ThreeDsLoadResult LoadModelInChild(const std::function<int(int outputFd)>& work,
                                   const ChildLimits& limits) {
    ThreeDsLoadResult result;
    ChildProcess child;
    if (!child.Start(work, limits)) {
        result.error = ThreeDsLoadError::CouldNotStart;
        return result;
    }
    ChildSource source(child);
    std::optional<ThreeDsWireMessage> message = ReadThreeDsMessage(source);
    // Nothing may follow the message. A child whose message was cut short by the end of its
    // output is left to end by itself, so that a crash is told as a crash; one that still
    // writes after a bad or finished message is stopped.
    uint8_t extra = 0;
    bool unwanted = message ? child.Read(std::span<uint8_t>(&extra, 1)) : !child.AtEnd();
    ChildOutcome outcome = child.Finish(unwanted);

    result.error = ErrorOf(outcome);
    // A child that ended with a failure code (its work threw, or a sanitizer stopped it) is
    // not trusted even when its message happens to be complete.
    if (result.error == ThreeDsLoadError::None && child.ExitCode() > 0)
        result.error = ThreeDsLoadError::Crashed;
    if (result.error == ThreeDsLoadError::None && !message)
        result.error = ThreeDsLoadError::BadMessage;
    if (result.error != ThreeDsLoadError::None)
        return result;
    if (message->status != ThreeDsWireStatus::Loaded) {
        result.error = ThreeDsLoadError::NotLoadable;
        result.reason = std::move(message->reason);
        return result;
    }
    result.model = std::move(message->model);
    return result;
}

} // namespace ardunel
