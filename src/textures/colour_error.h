#pragma once

namespace ardunel {

// The default bound of the colour error (mean squared error per channel) that a converted
// texture may take on when no palette is free and it must use the level's palette that keeps it
// best: a root-mean-square step of about 14 levels in each channel, which keeps a texture
// recognisable in a palette made for others.
inline constexpr double kDefaultMaxColourError = 200.0;

} // namespace ardunel
