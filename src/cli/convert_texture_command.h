#pragma once

#include "cli/command_options.h"

#include <cstdio>
#include <string>

namespace ardunel {

// `ardunel-cli convert-texture IN OUT.bmp [--resize-textures] [--force]`: writes the 8-bit
// bitmap the import makes of a PNG, TGA, JPEG or BMP of another depth, and for an image with
// transparent pixels its opacity map OUT.opacity.bmp, for users who keep 8-bit sources. Lines
// on `out`, problems on `err`; exit code 0, 1 (not converted), 2 (OUT is no .bmp) or 4 (an
// output file exists and --force was not given).
int RunConvertTextureCommand(const ConvertTextureOptions& options, std::FILE* out, std::FILE* err);

// The opacity map's file beside the texture's: "leaf.bmp" gives "leaf.opacity.bmp".
std::string OpacityMapPathFor(const std::string& texturePath);

} // namespace ardunel
