#include "formats/textures/texture_id.h"
#include "model/scene.h"
#include "model/value.h"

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

// The diffuse factor comes from the first "Diffuse" member of the mesh's values, whatever its
// type, and counts as 1.0 when there is none.
TEST(TextureId, MaterialIdTakesTheDiffuseOfTheMeshValues) {
    Material material{"Textures\\Rock.bmp", "", "rock_n.bmp"};
    TextureId plain = MakeTextureIdFromBits(0x3F800000, "textures/rock.bmp", "rock_n.bmp");

    Mesh noValues;
    EXPECT_EQ(MaterialTextureId(noValues, material), plain);

    Mesh explicitOne;
    explicitOne.values = MakeValue(ValueType::Group, "rock");
    SetFloat(explicitOne.values.get(), "Diffuse", 1.0f);
    EXPECT_EQ(MaterialTextureId(explicitOne, material), plain);

    struct Case {
        const char* name;
        ValueType type;
        uint32_t payload;
    } cases[] = {
        {"float 0.5", ValueType::Float, 0x3F000000},
        {"int 7", ValueType::Int, 7},
        // An integer whose bits make a signalling NaN must reach the hash unchanged.
        {"int as signalling NaN", ValueType::Int, 0x7F800001},
        {"bool", ValueType::Bool, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        mesh.values = MakeValue(ValueType::Group, "rock");
        auto diffuse = MakeValue(c.type, "Diffuse");
        diffuse->payload = c.payload;
        mesh.values->children.push_back(std::move(diffuse));
        auto second = MakeValue(ValueType::Float, "Diffuse"); // later members never count
        second->SetFloat(1.0f);
        mesh.values->children.push_back(std::move(second));
        EXPECT_EQ(MaterialTextureId(mesh, material),
                  MakeTextureIdFromBits(c.payload, "textures/rock.bmp", "rock_n.bmp"));
    }
}

} // namespace
} // namespace ardunel
