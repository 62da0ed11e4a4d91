// The whole 3DS import path: the input is written to a file, which a child process loads with
// lib3ds and converts, and the parent decodes and checks. lib3ds crashing, looping or running
// out of memory in the child is an expected, handled outcome; what is checked here is that
// the parent always comes back with either a sound model or one error line.

#include "import/three_ds_convert.h"
#include "support/recording_sink.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace ardunel;

namespace {

const std::string& InputPath() {
    static const std::string path = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "ardunel-fuzz-3ds-XXXXXX");
        if (mkdtemp(dir.data()) == nullptr)
            std::abort();
        return dir + "/input.3ds";
    }();
    return path;
}

bool WriteInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!WriteInput(data, size))
        return 0;
    // Small limits keep each run short: a looping lib3ds costs half a second at most.
    ChildLimits limits;
    limits.extraAddressSpace = uint64_t{256} << 20;
    limits.cpuSeconds = 1;
    limits.wallMilliseconds = 500;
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
    bool converted = Convert3dsFile(InputPath(), recorded.Sink(), &limits);
    // A file that gives nothing gives exactly one line and nothing else.
    if (!converted &&
        (recorded.lines.size() != 1 || !recorded.meshes.empty() || !recorded.instances.empty()))
        __builtin_trap();
    return 0;
}
