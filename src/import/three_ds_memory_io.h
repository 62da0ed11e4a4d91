#pragma once

#include <cstdint>
#include <span>

struct Lib3dsFile;

namespace ardunel {

// Parses a ".3ds" file held in memory with lib3ds's own reader, through an I/O object that
// behaves as the C library's file functions do for lib3ds_file_load (short reads at the end,
// seeking past the end allowed, no read errors). lib3ds_file_load itself calls fread for every
// field of two or four bytes, which makes it about three times slower than the parse.
// Null when lib3ds refuses the data. The result is freed with lib3ds_file_free. Meant for the
// child process: like lib3ds_file_load, it leaks what a failed parse had read so far.
Lib3dsFile* LoadThreeDsFromMemory(std::span<const uint8_t> bytes);

} // namespace ardunel
