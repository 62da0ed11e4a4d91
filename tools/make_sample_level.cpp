// Writes the sample level and the sample model directory:
//   make_sample_level OUTPUT_DIR
// gives OUTPUT_DIR/level/ (the level "sample") and OUTPUT_DIR/models/. Both are emptied first;
// nothing else in OUTPUT_DIR is touched. Exits with 1, and says why on standard error, when a
// file cannot be written or the level does not verify without problems.

#include "sample/sample_level.h"
#include "sample/sample_models.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Empties (or creates) a directory; its path ends in a separator.
bool FreshDirectory(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::remove_all(directory, error);
    return !error && std::filesystem::create_directories(directory, error) && !error;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_level OUTPUT_DIR\n");
        return 2;
    }
    const std::filesystem::path output(argv[1]);
    const std::filesystem::path level = output / "level";
    const std::filesystem::path models = output / "models";
    // The level's bitmaps are only needed while their pixels go into the texture pages.
    const std::filesystem::path scratch = output / "level-bitmaps";
    for (const auto& directory : {level, models, scratch}) {
        if (!FreshDirectory(directory)) {
            std::fprintf(stderr, "make_sample_level: cannot create %s\n", directory.c_str());
            return 1;
        }
    }

    std::string log;
    std::string error;
    bool written = ardunel::WriteSampleLevel(level.string(), scratch.string() + "/", log, error) &&
                   ardunel::WriteSampleModels(models.string(), error);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    if (!written) {
        std::fprintf(stderr, "%s\nmake_sample_level: %s\n", log.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
