#pragma once

#include <string>

namespace ardunel {

// The paths of one level's files. The texture pages and compressed pages may be empty.
struct LevelFiles {
    std::string name;    // the level's base name, lower-case
    std::string scnPath; // scene file
    std::string grfPath; // geometry file
    std::string pidPath; // texture directory
    std::string swpPath; // texture pages, or empty when none were found
    std::string spzPath; // compressed texture pages, or empty when there are none
};

} // namespace ardunel
