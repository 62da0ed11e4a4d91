#include "sample/sample_models.h"

#include "base/paths.h"
#include "platform/file_system.h"
#include "sample/box_shape.h"
#include "sample/sample_bitmaps.h"
#include "writers/three_ds_writer.h"

#include <cstdio>
#include <span>
#include <string>

namespace ardunel {

namespace {

// Large enough that the import places their bigger mip levels beyond the level's primary
// texture space, as it does with most real textures.
constexpr int kModelTextureSize = 32;

bool WriteText(const std::string& path, const std::string& text) {
    return WriteFileAtomically(
        path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

ThreeDsMeshPlan BoxMeshPlan(const std::string& name, const BoxShape& shape,
                            std::array<float, 3> centre, const std::string& material) {
    ThreeDsMeshPlan mesh;
    mesh.name = name;
    for (const BoxCorner& corner : shape.corners) {
        mesh.points.push_back({corner.position[0] + centre[0], corner.position[1] + centre[1],
                               corner.position[2] + centre[2]});
        mesh.texels.push_back(corner.uv);
    }
    for (const auto& [a, b, c] : shape.triangles)
        mesh.faces.push_back({a, b, c, material, 1});
    return mesh;
}

ThreeDsNodePlan ObjectNode(const std::string& mesh, const std::string& instance, uint16_t id,
                           std::array<float, 3> position, float turn) {
    ThreeDsNodePlan node;
    node.name = mesh;
    node.instance = instance;
    node.id = id;
    node.position = position;
    node.rotation = {{{0, 0, 1}, turn}};
    node.scale = {1, 1, 1};
    return node;
}

// A slatted crate on a pallet, and a second crate beside it. The file uses the short upper-case
// names a 3DS exporter writes; "crate.names.txt" gives the level's names.
ThreeDsFilePlan CrateModel() {
    ThreeDsFilePlan file;
    file.materials = {{"Slats", "CRATE_01.BMP", "CRATEMSK.BMP", ""},
                      {"Planks", "pallet.bmp", "", ""}};
    file.meshes = {BoxMeshPlan("Box01", MakeBox(1, 1, 1), {0, 0, 0.65f}, "Slats"),
                   BoxMeshPlan("Pallet", MakeBox(1.2f, 1.2f, 0.15f), {0, 0, 0.075f}, "Planks")};
    file.nodes = {ObjectNode("Pallet", "", 1, {4, -2, 0}, 0),
                  ObjectNode("Box01", "Crate-1", 2, {4, -2, 0}, 0.1f),
                  ObjectNode("Box01", "Crate-2", 3, {5.5f, -2.3f, -0.15f}, 0.6f)};
    return file;
}

const char* const kCrateNames = "Box01\tCrate\n"
                                "CRATE_01.BMP\tcrate.bmp\n"
                                "CRATEMSK.BMP\tcratemask.bmp\n";

const char* const kCrateValues = "group Crate = {\n"
                                 "    string Class = \"CInstance\"\n"
                                 "}\n"
                                 "group Pallet = {\n"
                                 "    string Class = \"CInstance\"\n"
                                 "}\n";

// One line of the text model; the floats are printed as doubles, as formatted output takes them.
template <typename... Numbers> std::string Line(const char* format, Numbers... numbers) {
    char line[160];
    std::snprintf(line, sizeof line, format, numbers...);
    return line;
}

double D(float number) {
    return static_cast<double>(number);
}

// A lamp post as a text model: its geometry, the mesh line that also places it, a second
// placement, and its values.
std::string LampModel() {
    BoxShape post = MakeBox(0.2f, 0.2f, 3);
    std::string text = "[fileinfo]\n"
                       "// A lamp post for the sample level.\n"
                       "\n"
                       "[geometry]\n";
    for (const BoxCorner& corner : post.corners) {
        text += Line("v = %g, %g, %g\n", D(corner.position[0]), D(corner.position[1]),
                     D(corner.position[2] + 1.5f));
        text += Line("t = %g, %g\n", D(corner.uv[0]), D(corner.uv[1]));
        text +=
            Line("n = %g, %g, %g\n", D(corner.normal[0]), D(corner.normal[1]), D(corner.normal[2]));
    }
    // Positions, texture coordinates and normals were written corner by corner, so a corner's
    // three indices are the same.
    for (const auto& [a, b, c] : post.triangles)
        text += Line("f = %d, %d, %d, %d, %d, %d, %d, %d, %d, 1\n", a + 1, b + 1, c + 1, a + 1,
                     b + 1, c + 1, a + 1, b + 1, c + 1);
    text += "\n[objects]\n"
            "// name, kind, mesh line, -, -, -, position, rotation (degrees), scale, -, -,\n"
            "// first and last face, colour\n";
    text += Line("o = \"Lamp\", mesh, 0, 0,0,0, 2,-6,0, 0,0,0, 1, 1,1, 1,%zu, 200,180,90\n",
                 post.triangles.size());
    text += "o = \"Lamp-2\", instance, 1, 0,0,0, -2,-6,0, 0,0,45, 1, 1,1\n"
            "\n[kscripts]\n"
            "group Lamp = {\n"
            "    string Class = \"CInstance\"\n"
            "}\n";
    return text;
}

bool WriteModelBitmaps(const std::string& directory) {
    const Rgb darkWood = {70, 45, 20};
    const Rgb lightWood = {200, 160, 100};
    return WriteBitmapFile(
               MakeTexture(TexturePattern::Slats, kModelTextureSize, darkWood, lightWood),
               MakePath(directory, "crate.bmp", "")) &&
           WriteBitmapFile(MakeSlatMask(kModelTextureSize),
                           MakePath(directory, "cratemask.bmp", "")) &&
           WriteBitmapFile(MakeTexture(TexturePattern::Planks, kModelTextureSize, {50, 40, 30},
                                       {170, 150, 120}),
                           MakePath(directory, "pallet.bmp", ""));
}

} // namespace

bool WriteSampleModels(const std::string& directory, std::string& error) {
    bool written = WriteThreeDsFile(CrateModel(), MakePath(directory, "crate.3ds", "")) &&
                   WriteText(MakePath(directory, "crate.names.txt", ""), kCrateNames) &&
                   WriteText(MakePath(directory, "crate.values.txt", ""), kCrateValues) &&
                   WriteText(MakePath(directory, "lamp.tpm", ""), LampModel()) &&
                   WriteModelBitmaps(directory);
    if (!written)
        error = "cannot write the model files in " + directory;
    return written;
}

} // namespace ardunel
