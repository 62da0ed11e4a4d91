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

// A ".tpm" text model of one mesh, placed once as `name`, whose `faces` faces go round the four
// faces of a tetrahedron with its corners at the origin and on the three axes.
inline std::string TetrahedronTpm(const std::string& name, int faces = 4) {
    static const char* const kCorners[] = {"1, 2, 3", "1, 2, 4", "1, 3, 4", "2, 3, 4"};
    std::string text = "[geometry]\n"
                       "v = 0, 0, 0\nv = 1, 0, 0\nv = 0, 1, 0\nv = 0, 0, 1\n"
                       "t = 0, 0\nn = 0, 0, 1\n";
    for (int face = 0; face < faces; ++face)
        text += std::string("f = ") + kCorners[face % 4] + ", 1, 1, 1, 1, 1, 1, 1\n";
    return text + "[objects]\no = \"" + name + "\", mesh, 0, 0,0,0, 0,0,0, 0,0,0, 1, 1,1, 1," +
           std::to_string(faces) + "\n";
}

} // namespace ardunel::test
