#include "import/three_ds_load.h"

#include <algorithm>
#include <lib3ds/file.h>

#include "import/three_ds_extract.h"
#include "import/three_ds_wire.h"
#include "platform/file_system.h"

namespace ardunel {

namespace {

constexpr uint64_t kMegabyte = uint64_t{1} << 20;

// Runs in the child: load, convert, send. The lib3ds file is not freed, since the process ends
// right after.
int LoadInChild(const std::string& path, int outputFd) {
    ThreeDsWireMessage message;
    if (Lib3dsFile* file = lib3ds_file_load(path.c_str())) {
        message.status = ThreeDsWireStatus::Loaded;
        message.model = ExtractThreeDsModel(*file);
    }
    std::vector<uint8_t> bytes = EncodeThreeDsMessage(message);
    return WriteAllToFd(outputFd, bytes) ? 0 : 1;
}

ThreeDsLoadError ErrorOf(ChildOutcome outcome) {
    switch (outcome) {
    case ChildOutcome::Finished:
        return ThreeDsLoadError::None;
    case ChildOutcome::CouldNotStart:
        return ThreeDsLoadError::CouldNotStart;
    case ChildOutcome::Crashed:
        return ThreeDsLoadError::Crashed;
    case ChildOutcome::TimedOut:
        return ThreeDsLoadError::TimedOut;
    case ChildOutcome::OutputTooLarge:
        return ThreeDsLoadError::TooLarge;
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
    if (!size || !CanOpen(resolved, "rb")) {
        result.error = ThreeDsLoadError::NotLoadable;
        return result;
    }
    ChildLimits chosen = limits != nullptr ? *limits : ThreeDsChildLimits(*size);

    ChildResult child = RunInChildProcess(
        [&resolved](int outputFd) { return LoadInChild(resolved, outputFd); }, chosen);
    result.error = ErrorOf(child.outcome);
    // A child that ended with a failure code (its work threw, or a sanitizer stopped it) is
    // not trusted even when its message happens to be complete.
    if (result.error == ThreeDsLoadError::None && child.exitCode > 0)
        result.error = ThreeDsLoadError::Crashed;
    if (result.error != ThreeDsLoadError::None)
        return result;

    std::optional<ThreeDsWireMessage> message = DecodeThreeDsMessage(child.output);
    if (!message) {
        result.error = ThreeDsLoadError::BadMessage;
        return result;
    }
    if (message->status != ThreeDsWireStatus::Loaded) {
        result.error = ThreeDsLoadError::NotLoadable;
        return result;
    }
    result.model = std::move(message->model);
    return result;
}

} // namespace ardunel
