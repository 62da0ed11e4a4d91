// ardunel-cli convert-texture: the 8-bit bitmap and opacity map the import makes of a true-colour
// image, for users who keep 8-bit sources.
#include "cli_runner.h"
#include "formats/bitmaps/bitmap8.h"
#include "formats/textures/level_texture_image.h"
#include "formats/textures/pid_reader.h"
#include "platform/diagnostics.h"
#include "support/model_level.h"
#include "support/temp_dir.h"
#include "textures/texture_convert.h"
#include "textures/texture_image.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ardunel {
namespace {

// A PNG of `width` x `height` whose left quarter is transparent when `withAlpha`.
std::vector<uint8_t> Png(int width, int height, bool withAlpha) {
    RgbaImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    std::vector<uint8_t>& rgba = image.rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &rgba[(size_t(y) * width + x) * 4];
            pixel[0] = static_cast<uint8_t>(x * 8);
            pixel[1] = static_cast<uint8_t>(y * 16);
            pixel[2] = 77;
            pixel[3] = withAlpha && x < width / 4 ? 0 : 255;
        }
    return EncodePng(image);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The bitmap and its opacity map, read back and put together as the import puts an 8-bit
// texture and its map together, give the texture the import makes of the PNG itself.
TEST(ConvertTextureCommand, WritesWhatTheImportWouldMake) {
    test::TempDir dir;
    const std::string png = dir.Write("leaf.png", Png(32, 16, true));
    test::CliResult result = test::RunCli(dir.Path(), "convert-texture leaf.png leaf.bmp");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(Contains(result.output, "Wrote \"leaf.bmp\": 32x16, ")) << result.output;
    EXPECT_TRUE(Contains(result.output, "Wrote \"leaf.opacity.bmp\": the opacity map"))
        << result.output;

    Diagnostics silent;
    std::optional<Bitmap8> texture = LoadBitmap8(dir.File("leaf.bmp"), silent);
    std::optional<Bitmap8> opacity = LoadBitmap8(dir.File("leaf.opacity.bmp"), silent);
    ASSERT_TRUE(texture && opacity);
    ApplyOpacityMap(*texture, *opacity);
    TextureConversion imported = ConvertTextureFile(png, false);
    ASSERT_TRUE(imported.texture);
    EXPECT_EQ(texture->pixels, imported.texture->bitmap.pixels);
    EXPECT_EQ(texture->palette, imported.texture->bitmap.palette);
}

TEST(ConvertTextureCommand, RefusalsAndTheirExitCodes) {
    struct Case {
        const char* what;
        std::string arguments;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"no image", "convert-texture notes.png out.bmp", 1,
         "\"notes.png\" is no PNG, TGA, JPEG or BMP image that can be read whole"},
        {"not a bitmap to write", "convert-texture opaque.png out.png", 2, "must end in .bmp"},
        {"no power of two", "convert-texture odd.png out.bmp", 1,
         "\"odd.png\" is 30x8 pixels; a texture must be a power of two wide and high, at most "
         "256x256 (--resize-textures resizes it)"},
        {"an existing file", "convert-texture opaque.png taken.bmp", 4,
         "\"taken.bmp\" exists already; --force replaces it"},
        {"resized", "convert-texture odd.png out.bmp --resize-textures", 0,
         "Resized \"odd.png\" from 30x8 to 32x8."},
        {"replaced", "convert-texture opaque.png taken.bmp --force", 0, "Wrote \"taken.bmp\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        dir.Write("notes.png", std::string("not an image"));
        dir.Write("opaque.png", Png(16, 16, false));
        dir.Write("odd.png", Png(30, 8, false));
        dir.Write("taken.bmp", std::string("old"));
        test::CliResult result = test::RunCli(dir.Path(), c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE(Contains(result.output, c.message)) << result.output;
        // An opaque image needs no opacity map.
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.opacity.bmp")));
        if (c.exitCode != 0) {
            EXPECT_FALSE(std::filesystem::exists(dir.File("out.bmp")));
        }
    }
}

// With a level's palettes, the bitmap takes the one that keeps its colours best, exactly as the
// level holds it, so that adding it takes no new palette.
TEST(ConvertTextureCommand, PaletteOfALevelIsTheLevelsBestPalette) {
    std::unique_ptr<test::TextureLevel> level = test::MakeModelLevel();
    PidDirectory directory;
    ASSERT_TRUE(ReadPid(directory, level->Files().pidPath));
    ASSERT_FALSE(directory.palettes.empty());
    const size_t chosen = directory.palettes.size() - 1;
    const PidPalette& palette = directory.palettes[chosen];
    // An opaque image of that palette's colours, each entry in turn.
    RgbaImage image{16, 16, std::vector<uint8_t>(16 * 16 * 4)};
    for (size_t pixel = 0; pixel < 256; ++pixel) {
        const size_t entry = pixel % palette.count;
        image.rgba[pixel * 4] = palette.colours[entry * 4 + 2];
        image.rgba[pixel * 4 + 1] = palette.colours[entry * 4 + 1];
        image.rgba[pixel * 4 + 2] = palette.colours[entry * 4];
        image.rgba[pixel * 4 + 3] = 255;
    }
    level->Dir().Write("exact.png", EncodePng(image));

    test::CliResult result =
        test::RunCli(level->Dir().Path(), "convert-texture exact.png exact.bmp --palette-of "
                                          "level.scn");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(Contains(result.output, "palette " + std::to_string(chosen + 1) + " of " +
                                            std::to_string(directory.palettes.size()) +
                                            " of the level, colour error 0.0"))
        << result.output;
    Diagnostics silent;
    std::optional<Bitmap8> bitmap = LoadBitmap8(level->Dir().File("exact.bmp"), silent);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->palette,
              std::vector<uint8_t>(palette.colours.begin(),
                                   palette.colours.begin() + long(palette.count) * 4));

    result = test::RunCli(level->Dir().Path(),
                          "convert-texture exact.png other.bmp --palette-of missing.scn");
    EXPECT_EQ(result.exitCode, 4) << result.output;
    EXPECT_FALSE(std::filesystem::exists(level->Dir().File("other.bmp")));
}

} // namespace
} // namespace ardunel
