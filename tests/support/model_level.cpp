/*
 * Builds a small level on disk with a known model in it, and works out what its textures should
 * look like when extracted. MakeModelLevel first describes the palette and texture entries, lets
 * TextureLevel create the files, then writes the geometry to the level's GRF path. The expected
 * pictures come from the same texture table and palette formula as the directory, combined with
 * the page bytes read back from disk, so a change to either carries through to both sides.
 * LevelTexture gives the program's own reading of a texture, and ExpectSameTexture compares two
 * pictures.
 */
#include "support/model_level.h"

#include "formats/container/container.h"
#include "formats/textures/level_texture_image.h"
#include "formats/textures/pid_layout.h"
#include "formats/textures/pid_reader.h"
#include "formats/textures/pid_writer.h"
#include "formats/textures/swp_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace ardunel::test {

namespace {

// Derives a distinct uv for each point from its index, and alternates two unit normals, so that
// mixed-up vertices show. Point 3 gets uv (0.375, 0.25) and normal (0.6, 0, 0.8). The empty group
// made for the values is what AddString later fills.
std::unique_ptr<Mesh> NormalisedMesh(const std::string& name, std::vector<Vector3> points,
                                     std::vector<Face> faces, const std::string& texture,
                                     std::array<uint8_t, 3> colour) {
    auto mesh = CreateMesh();
    mesh->name = name;
    for (size_t i = 0; i < points.size(); ++i) {
        Vertex vertex;
        vertex.position = points[i];
        vertex.uv = {0.125f * static_cast<float>(i), 1.0f - 0.25f * static_cast<float>(i % 4)};
        vertex.normal = i % 2 == 0 ? Vector3{0, 0, 1} : Vector3{0.6f, 0, 0.8f};
        mesh->vertices.push_back(vertex);
    }
    mesh->faces = std::move(faces);
    mesh->materials.push_back({texture, "", ""});
    mesh->colour = colour;
    mesh->values = MakeValue(ValueType::Group, name);
    return mesh;
}

// Needs a mesh whose values group exists already, as NormalisedMesh leaves it.
void AddString(Mesh& mesh, const std::string& name, const std::string& text) {
    auto value = MakeValue(ValueType::String, name);
    value->text = text;
    mesh.values->children.push_back(std::move(value));
}

// Index 9 has shade 1 and gives (20, 220, 40). At shade 7 the blue wraps from 280 to 24, but red
// still tells all eight shades apart.
std::array<uint8_t, 3> PaletteRgb(uint32_t index) {
    uint32_t shade = index % 8; // eight colours: a converted image keeps them exactly
    return {static_cast<uint8_t>(17 * shade + 3), static_cast<uint8_t>(250 - 30 * shade),
            static_cast<uint8_t>(40 * shade)};
}

struct TextureSpot {
    const char* name;
    uint32_t offset;
    uint32_t width;
    uint32_t height;
    bool transparent;
};
// The two must not share page bytes. With the pitch below, wood.bmp ends at 15 * 264 + 16 = 3976,
// well before glass.bmp starts at 8224. By the pattern noted below, the glass pixel at x = 7 of
// page row 0 is the one with entry 0: (8224 + 7) * 13 + 5 is a multiple of 256.
constexpr TextureSpot kTextures[] = {{"wood.bmp", 0, 16, 16, false},
                                     {"glass.bmp", 8192 + 32, 16, 8, true}};
// Not a multiple of 256, so that the pattern of the pages differs from row to row; the glass
// texture starts where its row 0 holds a pixel of palette entry 0 (the pattern is i * 13 + 5).
constexpr uint32_t kPitch = 264;

PidEntry TextureEntry(const char* name, uint32_t offset, uint32_t width, uint32_t height,
                      bool transparent) {
    PidEntry entry;
    entry.swpOffset = offset;
    entry.width = width;
    entry.height = height;
    entry.pitch = kPitch;
    entry.bitsPerPixel = 8;
    entry.paletteIndex = 0;
    entry.transparency = transparent ? pid::kTransparentEntryZero : 0;
    // The id comes from the bare file name, so a test that looks a texture up must pass the same
    // arguments.
    entry.id = MakeTextureId(1.0f, name, "");
    return entry;
}

} // namespace

std::unique_ptr<TextureLevel> MakeModelLevel() {
    TextureLevel::Options options;
    options.withSpz = false;
    PidPalette palette;
    palette.count = 256;
    for (uint32_t i = 0; i < 256; ++i) {
        std::array<uint8_t, 3> rgb = PaletteRgb(i);
        // The directory keeps blue first, the reverse of PaletteRgb: entry 1 is stored as 40, 220,
        // 20, 0.
        palette.colours.insert(palette.colours.end(), {rgb[2], rgb[1], rgb[0], 0});
    }
    options.directory.palettes.push_back(palette);
    for (const TextureSpot& t : kTextures)
        options.directory.entries.push_back(
            TextureEntry(t.name, t.offset, t.width, t.height, t.transparent));
    // Starts without meshes; the geometry is written separately at the end.
    auto level = std::make_unique<TextureLevel>(std::vector<std::unique_ptr<Mesh>>{}, options);

    Scene scene;
    scene.meshes.push_back(NormalisedMesh(
        "Crate", {{-1, -1, -0.5f}, {1, -1, -0.5f}, {1, 1, -0.5f}, {-1, 1, -0.5f}, {0, 0, 0.5f}},
        {{0, 1, 4, 0, 0},
         {1, 2, 4, 0, 0},
         {2, 3, 4, 0, 0},
         {3, 0, 4, 0, 0},
         {0, 2, 1, 0, 0},
         {0, 3, 2, 0, 0}},
        "wood.bmp", {200, 100, 50}));
    scene.meshes.push_back(NormalisedMesh("Lid", {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}},
                                          {{0, 1, 2, 0, 0}}, "glass.bmp", {10, 20, 30}));
    // These texts have to match the instance names below exactly, since they are what links the
    // crate to its lids.
    AddString(*scene.meshes[0], "Top", "Lid01");
    AddString(*scene.meshes[0], "Spare", "Lid02");
    struct Placement {
        const char* name;
        size_t mesh;
        Vector3 position;
        Vector3 rotation;
        float scale;
    };
    // The mesh numbers index scene.meshes, 0 for the crate and 1 for the lid. The three lid
    // instances share one mesh but differ in place, turn or scale, so taking the wrong one shows.
    for (const Placement& p : {Placement{"Elsewhere", 1, {0, 0, 0}, {0, 0, 0}, 1.0f},
                               Placement{"Crate", 0, {10, 20, 30}, {0.1f, 0.2f, 0.3f}, 2.5f},
                               Placement{"Lid01", 1, {10, 20, 32}, {0, 0, 0}, 0.5f},
                               Placement{"Lid02", 1, {12, 20, 32}, {0, 0, 1.0f}, 1.5f}}) {
        auto instance = std::make_unique<Instance>();
        instance->name = p.name;
        // A plain pointer into the scene's own mesh, so the meshes must outlive the instances'
        // use; both are still alive when WriteGrf runs.
        instance->mesh = scene.meshes[p.mesh].get();
        instance->position = p.position;
        instance->rotation = p.rotation;
        instance->scale = p.scale;
        scene.instances.push_back(std::move(instance));
    }
    if (!WriteGrf(scene, level->Files().grfPath, Diagnostics()))
        throw std::runtime_error("cannot write the model level");
    return level;
}

RgbaImage ExpectedModelTexture(const TextureLevel& level, const std::string& name) {
    const std::vector<uint8_t> swp = ReadFileBytes(level.Files().swpPath);
    for (const TextureSpot& t : kTextures) {
        if (name != t.name)
            continue;
        RgbaImage image{static_cast<int>(t.width), static_cast<int>(t.height), {}};
        for (uint32_t row = 0; row < t.height; ++row) {
            // Flips the picture: the top row of wood.bmp is page row 15, which starts at byte 15 *
            // 264 = 3960.
            uint32_t pageRow = t.height - 1 - row;
            for (uint32_t x = 0; x < t.width; ++x) {
                uint8_t index = swp.at(t.offset + pageRow * kPitch + x);
                std::array<uint8_t, 3> rgb = PaletteRgb(index);
                uint8_t alpha = t.transparent && index == 0 ? 0 : 255;
                image.rgba.insert(image.rgba.end(), {rgb[0], rgb[1], rgb[2], alpha});
            }
        }
        return image;
    }
    // An unknown name gives an empty image rather than a failure.
    return {};
}

RgbaImage LevelTexture(const LevelFiles& level, TextureId id) {
    PidDirectory directory;
    SwpFile pages;
    if (!ReadPid(directory, level.pidPath) || !pages.Open(level.swpPath))
        return {};
    return ReadLevelTexture(directory, pages, id).value_or(RgbaImage{});
}

// A failed ASSERT leaves only this function, so the caller goes on unless it checks for fatal
// failures itself.
void ExpectSameTexture(const RgbaImage& expected, const RgbaImage& actual) {
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    ASSERT_EQ(actual.rgba.size(), expected.rgba.size());
    // Differing pixels are counted and reported once, which keeps a wholly wrong picture from
    // flooding the log.
    size_t wrong = 0;
    for (size_t at = 0; at < expected.rgba.size(); at += 4) {
        bool opaque = expected.rgba[at + 3] != 0;
        bool same = opaque
                        ? std::equal(&expected.rgba[at], &expected.rgba[at + 4], &actual.rgba[at])
                        : actual.rgba[at + 3] == 0;
        wrong += same ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0u) << "pixels that differ";
}

} // namespace ardunel::test
