#pragma once

#include <string>

struct Lib3dsFile;

namespace ardunel {

// Parses a ".3ds" file with lib3ds's own reader, through an I/O object that behaves as the C
// library's file functions do for lib3ds_file_load (short reads at the end, seeking past the
// end allowed, no read errors) but reads the file through a small window of its own.
// lib3ds_file_load calls fread for every field of two or four bytes, which makes it about
// three times slower than the parse; a whole copy of the file in memory would be new memory
// to fault in, which in a fresh process costs about as much as the parse.
// Null when the file cannot be opened or lib3ds refuses it. The result is freed with
// lib3ds_file_free. Meant for the child process: like lib3ds_file_load, it leaks what a
// failed parse had read so far.
Lib3dsFile* LoadThreeDsFromFile(const std::string& path);

} // namespace ardunel
