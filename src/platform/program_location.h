#pragma once

#include <string>

namespace ardunel {

// The directory of the running program, ending in a separator; empty when it cannot be found.
std::string ExecutableDirectory();

// The data directory of an installed program: "share/ardunel/" beside the "bin" directory that
// holds the program, ending in a separator; empty when the program's directory is unknown.
std::string InstalledDataDirectory();

} // namespace ardunel
