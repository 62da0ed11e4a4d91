/*
 * Converts one image to an 8-bit bitmap and, if the result has transparent pixels, writes an
 * opacity map beside it. RunConvertTextureCommand checks the paths, reads the palettes of a level
 * if one is named, converts the image, fits it to one of those palettes and only then looks for
 * existing outputs and writes. Each step that fails ends the command with its own exit code, and
 * nothing is written before all the checks have passed.
 */
#include "cli/convert_texture_command.h"

#include "base/strings.h"
#include "cli/command_run.h"
#include "cli/exit_codes.h"
#include "formats/bitmaps/bitmap8_writer.h"
#include "formats/textures/pid_reader.h"
#include "formats/textures/texture_packer.h"
#include "level/level_files.h"
#include "level/level_locator.h"
#include "platform/file_system.h"
#include "textures/palette_sharing.h"
#include "textures/texture_convert.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace ardunel {

namespace {

constexpr const char* kCommand = "ardunel-cli convert-texture";

// Prints one line for the reason a conversion gave no texture. The width and height are read only
// for the wrong size. The switch has no default, so a new kind of problem prints nothing until it
// gets a case.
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

// Reports a failure itself, so callers only have to return the exit code.
bool Write(std::FILE* err, const std::string& path, const std::vector<uint8_t>& bytes) {
    if (WriteFileAtomically(path, bytes))
        return true;
    std::fprintf(err, "%s: \"%s\" could not be written\n", kCommand, path.c_str());
    return false;
}

// The level's palettes as its texture directory holds them; nothing (after saying why) when the
// level or its texture directory cannot be read.
std::optional<std::vector<PidPalette>> LevelPalettes(const CommonOptions& common,
                                                     const std::string& scenePath, std::FILE* err,
                                                     int& exitCode) {
    // The run lives only as long as this function; it lends its interface and settings to the
    // search for the level.
    CommandRun run(common, "convert-texture");
    LevelFiles files;
    // The two failures differ for the caller: a level that cannot be located gives kExitRefused, a
    // texture directory that cannot be read gives kExitFailed. On success exitCode stays as it
    // was.
    if (!LocateLevelAt(run.Ui(), run.Context().settings, scenePath, files,
                       /*forWriting=*/false)) {
        exitCode = kExitRefused;
        return std::nullopt;
    }
    PidDirectory directory;
    if (!ReadPid(directory, files.pidPath)) {
        std::fprintf(err, "%s: the texture directory \"%s\" cannot be read\n", kCommand,
                     files.pidPath.c_str());
        exitCode = kExitFailed;
        return std::nullopt;
    }
    // A member of a local variable is not moved on return by itself; without the move the palettes
    // would be copied.
    return std::move(directory.palettes);
}

} // namespace

// Cuts the last four characters whatever they are, so the path must end in a four-character
// extension. The command tests for ".bmp" in any case before it calls this: "LEAF.BMP" gives
// "LEAF.opacity.bmp".
std::string OpacityMapPathFor(const std::string& texturePath) {
    return texturePath.substr(0, texturePath.size() - 4) + ".opacity.bmp";
}

int RunConvertTextureCommand(const CommonOptions& common, const ConvertTextureOptions& options,
                             std::FILE* out, std::FILE* err) {
    const std::string& output = options.outputPath;
    if (!EndsWithIgnoringCase(output, ".bmp")) {
        std::fprintf(err, "%s: OUT is the 8-bit bitmap to write and must end in .bmp, not \"%s\"\n",
                     kCommand, output.c_str());
        return kExitUsage;
    }
    // Tested apart from --force, which therefore cannot make the command replace its own source
    // image.
    if (SameFile(options.inputPath, output)) {
        std::fprintf(err, "%s: OUT must not be the image it is made from\n", kCommand);
        return kExitFailed;
    }
    // Stays empty without --palette-of. That differs from a level that was read but holds an empty
    // list, which ends further down with no palette to choose.
    std::optional<std::vector<PidPalette>> levelPalettes;
    if (!options.paletteOf.empty()) {
        int exitCode = kExitOk;
        // Comes before the conversion, so a level that cannot be read ends the command before the
        // image is decoded.
        levelPalettes = LevelPalettes(common, options.paletteOf, err, exitCode);
        if (!levelPalettes)
            return exitCode;
    }
    TextureConversion conversion = ConvertTextureFile(options.inputPath, options.resize);
    if (!conversion.texture) {
        ReportProblem(err, options.inputPath, conversion);
        return kExitFailed;
    }
    std::optional<size_t> levelPalette;
    if (levelPalettes) {
        std::optional<LevelPaletteChoice> choice =
            BestLevelPalette(conversion.texture->source, *levelPalettes);
        if (!choice) {
            std::fprintf(err, "%s: the level \"%s\" holds no palette the image can use\n", kCommand,
                         options.paletteOf.c_str());
            return kExitFailed;
        }
        // Replaces the whole texture, not just its colours, so the transparency test, the bitmap
        // and the colour error below all belong to the version with the level's palette.
        conversion.texture = std::move(choice->texture);
        levelPalette = choice->palette;
    }
    const ConvertedTexture& texture = *conversion.texture;
    std::vector<std::string> written = {output};
    if (texture.transparent)
        written.push_back(OpacityMapPathFor(output));
    // Both names are checked before the first write. Otherwise an existing opacity map would stop
    // the command with the new bitmap already in place.
    for (const std::string& path : written) {
        if (PathExists(path) && !options.force) {
            std::fprintf(err, "%s: \"%s\" exists already; --force replaces it\n", kCommand,
                         path.c_str());
            return kExitRefused;
        }
    }
    if (!Write(err, output, EncodeBitmap8(texture.bitmap)))
        return kExitFailed;
    // The conversion keeps the size the image had before, and the bitmap has the size that was
    // written.
    if (conversion.resized)
        std::fprintf(out, "Resized \"%s\" from %dx%d to %dx%d.\n", options.inputPath.c_str(),
                     conversion.width, conversion.height, texture.bitmap.width,
                     texture.bitmap.height);
    // Palettes are counted from 1 for the reader: index 0 of 3 prints as "palette 1 of 3".
    if (levelPalette)
        std::fprintf(out,
                     "Wrote \"%s\": %dx%d, palette %zu of %zu of the level, colour error "
                     "%.1f.\n",
                     output.c_str(), texture.bitmap.width, texture.bitmap.height, *levelPalette + 1,
                     levelPalettes->size(), texture.colourError);
    else
        std::fprintf(out, "Wrote \"%s\": %dx%d, %d colours, colour error %.1f.\n", output.c_str(),
                     texture.bitmap.width, texture.bitmap.height, texture.bitmap.paletteCount,
                     texture.colourError);
    // The second name exists exactly when the texture is transparent, as the same test added it
    // above. If this write fails, the bitmap written before it stays.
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
