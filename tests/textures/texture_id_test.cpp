#include "textures/texture_id.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

// Reference values are the standard CRC-32 of the bytes named in each comment.
TEST(TextureId, IsTheStandardCrcOfTheNamesAndTheDiffuseBytes) {
    // 00 00 80 3F
    EXPECT_EQ(MakeTextureId(1.0f, "", ""), 0xACA16A6Au);
    // "textures/wall.bmp" 00 00 80 3F
    EXPECT_EQ(MakeTextureId(1.0f, "textures/wall.bmp", ""), 0xF7F8F0E1u);
    // "textures/wall.bmpwall_bump.bmp" 00 00 00 3F (0.5)
    EXPECT_EQ(MakeTextureId(0.5f, "textures/wall.bmp", "wall_bump.bmp"), 0x82189DEEu);
    // "a.bmp" 07 00 00 00: an integer "Diffuse" gives its own four bytes
    EXPECT_EQ(MakeTextureIdFromBits(7, "a.bmp", ""), 0x8DAB6813u);
}

TEST(TextureId, FoldsAsciiCaseAndBackslashesOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Textures\\Wall.BMP", "textures/wall.bmp", true},
        {"TEXTURES/WALL.BMP", "textures\\wall.bmp", true},
        {"wall.bmp", "wall.bmp ", false},
        // Bytes above 127 stay as they are: no locale-dependent folding.
        {"\xC4pfel.bmp", "\xE4pfel.bmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(MakeTextureId(1.0f, c.a, "") == MakeTextureId(1.0f, c.b, ""), c.same);
    }
}

TEST(TextureId, BumpNameIsAppendedWithoutSeparator) {
    TextureId plain = MakeTextureId(1.0f, "rock.bmp", "");
    TextureId bumped = MakeTextureId(1.0f, "rock.bmp", "Rock_N.bmp");
    EXPECT_NE(plain, bumped);
    EXPECT_EQ(bumped, MakeTextureId(1.0f, "rock.bmprock_n.bmp", ""));
    EXPECT_EQ(bumped, MakeTextureId(1.0f, "rock.", "bmprock_n.bmp"));
}

TEST(TextureId, DiffuseIsHashedAsItsFourBytes) {
    EXPECT_NE(MakeTextureId(1.0f, "rock.bmp", ""), MakeTextureId(0.5f, "rock.bmp", ""));
    EXPECT_EQ(MakeTextureId(1.0f, "rock.bmp", ""),
              MakeTextureIdFromBits(0x3F800000, "rock.bmp", ""));
    // 0.0 and -0.0 compare equal as numbers but differ as bytes.
    EXPECT_NE(MakeTextureId(0.0f, "rock.bmp", ""), MakeTextureId(-0.0f, "rock.bmp", ""));
}

} // namespace
} // namespace ardunel
