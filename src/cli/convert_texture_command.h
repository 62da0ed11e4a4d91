#pragma once

#include "cli/command_options.h"

#include <cstdio>
#include <string>

namespace ardunel {

// `ardunel-cli convert-texture IN OUT.bmp [--resize-textures] [--force] [--palette-of LEVEL]`:
// writes the 8-bit bitmap the import makes of a PNG, TGA, JPEG or BMP of another depth, and for
// an image with transparent pixels its opacity map OUT.opacity.bmp, for users who keep 8-bit
// sources. With --palette-of, the bitmap uses the one palette of that level's texture directory
// that keeps its colours best, so that adding it takes none of the level's free palettes. Lines
// on `out`, problems on `err`; exit code 0, 1 (not converted, or the level's texture directory
// holds no palette or cannot be read), 2 (OUT is no .bmp), 4 (an output file exists and --force
// was not given, or a file of the level is missing).
int RunConvertTextureCommand(const CommonOptions& common, const ConvertTextureOptions& options,
                             std::FILE* out, std::FILE* err);

// The opacity map's file beside the texture's: "leaf.bmp" gives "leaf.opacity.bmp".
std::string OpacityMapPathFor(const std::string& texturePath);

} // namespace ardunel
