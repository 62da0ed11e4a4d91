/*
 * Makes a small complete level on disk and checks it. The scene is first built in memory, with its
 * meshes, their values and their placed instances, and written out next to an empty texture store.
 * Bitmaps drawn into a scratch directory are then added to that store through the same texture
 * functions that work on a level's files, driven by a scripted user interface. Last, the level is
 * verified, and the text gathered by that interface serves both as the log and as part of the test
 * for success.
 */
#include "sample/sample_level.h"

#include "actions/context.h"
#include "actions/environments.h"
#include "base/paths.h"
#include "formats/container/container.h"
#include "formats/textures/pid_writer.h"
#include "formats/textures/texture_packer.h"
#include "level/level_files.h"
#include "level/level_save.h"
#include "platform/file_system.h"
#include "sample/box_shape.h"
#include "sample/sample_bitmaps.h"
#include "textures/texture_add.h"
#include "ui/scripted_user_interface.h"
#include "verify/verify_level.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace ardunel {

namespace {

// The level's textures: small, so that they all fit the primary texture space and the pages
// stay at one block.
constexpr int kLevelTextureSize = 16;

// One bitmap to draw. `file` is both its name in the scratch directory and the texture name that
// the meshes' materials carry, so the two must agree.
struct SampleTexture {
    const char* file;
    TexturePattern pattern;
    Rgb dark;
    Rgb light;
};

// Each texture named in BuildSampleScene needs an entry here, or no bitmap is drawn for it.
constexpr SampleTexture kLevelTextures[] = {
    {"sky.bmp", TexturePattern::Gradient, {70, 110, 190}, {200, 225, 250}},
    {"grass.bmp", TexturePattern::Flecked, {30, 70, 20}, {120, 180, 70}},
    {"stone.bmp", TexturePattern::Flecked, {60, 60, 65}, {170, 170, 160}},
    {"wood.bmp", TexturePattern::Planks, {60, 35, 15}, {180, 130, 80}},
    {"thatch.bmp", TexturePattern::Planks, {110, 90, 30}, {230, 200, 110}},
    {"cloth.bmp", TexturePattern::Flecked, {40, 40, 110}, {150, 150, 230}},
};

// The player's thirteen animation parts, and the body, foot and hand meshes its values name.
constexpr int kPlayerParts = 13;

std::unique_ptr<Value> Text(const char* name, const std::string& text) {
    auto value = MakeValue(ValueType::String, name);
    value->text = text;
    return value;
}

std::unique_ptr<Value> Float(const char* name, float number) {
    auto value = MakeValue(ValueType::Float, name);
    value->SetFloat(number);
    return value;
}

// Takes over the members, in the order given.
std::unique_ptr<Value> Group(const std::string& name, std::vector<std::unique_ptr<Value>> members) {
    auto group = MakeValue(ValueType::Group, name);
    group->children = std::move(members);
    return group;
}

// A mesh of the shape with one material per texture; `materialOf` picks a triangle's material.
std::unique_ptr<Mesh> ShapeMesh(const std::string& name, const BoxShape& shape,
                                std::vector<std::string> textures,
                                const std::function<uint32_t(size_t)>& materialOf) {
    // The vertices keep the order of the shape's corners, so the triangle indices can be used
    // unchanged. What `materialOf` returns is an index into `textures`, as the materials are added
    // in that order, and must be below its size.
    auto mesh = CreateMesh();
    mesh->name = name;
    mesh->colour = {100, 100, 100};
    for (const BoxCorner& corner : shape.corners)
        mesh->vertices.push_back({corner.position, corner.uv, corner.normal});
    for (size_t t = 0; t < shape.triangles.size(); ++t) {
        const auto& [a, b, c] = shape.triangles[t];
        mesh->faces.push_back({a, b, c, materialOf(t), 4});
    }
    for (std::string& texture : textures)
        mesh->materials.push_back({std::move(texture), "", ""});
    return mesh;
}

std::unique_ptr<Mesh> TexturedShape(const std::string& name, const BoxShape& shape,
                                    const std::string& texture) {
    // There is a single material, so every triangle takes number 0.
    return ShapeMesh(name, shape, {texture}, [](size_t) { return 0u; });
}

// Collects meshes and instances into one scene. A mesh has to be added before it can be placed,
// since Place needs the reference that AddMesh returns.
class LevelBuilder {
public:
    // The scene owns the mesh through a pointer, so the returned reference stays valid while more
    // meshes are added.
    Mesh& AddMesh(std::unique_ptr<Mesh> mesh, std::unique_ptr<Value> values = nullptr) {
        mesh->values = std::move(values);
        scene_.meshes.push_back(std::move(mesh));
        return *scene_.meshes.back();
    }

    // The instance points at the mesh and does not copy it, so the mesh must belong to this scene.
    // One mesh may be placed several times; `turn` fills only the third component of the rotation.
    void Place(Mesh& mesh, const std::string& name, Vector3 position, float scale, float turn = 0) {
        auto instance = std::make_unique<Instance>();
        instance->name = name;
        instance->mesh = &mesh;
        instance->position = position;
        instance->rotation = {0, 0, turn};
        instance->scale = scale;
        scene_.instances.push_back(std::move(instance));
    }

    Scene& Result() { return scene_; }

private:
    Scene scene_;
};

// Part 3 gives "PlayerPart03". AddPlayer uses the result both in the player's values and as the
// name of the mesh and its instance, and the two have to match.
std::string PartName(int part) {
    char name[32];
    std::snprintf(name, sizeof name, "PlayerPart%02d", part);
    return name;
}

// The player: a body whose values name its thirteen animation parts and its body, foot and hand
// meshes. Those names are also looked up as instances, so every part is placed where the player
// stands.
void AddPlayer(LevelBuilder& level) {
    const Vector3 spot = {0, -4, 1};
    const float scale = 0.9f;
    std::vector<std::unique_ptr<Value>> values;
    values.push_back(Text("Class", "Player"));
    values.push_back(Text("Body", "PlayerBody"));
    values.push_back(Text("Foot", "PlayerFoot"));
    values.push_back(Text("Hand", "PlayerHand"));
    // Adds the values "A00" to "A12", naming "PlayerPart00" to "PlayerPart12".
    for (int part = 0; part < kPlayerParts; ++part) {
        char name[8];
        std::snprintf(name, sizeof name, "A%02d", part);
        values.push_back(Text(name, PartName(part)));
    }
    Mesh& player = level.AddMesh(TexturedShape("Player", MakeBox(0.8f, 0.5f, 2), "cloth.bmp"),
                                 Group("Player", std::move(values)));
    level.Place(player, "Player", spot, scale);

    // Gives the mesh and its instance the same name, so that the names in the player's values find
    // both.
    auto placePart = [&](const std::string& name, const BoxShape& shape) {
        level.Place(level.AddMesh(TexturedShape(name, shape, "cloth.bmp")), name, spot, scale);
    };
    placePart("PlayerBody", MakeBlock(0.8f, 0.5f, 2));
    placePart("PlayerFoot", MakeBlock(1, 2, 0.6f));
    placePart("PlayerHand", MakeBlock(1, 0.6f, 1.4f));
    // Each part is 0.1 wider than the one before, from 0.6 for part 0 to 1.8 for part 12, so no
    // two have the same shape.
    for (int part = 0; part < kPlayerParts; ++part)
        placePart(PartName(part), MakeBlock(0.6f + 0.1f * static_cast<float>(part), 0.6f, 2));
}

Scene BuildSampleScene() {
    LevelBuilder level;
    {
        std::vector<std::unique_ptr<Value>> values;
        values.push_back(Text("Class", "CSky"));
        Mesh& sky = level.AddMesh(TexturedShape("Sky", MakeBox(2, 2, 2), "sky.bmp"),
                                  Group("Sky", std::move(values)));
        // The box reaches 1 from its centre on each axis, so the scale is also its reach: 500
        // here. In the same way the terrain's quad below extends 100 to each side.
        level.Place(sky, "Sky", {0, 0, 0}, 500);
    }
    {
        std::vector<std::unique_ptr<Value>> values;
        values.push_back(Text("Class", "TerrainPlacement"));
        values.push_back(Text("File", "sample.ter"));
        Mesh& terrain = level.AddMesh(TexturedShape("Terrain", MakeQuad(2, 2), "grass.bmp"),
                                      Group("Terrain", std::move(values)));
        level.Place(terrain, "Terrain", {0, 0, 0}, 100);
    }
    AddPlayer(level);
    {
        std::vector<std::unique_ptr<Value>> values;
        values.push_back(Text("Class", "CInstance"));
        Mesh& rock = level.AddMesh(TexturedShape("Rock", MakeBlock(2, 1.6f, 1.2f), "stone.bmp"),
                                   Group("Rock", std::move(values)));
        // Both rocks share one mesh and differ in place, size and turn. They sink slightly into
        // the ground: Rock-1 has a half height of 0.6 but its centre at 0.5.
        level.Place(rock, "Rock-1", {10, 5, 0.5f}, 1);
        level.Place(rock, "Rock-2", {-8, 12, 0.4f}, 0.7f, 0.8f);
    }
    {
        // Walls of boards under a thatched top; a darker diffuse factor for the shade under
        // the trees, which also enters the textures' ids.
        std::vector<std::unique_ptr<Value>> values;
        values.push_back(Text("Class", "CInstance"));
        values.push_back(Float("Diffuse", 0.8f));
        // MakeBox adds the top side first, so triangles 0 and 1 are the roof and take material 1,
        // the thatch; the other ten take material 0, the wood.
        auto hut = ShapeMesh("Hut", MakeBox(2, 1.5f, 1.2f), {"wood.bmp", "thatch.bmp"},
                             [](size_t triangle) { return triangle < 2 ? 1u : 0u; });
        Mesh& placed = level.AddMesh(std::move(hut), Group("Hut", std::move(values)));
        // A half height of 0.6 at scale 3 is 1.8, so the hut stands exactly on the ground.
        level.Place(placed, "Hut", {20, -15, 1.8f}, 3, 0.3f);
    }
    // Result returns a reference, so the move has to be explicit; the scene owns its meshes and
    // cannot simply be copied. The mesh objects stay where they are, which keeps the instances'
    // pointers valid.
    return std::move(level.Result());
}

LevelFiles SampleLevelFiles(const std::string& directory) {
    // The four files share this path without an extension and differ only in what is appended.
    std::string base = MakePath(directory, kSampleLevelName, "");
    LevelFiles files;
    files.name = kSampleLevelName;
    files.scnPath = base + ".scn";
    files.grfPath = base + ".grf";
    files.pidPath = base + "-130.pid";
    files.swpPath = base + "-130.swp";
    return files;
}

// An empty texture directory whose primary texture space holds one page pair, and empty
// pages: the texture add fills both.
bool WriteEmptyTextureStore(const LevelFiles& files) {
    // The space is sized at two blocks, the two halves of one page pair, with nothing used yet.
    // The page file is created with no bytes at all.
    PidDirectory pid;
    pid.primarySize = static_cast<uint32_t>(2 * kSwpBlockSize);
    pid.primaryUsed = 0;
    return WritePid(pid, files.pidPath) && WriteFileAtomically(files.swpPath, {});
}

// File names are appended directly, so `scratchDirectory` must end in a separator. The first
// bitmap that cannot be written ends the loop.
bool WriteLevelBitmaps(const std::string& scratchDirectory) {
    for (const SampleTexture& texture : kLevelTextures) {
        Bitmap8 bitmap =
            MakeTexture(texture.pattern, kLevelTextureSize, texture.dark, texture.light);
        if (!WriteBitmapFile(bitmap, scratchDirectory + texture.file))
            return false;
    }
    return true;
}

} // namespace

// Returns false with a reason in `error`. `log` is filled only once the texture step has been
// reached; if writing the first files fails, it is left as it was. Files already written are not
// removed on failure.
bool WriteSampleLevel(const std::string& directory, const std::string& scratchDirectory,
                      std::string& log, std::string& error) {
    LevelFiles files = SampleLevelFiles(directory);
    Scene scene = BuildSampleScene();
    const Diagnostics quiet;
    // The order matters: the first failure skips the rest, and the scene files, the empty store
    // and the bitmaps must all exist before textures are collected. WriteScn is given the path of
    // the file that WriteGrf has just made.
    if (!WriteGrf(scene, files.grfPath, quiet) || !WriteScn(files.scnPath, files.grfPath, quiet) ||
        !WriteEmptyTextureStore(files) || !WriteLevelBitmaps(scratchDirectory)) {
        error = "cannot write the level's files in " + directory;
        return false;
    }

    ScriptedUserInterface ui;
    AppContext ctx(ui);
    ctx.log.SetWindowOpen(true);
    // These are plain pointers into `scene`, which must stay alive and keep its meshes while they
    // are in use.
    std::vector<Mesh*> meshes;
    for (const auto& mesh : scene.meshes)
        meshes.push_back(mesh.get());
    const TextureAddEnvironment env = TextureEnvironmentOf(ctx);
    PendingTextures textures =
        CollectLevelTextures(env, files, scratchDirectory, ReplaceMode::Never, meshes);
    // The result is kept rather than acted on at once, so that verification still runs and its
    // findings reach the log even when saving failed.
    bool saved =
        SaveLevelTextures(env, files, textures, LevelSaveSetup{.backup = {.enabled = false}}) ==
        TextureSaveResult::Saved;
    VerificationSummary summary = VerifyLevel(files, ctx.supportLists, ctx.report, ctx.diagnostics);
    // Read after verification, so the text covers both the texture step and the check.
    log = ui.WindowTextPlain();
    // Warnings count as failure too. They are found by searching the log for the word in capitals,
    // so this test depends on how the messages are worded.
    if (!saved || ctx.problemsLogged || summary.errorLines > 0 ||
        log.find("WARNING") != std::string::npos) {
        error = "the level's textures could not be added, or the level does not verify cleanly";
        return false;
    }
    return true;
}

} // namespace ardunel
