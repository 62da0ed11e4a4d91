/*
 * Gives a test its own directory on disk for the life of an object, and reads and writes whole
 * files byte for byte. Directory paths are plain strings ending in a slash, so a file name can be
 * appended directly.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace ardunel::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // Digits only: the program lower-cases directories it derives from chosen paths, and tests
    // compare such paths with the ones they built.
    static std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() /
                             ("ardunel-test-" + std::to_string(random() % 1000000000000ull));
        std::error_code error;
        // An existing directory makes this return false without an error, so a directory left by
        // another run is not taken over; the next random number is tried instead.
        if (fs::create_directory(candidate, error) && !error) {
            path_ = candidate.string() + "/";
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Removal needs write access to the directory, which a test may have taken away. Errors go to
    // `ignored` because a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& content) const {
    return Write(name, std::vector<uint8_t>(content.begin(), content.end()));
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& content) const {
    // `name` has to be relative, since an absolute path on the right of this operator replaces the
    // left side.
    fs::path path = fs::path(path_) / name;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
    return path.string();
}

// A file that cannot be opened gives the same empty result as an empty file.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The environment variable wins over the path built in at compile time, whose macro must be a
// string literal to join with the slash.
std::string SourceDir() {
    const char* dir = std::getenv("ARDUNEL_SOURCE_DIR");
    return dir != nullptr ? std::string(dir) + "/" : std::string(ARDUNEL_SOURCE_DIR_DEFAULT "/");
}

} // namespace ardunel::test
