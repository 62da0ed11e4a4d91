#pragma once

// What several benchmark programs set up the same way: a scratch directory, the size of a
// texture's mip chain, and the plain file copy the savers are compared with.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace ardunel::bench {

// A temporary directory (its path ends in a separator), removed with everything in it.
struct BenchDir {
    BenchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ardunel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern + "/";
    }
    BenchDir(BenchDir&& other) noexcept : path(std::move(other.path)) { other.path.clear(); }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    ~BenchDir() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// Processor time of this process's finished children, in seconds: benchmarks of work done in a
// child process report it beside their own CPU column, which leaves the children out.
inline double ChildCpuSeconds() {
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Other programs on the machine only ever add time, so the fastest repetition is the figure:
// `->ComputeStatistics("min", Fastest)`.
inline double Fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

// Pixel bytes of one square texture with all its mip levels, `side` down to 8.
inline size_t ChainBytes(int side) {
    size_t bytes = 0;
    for (; side >= 8; side /= 2)
        bytes += static_cast<size_t>(side) * side;
    return bytes;
}

// Copies a file the way a careful saver writes one: read, write, flush to disk.
inline void CopyToDisk(const std::string& source, const std::string& target,
                       std::vector<uint8_t>& buffer) {
    std::FILE* in = std::fopen(source.c_str(), "rb");
    std::FILE* out = std::fopen(target.c_str(), "wb");
    if (in == nullptr || out == nullptr)
        std::abort();
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
        std::fwrite(buffer.data(), 1, n, out);
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
    std::fclose(in);
}

} // namespace ardunel::bench
