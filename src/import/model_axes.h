#pragma once

#include <array>

namespace ardunel {

// The axis system a model file declares: for its up, front and right ("coord") directions, the
// file's axis (0 x, 1 y, 2 z) and the sign of it, and how many centimetres one unit is. The
// defaults are +Y up, +Z front, +X right in metres, which glTF defines, which assimp's COLLADA
// reader converts to, and which OBJ exporters write although the format declares nothing.
struct DeclaredAxes {
    int up = 1;
    int upSign = 1;
    int front = 2;
    int frontSign = 1;
    int coord = 0;
    int coordSign = 1;
    double unitCentimetres = 100.0;
};

// Rows of a 3x3 matrix.
using Matrix3 = std::array<std::array<float, 3>, 3>;

// The linear map from a file's coordinates to the level's. The file's axes are first turned to
// +Y up, +Z front, +X right and scaled to metres; then +Y up becomes the level's +Z up, which is
// what 3DS files hold: (x, y, z) -> (x, -z, y). Axes that do not name three different axes, a
// sign other than 1 or -1, or a unit that is not a positive finite number count as the default.
// A declared left-handed system gives a map that mirrors (a negative determinant).
Matrix3 LevelAxesFrom(const DeclaredAxes& axes);

// The way back for models written out of a level: from the level's +Z up to +Y up, +Z front,
// +X right in metres, the inverse of LevelAxesFrom(DeclaredAxes{}): (x, y, z) -> (x, z, -y).
Matrix3 ModelAxesFromLevel();

} // namespace ardunel
