#include "import/model_axes.h"

#include <cmath>

namespace ardunel {

namespace {

bool IsAxis(int axis, int sign) {
    return axis >= 0 && axis <= 2 && (sign == 1 || sign == -1);
}

bool IsSound(const DeclaredAxes& axes) {
    return IsAxis(axes.up, axes.upSign) && IsAxis(axes.front, axes.frontSign) &&
           IsAxis(axes.coord, axes.coordSign) && axes.up != axes.front && axes.up != axes.coord &&
           axes.front != axes.coord && std::isfinite(axes.unitCentimetres) &&
           axes.unitCentimetres > 0.0 &&
           std::isfinite(static_cast<float>(axes.unitCentimetres / 100.0));
}

} // namespace

Matrix3 LevelAxesFrom(const DeclaredAxes& declared) {
    const DeclaredAxes axes = IsSound(declared) ? declared : DeclaredAxes{};
    const auto metres = static_cast<float>(axes.unitCentimetres / 100.0);
    // Level x is the file's right direction, level y its back (the opposite of front, so that
    // +Y up turns into +Z up without mirroring), level z its up.
    Matrix3 map{};
    map[0][axes.coord] = static_cast<float>(axes.coordSign) * metres;
    map[1][axes.front] = -static_cast<float>(axes.frontSign) * metres;
    map[2][axes.up] = static_cast<float>(axes.upSign) * metres;
    return map;
}

Matrix3 ModelAxesFromLevel() {
    return {{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}}};
}

} // namespace ardunel
