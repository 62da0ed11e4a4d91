// The whole path of a model file read with assimp: the input is written to a file, which a child
// process reads and converts, and the parent decodes and checks. assimp crashing, looping,
// leaking or running out of memory in the child is an expected, handled outcome; what is checked
// here is that the parent always comes back with either a sound model or one error line. The
// first byte picks the file's ending (assimp chooses its reader by it); the rest is the file.
// Seeds: fuzz/corpus/fuzz_assimp_import, written by
//   write_fuzz_seeds fuzz/corpus

#include "import/assimp_load.h"
#include "support/recording_sink.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace ardunel;

namespace {

const std::string& InputDirectory() {
    static const std::string directory = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "ardunel-fuzz-assimp-XXXXXX");
        if (mkdtemp(dir.data()) == nullptr)
            std::abort();
        return dir + "/";
    }();
    return directory;
}

bool WriteInput(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    constexpr size_t kEndings = std::size(kAssimpModelEndings);
    const std::string path = InputDirectory() + "input" + kAssimpModelEndings[data[0] % kEndings];
    if (!WriteInput(path, data + 1, size - 1))
        return 0;
    // Small limits keep each run short.
    ChildLimits limits;
    limits.extraAddressSpace = uint64_t{512} << 20;
    limits.cpuSeconds = 1;
    limits.wallMilliseconds = 1000;
    limits.maxOutputBytes = size_t{64} << 20;

    test::RecordingSink recorded;
    recorded.check = [](const Mesh& mesh) {
        for (const Face& face : mesh.faces)
            if (face.a >= mesh.vertices.size() || face.b >= mesh.vertices.size() ||
                face.c >= mesh.vertices.size())
                __builtin_trap();
        if (!(mesh.scale > 0.0f) || !std::isfinite(mesh.scale))
            __builtin_trap();
    };
    bool converted = ConvertAssimpFile(path, recorded.Sink(), &limits);
    std::remove(path.c_str());
    // A file that gives nothing gives exactly one line and nothing else.
    if (!converted &&
        (recorded.lines.size() != 1 || !recorded.meshes.empty() || !recorded.instances.empty()))
        __builtin_trap();
    return 0;
}
