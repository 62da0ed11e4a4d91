#pragma once

#include <string>

namespace ardunel::test {

// A ".tpm" text model of one triangle whose mesh is placed once, as `name`, at `position`
// ("X,Y,Z").
inline std::string TriangleTpm(const std::string& name, const std::string& position) {
    return "[geometry]\n"
           "v = 0, 0, 0\nv = 1, 0, 0\nv = 0, 1, 0\n"
           "t = 0, 0\nn = 0, 0, 1\n"
           "f = 1, 2, 3, 1, 1, 1, 1, 1, 1, 1\n"
           "[objects]\n"
           "o = \"" +
           name + "\", mesh, 0, 0,0,0, " + position + ", 0,0,0, 1, 1,1, 1,1\n";
}

} // namespace ardunel::test
