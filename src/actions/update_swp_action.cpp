#include "actions/update_swp_action.h"

#include "actions/context.h"
#include "actions/environments.h"
#include "actions/level_access.h"
#include "actions/save_gate.h"
#include "base/paths.h"
#include "formats/container/container.h"
#include "import/import_options.h"
#include "level/change_summary.h"
#include "level/level_change.h"
#include "level/level_files.h"
#include "level/level_save.h"
#include "model/scene.h"
#include "platform/file_system.h"
#include "textures/texture_add.h"
#include "verify/verify_level.h"

#include <map>

namespace ardunel {

namespace {

constexpr const char* kPathsSection = "Paths";
constexpr const char* kBitmapPathKey = "BmpImportPath";

// Per-item lines are off for the scan, which walks every material of the level; they are on
// again however the update ends.
class QuietScan {
public:
    explicit QuietScan(AppContext& ctx) : ctx_(ctx) { ctx_.detailedLog = false; }
    ~QuietScan() { ctx_.detailedLog = true; }
    QuietScan(const QuietScan&) = delete;
    QuietScan& operator=(const QuietScan&) = delete;

private:
    AppContext& ctx_;
};

// Every mesh of the level by name, in name order; of two meshes with one name the later counts.
std::vector<Mesh*> MeshesByName(const Scene& scene) {
    std::map<std::string, Mesh*, ByteWiseLess> byName;
    for (const auto& mesh : scene.meshes)
        byName[mesh->name] = mesh.get();
    std::vector<Mesh*> meshes;
    meshes.reserve(byName.size());
    for (const auto& [name, mesh] : byName)
        meshes.push_back(mesh);
    return meshes;
}

enum class GeometryParts { Materials, Everything };

// Loads the level's geometry file, or says why it cannot.
bool LoadLevelGeometry(AppContext& ctx, const LevelFiles& level, Scene& scene,
                       GeometryParts parts) {
    LoadFailure failure;
    bool loaded = parts == GeometryParts::Materials
                      ? LoadSceneMaterials(scene, level.grfPath, ctx.diagnostics, &failure)
                      : LoadScene(scene, level.grfPath, ctx.diagnostics, &failure);
    if (loaded || failure.kind == LoadFailureKind::Cancelled)
        return loaded;
    // Without the level's meshes the scan would find nothing to add and call the level complete.
    ctx.report.Problem({ProblemCode::LevelGrfUnreadable, ObjectKind::File, level.grfPath},
                       "ERROR: Could not load \"%s\": %s. No textures were added.\n",
                       level.grfPath.c_str(), DescribeLoadFailure(failure).c_str());
    return false;
}

bool ConfirmUpdate(AppContext& ctx, const SavePolicy& policy, const ChangeSummary& summary) {
    ctx.LogMessage("\nThere were NOTEs, WARNINGs, or ERRORs.\nPlease review the above messages and "
                   "then select an option from the message box.\n");
    return AskToSave(
        ctx, policy,
        "Some textures were not found, however Ardunel can't accurately determine which\n"
        "textures are already in a level, so it may be safe to ignore this warning.\n\n"
        "Do you want to continue and update the PID and SWP?",
        summary);
}

} // namespace

ActionOutcome UpdateSwp(AppContext& ctx, const LevelFiles& level, const UpdateSwpRequest& request) {
    const std::string& textureDirectory = request.textureDirectory;
    if (!IsDirectory(textureDirectory)) {
        // Every texture would be missing, and the update would end as if none were.
        ctx.report.Problem(
            {ProblemCode::TextureDirectoryMissing, ObjectKind::File, textureDirectory},
            "ERROR: The texture directory \"%s\" does not exist; no textures "
            "were added.\n",
            textureDirectory.c_str());
        return ActionOutcome::SourceUnusable;
    }
    LevelLock lock;
    if (!LockForSave(ctx, level, lock, request.policy.dryRun))
        return ActionOutcome::Busy;
    ctx.LogMessage("Loading level...\n");
    ctx.LogMessage("File: \"%s\"\n", level.scnPath.c_str());
    // The scan needs only the meshes' names, materials and values; the geometry, most of the
    // file, is read only once there is something to add.
    Scene scene;
    if (!LoadLevelGeometry(ctx, level, scene, GeometryParts::Materials))
        return ctx.progress.Stopped() ? ActionOutcome::Cancelled : ActionOutcome::LevelUnreadable;
    ctx.report.ForgetProblems();

    PendingTextures textures;
    {
        QuietScan quiet(ctx);
        TextureAddEnvironment env =
            TextureEnvironmentOf(ctx, request.resizeTextures, request.maxColourError);
        env.dropsFromMaterials = false;
        textures = CollectLevelTextures(env, level, textureDirectory, ReplaceMode::Never,
                                        MeshesByName(scene));
    }
    if (ctx.progress.Stopped())
        return ActionOutcome::Cancelled;
    if (textures.empty()) {
        ctx.LogMessage("\nNo new textures to add to level.\n");
        // Textures the level needs were there but each was refused: the update failed.
        return ctx.report.WorstProblem() == Severity::Error ? ActionOutcome::SourceUnusable
                                                            : ActionOutcome::Unchanged;
    }
    // A level whose geometry cannot be read whole is not given textures.
    if (Scene whole; !LoadLevelGeometry(ctx, level, whole, GeometryParts::Everything))
        return ctx.progress.Stopped() ? ActionOutcome::Cancelled : ActionOutcome::LevelUnreadable;

    // The textures are placed before the question, so that the summary can say where they go.
    LevelChange change;
    PreparedTextures prepared = PrepareLevelTextures(
        TextureEnvironmentOf(ctx, request.resizeTextures, request.maxColourError), level, textures,
        change);
    switch (prepared.result) {
    case TextureSaveResult::OutOfTextureSpace:
        return ActionOutcome::OutOfTextureSpace;
    case TextureSaveResult::Failed:
        return ActionOutcome::SaveFailed;
    case TextureSaveResult::Cancelled:
        return ActionOutcome::Cancelled;
    default:
        break;
    }
    SaveStep step;
    step.summary.textures = prepared.changes;
    step.summary.files = FileChangesOf(change);
    step.change = std::move(change);
    // After problems the question is asked even when the update may not save, so that the log
    // shows the problems' summary just as when the user declines; --no also stops an update
    // that has no question to ask.
    step.confirm = [&] {
        if (!ctx.problemsLogged)
            return request.policy.save != Answer::No;
        return ConfirmUpdate(ctx, request.policy, step.summary);
    };
    step.reportSaved = [&](const LevelSaveResult&) {
        LogSavedTextures(ctx.report, prepared);
        ctx.LogMessage("done.\n");
    };
    step.release = [&] { prepared = PreparedTextures{}; };
    return SaveAfterAsking(ctx, level, request.policy, step);
}

std::optional<ActionOutcome> UpdateSwpAction(AppContext& ctx, const LevelFiles& level) {
    std::string lastPath = ctx.settings.ReadSettingString(kPathsSection, kBitmapPathKey,
                                                          std::string(1, kPathSeparator));
    auto [directory, file] = SplitPath(lastPath);
    FileChoice choice{directory,
                      file,
                      "Select any file from import directory",
                      {"Texture files (.bmp)", "*.bmp"}};
    std::string chosen = ctx.ui.ChooseFile(choice);
    if (chosen.empty()) {
        ctx.LogMessage("Load aborted.\n");
        return std::nullopt;
    }
    // Only the chosen file's directory counts; the file need not be a texture.
    std::string textureDirectory = MakePath(DirectoryOf(WithDirectory(chosen)), "", "");
    ctx.settings.WriteSettingString(kPathsSection, kBitmapPathKey, chosen);
    // The desktop keeps the resize choice with the import options.
    UpdateSwpRequest request;
    request.textureDirectory = textureDirectory;
    request.resizeTextures = StoredResizeTextures(ctx.settings);
    request.maxColourError = StoredMaxColourError(ctx.settings);
    return UpdateSwp(ctx, level, request);
}

} // namespace ardunel
