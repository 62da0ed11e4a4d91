#pragma once

#include "formats/bitmaps/image_decode.h"
#include "support/texture_level.h"

#include <memory>
#include <string>

namespace ardunel::test {

// A level holding a model to extract: the instance "Crate" (mesh "Crate", wood.bmp) names the
// instances "Lid01" and "Lid02" (mesh "Lid", glass.bmp, whose palette entry 0 is transparent)
// in its KScript; "Elsewhere" places the mesh "Lid" too but is no part of the model. Each
// mesh's points are normalised, as the level keeps them. Both textures are in the level's
// texture directory and pages, with a palette of eight colours.
std::unique_ptr<TextureLevel> MakeModelLevel();

// What wood.bmp or glass.bmp of MakeModelLevel should look like, worked out from the palette's
// colours and the pages' bytes: the pages hold the bottom row first.
RgbaImage ExpectedModelTexture(const TextureLevel& level, const std::string& name);

// The texture of the level with this id as the pages show it, or an empty image.
RgbaImage LevelTexture(const LevelFiles& level, TextureId id);

// Both images have the same size, and equal pixels where the first is opaque; where it is
// transparent the second must be too.
void ExpectSameTexture(const RgbaImage& expected, const RgbaImage& actual);

} // namespace ardunel::test
