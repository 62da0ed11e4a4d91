#include "cli/convert_texture_command.h"

#include "base/strings.h"
#include "cli/exit_codes.h"
#include "platform/file_system.h"
#include "textures/bitmap8_writer.h"
#include "textures/texture_convert.h"
#include "textures/texture_packer.h"

#include <vector>

namespace ardunel {

namespace {

constexpr const char* kCommand = "ardunel-cli convert-texture";

void ReportProblem(std::FILE* err, const std::string& input, const TextureConversion& conversion) {
    const char* name = input.c_str();
    switch (conversion.problem) {
    case ConversionProblem::None:
        return;
    case ConversionProblem::NotAnImage:
        std::fprintf(err, "%s: \"%s\" is no PNG, TGA, JPEG or BMP image that can be read whole\n",
                     kCommand, name);
        return;
    case ConversionProblem::DecoderFailed:
        std::fprintf(err, "%s: \"%s\" is damaged: the image decoder failed on it\n", kCommand,
                     name);
        return;
    case ConversionProblem::CouldNotStart:
        std::fprintf(err, "%s: \"%s\" could not be decoded: no process could be started\n",
                     kCommand, name);
        return;
    case ConversionProblem::NotTextureSize:
        std::fprintf(err,
                     "%s: \"%s\" is %dx%d pixels; a texture must be a power of two wide and "
                     "high, at most %dx%d (--resize-textures resizes it)\n",
                     kCommand, name, conversion.width, conversion.height, kPageSize, kPageSize);
        return;
    case ConversionProblem::NoPalette:
        std::fprintf(err, "%s: \"%s\" could not be reduced to a palette of 256 colours\n", kCommand,
                     name);
        return;
    }
}

bool Write(std::FILE* err, const std::string& path, const std::vector<uint8_t>& bytes) {
    if (WriteFileAtomically(path, bytes))
        return true;
    std::fprintf(err, "%s: \"%s\" could not be written\n", kCommand, path.c_str());
    return false;
}

} // namespace

std::string OpacityMapPathFor(const std::string& texturePath) {
    return texturePath.substr(0, texturePath.size() - 4) + ".opacity.bmp";
}

int RunConvertTextureCommand(const ConvertTextureOptions& options, std::FILE* out, std::FILE* err) {
    const std::string& output = options.outputPath;
    if (!EndsWithIgnoringCase(output, ".bmp")) {
        std::fprintf(err, "%s: OUT is the 8-bit bitmap to write and must end in .bmp, not \"%s\"\n",
                     kCommand, output.c_str());
        return kExitUsage;
    }
    if (SameFile(options.inputPath, output)) {
        std::fprintf(err, "%s: OUT must not be the image it is made from\n", kCommand);
        return kExitFailed;
    }
    TextureConversion conversion = ConvertTextureFile(options.inputPath, options.resize);
    if (!conversion.texture) {
        ReportProblem(err, options.inputPath, conversion);
        return kExitFailed;
    }
    const ConvertedTexture& texture = *conversion.texture;
    std::vector<std::string> written = {output};
    if (texture.transparent)
        written.push_back(OpacityMapPathFor(output));
    for (const std::string& path : written) {
        if (PathExists(path) && !options.force) {
            std::fprintf(err, "%s: \"%s\" exists already; --force replaces it\n", kCommand,
                         path.c_str());
            return kExitRefused;
        }
    }
    if (!Write(err, output, EncodeBitmap8(texture.bitmap)))
        return kExitFailed;
    if (conversion.resized)
        std::fprintf(out, "Resized \"%s\" from %dx%d to %dx%d.\n", options.inputPath.c_str(),
                     conversion.width, conversion.height, texture.bitmap.width,
                     texture.bitmap.height);
    std::fprintf(out, "Wrote \"%s\": %dx%d, %d colours, colour error %.1f.\n", output.c_str(),
                 texture.bitmap.width, texture.bitmap.height, texture.bitmap.paletteCount,
                 texture.colourError);
    if (texture.transparent) {
        if (!Write(err, written[1], EncodeBitmap8(OpacityMapOf(texture))))
            return kExitFailed;
        std::fprintf(out,
                     "Wrote \"%s\": the opacity map (black where the texture is transparent); "
                     "name it as the material's opacity map.\n",
                     written[1].c_str());
    }
    return kExitOk;
}

} // namespace ardunel
