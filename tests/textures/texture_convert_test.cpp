// True-colour images as image editors write them (PNG, TGA, JPEG, BMP of other depths): decoded
// in a child process, refused when cut short or absurdly large, reduced to a palette with their
// alpha as the transparent entry 0.
#include "formats/bitmaps/image_decode.h"
#include "support/encoded_images.h"
#include "support/temp_dir.h"
#include "textures/palette_sharing.h"
#include "textures/texture_convert.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

namespace ardunel {
namespace {

using test::Encode;
using test::Format;
using test::Picture;

// Every colour of a 64 x 64 gradient differs: more than a palette holds.
RgbaImage Gradient() {
    RgbaImage image{64, 64, std::vector<uint8_t>(64 * 64 * 4)};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* pixel = &image.rgba[(size_t(y) * 64 + x) * 4];
            pixel[0] = static_cast<uint8_t>(x * 4);
            pixel[1] = static_cast<uint8_t>(y * 4);
            pixel[2] = static_cast<uint8_t>((x + y) * 2);
            pixel[3] = 255;
        }
    return image;
}

RgbaImage Opaque(RgbaImage image) {
    for (size_t i = 3; i < image.rgba.size(); i += 4)
        image.rgba[i] = 255;
    return image;
}

TEST(ImageDecode, EachFormatGivesThePixelsWritten) {
    const RgbaImage picture = Picture(32, 16, true);
    struct Case {
        const char* name;
        Format format;
        RgbaImage expected;
        int tolerance;
    };
    const Case cases[] = {
        {"png", Format::Png, picture, 0},
        {"tga", Format::Tga, picture, 0},
        {"32-bit bmp", Format::Bmp, picture, 0},
        {"24-bit bmp", Format::Bmp24, Opaque(picture), 0},
        {"jpeg", Format::Jpeg, Opaque(picture), 40},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = Encode(picture, c.format);
        std::optional<RgbaImage> decoded = DecodeImage(file);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->width, 32);
        ASSERT_EQ(decoded->height, 16);
        for (size_t i = 0; i < decoded->rgba.size(); ++i)
            ASSERT_LE(std::abs(int(decoded->rgba[i]) - int(c.expected.rgba[i])), c.tolerance)
                << "byte " << i;
        // The child process gives the same image.
        ImageLoadResult loaded = LoadImageFile(dir.Write(std::string("image.") + c.name, file));
        EXPECT_EQ(loaded.error, ImageLoadError::None);
        EXPECT_EQ(loaded.image, decoded);
    }
}

// A file cut short is damage: the decoder would fill the missing pixels with zeros.
TEST(ImageDecode, CutOversizedAndForeignFilesAreRefused) {
    const RgbaImage picture = Picture(32, 16, true);
    for (Format format : {Format::Png, Format::Tga, Format::Bmp}) {
        std::vector<uint8_t> file = Encode(picture, format);
        // A PNG's last bytes close the file after the pixels; a BMP or TGA ends with pixels.
        const size_t lastPixel = format == Format::Png ? file.size() - 12 : file.size() - 1;
        for (size_t cut : {lastPixel, file.size() / 2, size_t{20}})
            EXPECT_FALSE(DecodeImage(std::span(file).first(cut)))
                << int(format) << " cut to " << cut;
    }
    // A PNG whose header claims 9000 pixels across: refused before any pixel memory is taken.
    std::vector<uint8_t> wide = Encode(Picture(1, 1, false), Format::Png);
    wide[16] = 0;
    wide[17] = 0;
    wide[18] = 0x23;
    wide[19] = 0x28;
    EXPECT_FALSE(DecodeImage(wide));
    const std::string text = "not an image at all";
    EXPECT_FALSE(
        DecodeImage(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));

    test::TempDir dir;
    EXPECT_EQ(LoadImageFile(dir.Write("text.png", text)).error, ImageLoadError::NotAnImage);
    EXPECT_EQ(LoadImageFile(dir.File("missing.png")).error, ImageLoadError::NotAnImage);
}

// Many files go through one child, in order; a file that is no image spoils nothing around it.
TEST(ImageDecode, ManyFilesAreDecodedInTurn) {
    test::TempDir dir;
    const RgbaImage first = Picture(8, 4, true);
    const RgbaImage second = Picture(16, 8, false);
    const std::vector<std::string> paths = {
        dir.Write("a.png", Encode(first, Format::Png)), dir.Write("b.png", std::string("text")),
        dir.Write("c.tga", Encode(second, Format::Tga)), dir.File("missing.png")};
    std::vector<ImageLoadResult> loaded = LoadImageFiles(paths);
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_EQ(loaded[0].image, first);
    EXPECT_EQ(loaded[1].error, ImageLoadError::NotAnImage);
    EXPECT_EQ(loaded[2].image, second);
    EXPECT_EQ(loaded[3].error, ImageLoadError::NotAnImage);
    EXPECT_TRUE(LoadImageFiles({}).empty());
}

// The colour of each pixel of a converted texture, top row first, as red, green, blue.
std::vector<uint8_t> ColoursOf(const Bitmap8& bitmap) {
    std::vector<uint8_t> colours;
    for (int y = bitmap.height - 1; y >= 0; --y)
        for (int x = 0; x < bitmap.width; ++x) {
            auto entry = bitmap.PaletteEntry(bitmap.pixels[size_t(y) * bitmap.width + x]);
            colours.insert(colours.end(), {entry[2], entry[1], entry[0]});
        }
    return colours;
}

std::vector<uint8_t> ColoursOf(const RgbaImage& image) {
    std::vector<uint8_t> colours;
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        colours.insert(colours.end(), image.rgba.begin() + long(i),
                       image.rgba.begin() + long(i) + 3);
    return colours;
}

// An image of few colours keeps every colour exactly, rows bottom-up as a bitmap holds them.
TEST(QuantiseImage, FewColoursAreKeptExactly) {
    const RgbaImage picture = Picture(32, 16, false);
    std::optional<ConvertedTexture> converted = QuantiseImage(picture);
    ASSERT_TRUE(converted);
    EXPECT_FALSE(converted->transparent);
    EXPECT_LE(converted->bitmap.paletteCount, 256);
    EXPECT_EQ(ColoursOf(converted->bitmap), ColoursOf(picture));
    EXPECT_EQ(converted->colourError, 0.0);
}

// A bitmap file of another depth, written by ImageMagick from the picture whose 8-bit version
// it decoded to info40.rgb (see the fixtures' README): 38 colours, all kept.
TEST(QuantiseImage, ATrueColourBitmapGivesTheColoursImageMagickDecodes) {
    const std::string fixtures = test::SourceDir() + "tests/textures/fixtures/bitmaps/";
    std::optional<RgbaImage> image = DecodeImage(test::ReadFileBytes(fixtures + "true_colour.bmp"));
    ASSERT_TRUE(image);
    std::optional<ConvertedTexture> converted = QuantiseImage(*image);
    ASSERT_TRUE(converted);
    EXPECT_EQ(ColoursOf(converted->bitmap), test::ReadFileBytes(fixtures + "info40.rgb"));
}

// Pixels less than half opaque use entry 0, pure blue; no other pixel does.
TEST(QuantiseImage, AlphaBecomesTheTransparentEntry) {
    const RgbaImage picture = Picture(32, 16, true);
    std::optional<ConvertedTexture> converted = QuantiseImage(picture);
    ASSERT_TRUE(converted);
    EXPECT_TRUE(converted->transparent);
    const Bitmap8& bitmap = converted->bitmap;
    ASSERT_LE(bitmap.paletteCount, 256);
    EXPECT_EQ(std::vector<uint8_t>(bitmap.palette.begin(), bitmap.palette.begin() + 3),
              (std::vector<uint8_t>{255, 0, 0}));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint8_t index = bitmap.pixels[size_t(15 - y) * 32 + x];
            EXPECT_EQ(index == 0, x < 8) << x << "," << y;
        }
    // Wholly transparent: only the transparent entry.
    RgbaImage clear = picture;
    for (size_t i = 3; i < clear.rgba.size(); i += 4)
        clear.rgba[i] = 0;
    converted = QuantiseImage(clear);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->bitmap.paletteCount, 1);
    EXPECT_EQ(converted->bitmap.pixels, std::vector<uint8_t>(32 * 16, 0));
}

TEST(QuantiseImage, ManyColoursShareAPaletteWithASmallError) {
    std::optional<ConvertedTexture> converted = QuantiseImage(Gradient());
    ASSERT_TRUE(converted);
    EXPECT_LE(converted->bitmap.paletteCount, 256);
    EXPECT_GT(converted->bitmap.paletteCount, 100);
    EXPECT_LT(converted->colourError, 40.0); // a few levels per channel, dithering included
}

TEST(TextureSize, SidesGoToTheNearestPowerOfTwoUpToAPage) {
    const std::pair<int, int> cases[] = {{1, 1},     {3, 4},     {30, 32},   {45, 32},
                                         {46, 64},   {180, 128}, {182, 256}, {256, 256},
                                         {300, 256}, {5000, 256}};
    for (auto [side, expected] : cases)
        EXPECT_EQ(TextureSide(side), expected) << side;
    EXPECT_TRUE(IsTextureSize(256, 8));
    EXPECT_FALSE(IsTextureSize(512, 8));
    EXPECT_FALSE(IsTextureSize(30, 8));

    RgbaImage resized = ResizeForTexture(Picture(30, 8, true));
    EXPECT_EQ(resized.width, 32);
    EXPECT_EQ(resized.height, 8);
    EXPECT_EQ(resized.rgba.size(), 32u * 8 * 4);
}

// An image of many shades of one colour.
RgbaImage ShadesOf(uint8_t red, uint8_t green, uint8_t blue) {
    RgbaImage image{32, 32, std::vector<uint8_t>(32 * 32 * 4)};
    for (size_t i = 0; i < 32 * 32; ++i) {
        const uint8_t shade = static_cast<uint8_t>(i / 8);
        image.rgba[i * 4] = static_cast<uint8_t>(red * shade / 128);
        image.rgba[i * 4 + 1] = static_cast<uint8_t>(green * shade / 128);
        image.rgba[i * 4 + 2] = static_cast<uint8_t>(blue * shade / 128);
        image.rgba[i * 4 + 3] = i % 5 == 0 ? 0 : 255;
    }
    return image;
}

// Textures of like colours go together, and each keeps its own transparency.
TEST(SharePalettes, LikeColoursShareAPalette) {
    const RgbaImage images[] = {ShadesOf(250, 20, 10), ShadesOf(10, 30, 240), ShadesOf(240, 40, 20),
                                ShadesOf(20, 10, 250)};
    std::vector<ConvertedTexture> own;
    for (const RgbaImage& image : images)
        own.push_back(*QuantiseImage(image));
    std::vector<const ConvertedTexture*> textures;
    for (const ConvertedTexture& texture : own)
        textures.push_back(&texture);
    std::optional<SharedPalettes> shared = SharePalettes(textures, 2);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->groups, 2);
    EXPECT_EQ(shared->groupOf[0], shared->groupOf[2]);
    EXPECT_EQ(shared->groupOf[1], shared->groupOf[3]);
    EXPECT_NE(shared->groupOf[0], shared->groupOf[1]);
    EXPECT_EQ(shared->textures[0].bitmap.palette, shared->textures[2].bitmap.palette);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(shared->textures[i].transparent);
        EXPECT_LT(shared->textures[i].colourError, 40.0) << i;
    }
}

// 256 colours of one family: the same random colours in every image of the family, none shared
// with another family. One palette holds one family exactly and is far from enough for two.
RgbaImage FamilyImage(unsigned family, unsigned member) {
    std::minstd_rand colours(family + 1);
    std::vector<std::array<uint8_t, 3>> palette(256);
    for (auto& colour : palette)
        for (uint8_t& channel : colour)
            channel = static_cast<uint8_t>(colours() % 256);
    RgbaImage image{32, 32, std::vector<uint8_t>(32 * 32 * 4, 255)};
    for (size_t i = 0; i < 32 * 32; ++i) {
        const auto& colour = palette[(i * 7 + member) % 256];
        std::copy(colour.begin(), colour.end(), image.rgba.begin() + long(i * 4));
    }
    return image;
}

// The fewest palettes that keep each texture's colours: as many as the families of colours
// when there is room, all the room there is when there is not, one when one palette holds all.
TEST(SharePalettes, FewestPalettesThatKeepTheColours) {
    struct Case {
        const char* name;
        unsigned families;
        int most;
        int expected;
    };
    const Case cases[] = {
        {"room for more", 4, 10, 4}, {"room for fewer", 4, 3, 3}, {"one family", 1, 10, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ConvertedTexture> own;
        for (unsigned member = 0; member < 3; ++member)
            for (unsigned family = 0; family < c.families; ++family)
                own.push_back(*QuantiseImage(FamilyImage(family, member)));
        std::vector<const ConvertedTexture*> textures;
        for (const ConvertedTexture& texture : own)
            textures.push_back(&texture);
        EXPECT_EQ(FewestSharedPalettes(textures, c.most), c.expected);
    }
}

} // namespace
} // namespace ardunel
