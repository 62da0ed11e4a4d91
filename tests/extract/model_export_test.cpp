/*
 * Exports the model Crate from a test level as binary glTF, glTF and OBJ, then reads the files
 * back with the Assimp library, so the checks do not rest on the exporter's own idea of the
 * formats. The helpers reduce a loaded scene to sets and maps of names, which makes the
 * comparisons independent of the order of meshes and materials. The fixture keeps the output
 * directory apart from the level, so that a listing of it shows what the export wrote.
 */
#include "actions/context.h"
#include "actions/environments.h"
#include "extract/extract_model.h"
#include "formats/bitmaps/image_decode.h"
#include "support/model_level.h"
#include "support/temp_dir.h"
#include "ui/scripted_user_interface.h"

#include <algorithm>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace ardunel {
namespace {

// A set tells which names occur, not how often, so several meshes of one name count as one.
std::set<std::string> MeshNames(const aiScene& scene) {
    std::set<std::string> names;
    for (unsigned i = 0; i < scene.mNumMeshes; ++i)
        names.insert(scene.mMeshes[i]->mName.C_Str());
    return names;
}

// Collects names from the whole tree below `node`. Nodes without meshes, such as a mere parent,
// add no name of their own, but their children are still visited.
std::set<std::string> NodeNamesWithMeshes(const aiNode& node) {
    std::set<std::string> names;
    if (node.mNumMeshes > 0)
        names.insert(node.mName.C_Str());
    for (unsigned i = 0; i < node.mNumChildren; ++i)
        names.merge(NodeNamesWithMeshes(*node.mChildren[i]));
    return names;
}

// Material name -> diffuse texture path.
std::map<std::string, std::string> Materials(const aiScene& scene) {
    std::map<std::string, std::string> materials;
    for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
        // Starts empty and stays so when the material has no diffuse texture, which is why the
        // default materials map to "".
        aiString texture;
        scene.mMaterials[i]->GetTexture(aiTextureType_DIFFUSE, 0, &texture);
        materials[scene.mMaterials[i]->GetName().C_Str()] = texture.C_Str();
    }
    return materials;
}

// The PNG a material names: a file beside the model, or an image inside it ("*0").
std::optional<RgbaImage> MaterialImage(const aiScene& scene, const std::string& directory,
                                       const std::string& texture) {
    if (const aiTexture* embedded = scene.GetEmbeddedTexture(texture.c_str())) {
        // Assimp marks an embedded image that is still compressed by a height of 0; mWidth is then
        // its size in bytes, not in pixels, and is used as the length below.
        if (embedded->mHeight != 0 || std::string(embedded->achFormatHint) != "png")
            return std::nullopt;
        const auto* bytes = reinterpret_cast<const uint8_t*>(embedded->pcData);
        return DecodeImage({bytes, embedded->mWidth});
    }
    // The two parts are joined as they are, so `directory` must end with its own separator.
    return DecodeImage(test::ReadFileBytes(directory + texture));
}

struct ModelExportTest : testing::Test {
    std::unique_ptr<test::TextureLevel> level = test::MakeModelLevel();
    test::TempDir out;
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    // Read on each call of Extract, so a test sets it before extracting.
    bool dryRun = false;

    void SetUp() override { ctx.log.SetWindowOpen(true); }
    ExtractOutcome Extract(const std::string& path) {
        return ExtractModel(ExtractEnvironmentOf(ctx, dryRun), level->Files(), "Crate", path);
    }
    std::set<std::string> OutputFiles() {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(ModelExportTest, EachFormatHoldsTheModelAndItsTexturesAsPng) {
    struct Case {
        const char* file;
        std::set<std::string> files;
        // OBJ keeps no instances: each placement's points are written where it puts them, in
        // groups named after the meshes.
        std::set<std::string> meshes;
        std::set<std::string> placed;
        // Both readers add a default material of their own.
        std::map<std::string, std::string> materials;
    };
    const Case cases[] = {
        {"crate.glb",
         {"crate.glb"},
         {"Crate", "Lid"},
         {"Crate", "Lid01", "Lid02"},
         {{"", ""}, {"wood", "*0"}, {"glass", "*1"}}},
        {"crate.gltf",
         {"crate.gltf", "crate.bin", "wood.png", "glass.png"},
         {"Crate", "Lid"},
         {"Crate", "Lid01", "Lid02"},
         {{"", ""}, {"wood", "wood.png"}, {"glass", "glass.png"}}},
        {"crate.obj",
         {"crate.obj", "crate.mtl", "wood.png", "glass.png"},
         {"Crate", "Lid"},
         {"Crate", "Lid"},
         {{"DefaultMaterial", ""}, {"wood", "wood.png"}, {"glass", "glass.png"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Emptied for each format, because glTF and OBJ both write wood.png and glass.png and
        // leftovers would hide a missing file or add unexpected ones.
        std::filesystem::remove_all(out.Path());
        std::filesystem::create_directories(out.Path());
        ASSERT_EQ(Extract(out.File(c.file)), ExtractOutcome::Written) << ui.WindowTextPlain();
        EXPECT_EQ(OutputFiles(), c.files);

        Assimp::Importer importer;
        // Flags of 0 ask for no post-processing, so meshes and nodes are compared as the importer
        // read them.
        const aiScene* scene = importer.ReadFile(out.File(c.file), 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        EXPECT_EQ(MeshNames(*scene), c.meshes);
        EXPECT_EQ(NodeNamesWithMeshes(*scene->mRootNode), c.placed);
        EXPECT_EQ(Materials(*scene), c.materials);
        for (const auto& [material, texture] : c.materials) {
            // Only the default materials have no texture here, and there is no image to compare
            // for them.
            if (texture.empty())
                continue;
            SCOPED_TRACE(material);
            std::optional<RgbaImage> image = MaterialImage(*scene, out.Path(), texture);
            ASSERT_TRUE(image);
            // Materials are named after the level's textures without the ending, so "wood" is
            // compared with the level's wood.bmp.
            test::ExpectSameTexture(test::ExpectedModelTexture(*level, material + ".bmp"), *image);
        }
    }
    EXPECT_TRUE(ui.Unscripted().empty());
    EXPECT_EQ(ui.WindowTextPlain().find("WARNING"), std::string::npos);
}

// The mesh's points carry the size of its first instance, the nodes place them relative to the
// model's base, +Y up.
TEST_F(ModelExportTest, NodesPlaceTheMeshesRelativeToTheBaseWithYUp) {
    ASSERT_EQ(Extract(out.File("crate.gltf")), ExtractOutcome::Written);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(out.File("crate.gltf"), 0);
    ASSERT_NE(scene, nullptr);
    const aiNode* lid = scene->mRootNode->FindNode("Lid01");
    ASSERT_NE(lid, nullptr);
    ASSERT_EQ(lid->mNumMeshes, 1u);
    const aiMesh& mesh = *scene->mMeshes[lid->mMeshes[0]];
    ASSERT_EQ(mesh.mNumVertices, 3u);
    // The level point (1, -1, 0) of the Lid at scale 0.5 is (0.5, 0, 0.5) +Y up; Lid01 sits 2
    // above the base and turns nothing.
    aiVector3D placed = lid->mTransformation * mesh.mVertices[1];
    EXPECT_NEAR(mesh.mVertices[1].x, 0.5f, 1e-6f);
    EXPECT_NEAR(mesh.mVertices[1].z, 0.5f, 1e-6f);
    // The node only moves the point: (0.5, 0, 0.5) plus (0, 2, 0) gives (0.5, 2, 0.5).
    EXPECT_NEAR(placed.x, 0.5f, 1e-5f);
    EXPECT_NEAR(placed.y, 2.0f, 1e-5f);
    EXPECT_NEAR(placed.z, 0.5f, 1e-5f);
    // Lid02 shows the same mesh three times as large.
    const aiNode* other = scene->mRootNode->FindNode("Lid02");
    ASSERT_NE(other, nullptr);
    aiVector3D scaling, position;
    aiQuaternion rotation;
    other->mTransformation.Decompose(scaling, rotation, position);
    // The points already carry Lid01's scale of 0.5, so a factor of 3 on the node makes Lid02 1.5
    // times the size of the level's mesh.
    EXPECT_NEAR(scaling.x, 3.0f, 1e-5f);
    EXPECT_NEAR(position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(position.z, 0.0f, 1e-5f);
}

TEST_F(ModelExportTest, ATextureTheLevelLacksIsWarnedAboutAndKeepsItsName) {
    // Without the texture directory every texture is missing.
    LevelFiles files = level->Files();
    // Only the file on disk goes; `files` still holds its path, so the export has to cope with a
    // directory it cannot open.
    std::filesystem::remove(files.pidPath);
    ASSERT_EQ(ExtractModel(ExtractEnvironmentOf(ctx), files, "Crate", out.File("crate.obj")),
              ExtractOutcome::Written);
    std::string log = ui.WindowTextPlain();
    for (const char* texture : {"wood.bmp", "glass.bmp"})
        EXPECT_NE(log.find(std::string("WARNING: the level has no texture \"") + texture +
                           "\"; its material keeps the name.\n"),
                  std::string::npos)
            << log;
    // No PNG is written for a missing texture, while the model and its material file still are.
    EXPECT_EQ(OutputFiles(), (std::set<std::string>{"crate.obj", "crate.mtl"}));
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(out.File("crate.obj"), 0);
    ASSERT_NE(scene, nullptr);
    // The name keeps its .bmp ending here, whereas a texture that was found is named by its .png
    // file.
    EXPECT_EQ(Materials(*scene)["wood"], "wood.bmp");
}

TEST_F(ModelExportTest, ADryRunNamesEveryFileItWouldWriteAndWritesNone) {
    dryRun = true;
    // A dry run reports Written just as a real one does, so the outcome alone does not tell
    // whether files exist.
    ASSERT_EQ(Extract(out.File("crate.gltf")), ExtractOutcome::Written);
    EXPECT_TRUE(OutputFiles().empty());
    std::string log = ui.WindowTextPlain();
    // The list includes the files written beside the model, so a dry run has to work out its
    // textures as well.
    for (const char* file : {"crate.gltf", "crate.bin", "wood.png", "glass.png"})
        EXPECT_NE(log.find("Dry run: \"" + out.File(file) + "\" would be written, "),
                  std::string::npos)
            << log;
}

} // namespace
} // namespace ardunel
