#include "import/import_action.h"

#include "app/context.h"
#include "app/environments.h"
#include "base/paths.h"
#include "import/import_options.h"
#include "import/import_set.h"
#include "import/import_sources.h"
#include "import/merge.h"
#include "level/level_files.h"
#include "platform/file_system.h"
#include "scene/container.h"
#include "scene/level_check.h"
#include "scene/scene.h"
#include "verify/verify_level.h"

namespace ardunel {

namespace {

constexpr const char* kPathsSection = "Paths";
constexpr const char* kImportPathKey = "3dsImportPath";

// Every model file of the directory: geometry files first, then 3DS files, then text models.
void GatherDirectory(ImportSources& sources, const std::string& directory) {
    for (const std::string& name : ListFilesWithEnding(directory, ".grf"))
        sources.ImportGrfFile(directory + name);
    for (const std::string& name : ListFilesWithEnding(directory, ".3ds"))
        sources.Import3dsFile(directory + name);
    for (const std::string& name : ListFilesWithEnding(directory, ".tpm"))
        sources.ImportTpmFile(directory + name);
}

// One model file, read by its ending; anything that is neither a geometry file nor a text model
// is taken for a 3DS file.
void GatherFile(ImportSources& sources, const std::string& path) {
    if (EndsWithIgnoringCase(path, ".grf"))
        sources.ImportGrfFile(path);
    else if (EndsWithIgnoringCase(path, ".tpm"))
        sources.ImportTpmFile(path);
    else
        sources.Import3dsFile(path);
}

bool ConfirmSave(AppContext& ctx) {
    const char* text;
    if (ctx.problemsLogged) {
        ctx.LogMessage("\nThere were NOTEs, WARNINGs, or ERRORs.\nPlease review the above "
                       "messages and then select an option from the message box.\n");
        text = "The level may not behave as expected. Please review the messages window.\n\n"
               "Do you want to continue with level save?";
    } else {
        ctx.LogMessage("\nContinue with level save?\n");
        text = "The import appears to have worked, but you may like to review the messages "
               "window.\n\nDo you want to continue with level save?";
    }
    ctx.questionPending = true;
    BoxAnswer answer =
        ctx.ui.ShowMessageBox(BoxOwner::None, "Confirm Save Level", text, BoxButtons::YesNo);
    ctx.questionPending = false;
    return answer == BoxAnswer::Yes;
}

// Enough lines to show what is wrong without burying the rest of the log.
constexpr size_t kMaxCheckLines = 20;

// Logs one ERROR line per problem the check finds. True when the level can be saved.
bool LevelPassesCheck(AppContext& ctx, const LevelFiles& level, Scene& scene) {
    std::vector<std::string> problems = CheckLevelBeforeSave(scene, level.grfPath);
    if (problems.empty())
        return true;
    for (size_t i = 0; i < problems.size() && i < kMaxCheckLines; ++i)
        ctx.report.Problem(Severity::Error, "ERROR: %s.\n", problems[i].c_str());
    if (problems.size() > kMaxCheckLines)
        ctx.report.Problem(Severity::Error, "ERROR: ... and %zu more problems.\n",
                           problems.size() - kMaxCheckLines);
    ctx.report.Problem(Severity::Error, "ERROR: Nothing was saved.\n");
    return false;
}

// The whole new level is checked first: users keep one copy of a level, so nothing is written
// that could not be read back. Then textures, the geometry file, and the scene file that names
// it; each step runs only when the one before it succeeded, so a failure never leaves a scene
// file naming geometry that was not written.
ImportOutcome SaveLevel(AppContext& ctx, const LevelFiles& level, Scene& scene,
                        const PendingTextures& textures) {
    if (!LevelPassesCheck(ctx, level, scene))
        return ImportOutcome::CheckFailed;
    switch (SaveLevelTextures(TextureEnvironmentOf(ctx), level, textures)) {
    case TextureSaveResult::OutOfTextureSpace:
        return ImportOutcome::OutOfTextureSpace;
    case TextureSaveResult::Failed:
        ctx.report.Problem(Severity::Error,
                           "ERROR: The textures could not be saved; the geometry and scene files "
                           "were not saved either.\n");
        return ImportOutcome::SaveFailed;
    case TextureSaveResult::Saved:
    case TextureSaveResult::NothingToSave:
        break;
    }
    ctx.LogMessage("Saving GRF \"%s\"...\n", level.grfPath.c_str());
    if (!WriteGrf(scene, level.grfPath, ctx.diagnostics)) {
        ctx.report.Problem(Severity::Error,
                           "ERROR: Could not save \"%s\"; it is as it was, and the scene file was "
                           "not saved.\n",
                           level.grfPath.c_str());
        return ImportOutcome::SaveFailed;
    }
    ctx.LogMessage("Saving SCN \"%s\"...\n", level.scnPath.c_str());
    if (!WriteScn(level.scnPath, level.grfPath, ctx.diagnostics)) {
        ctx.report.Problem(Severity::Error, "ERROR: Could not save \"%s\"; it is as it was.\n",
                           level.scnPath.c_str());
        return ImportOutcome::SaveFailed;
    }
    ctx.LogMessage("done.\n");
    return ImportOutcome::Saved;
}

} // namespace

ImportOutcome RunImport(AppContext& ctx, const LevelFiles& level, const ImportRequest& request) {
    ctx.LogMessage("Loading level...\n");
    ctx.LogMessage("File: \"%s\"\n", level.scnPath.c_str());
    ImportSet set;
    ctx.problemsLogged = false;

    Scene scene;
    LoadFailure failure;
    if (!LoadScene(scene, level.grfPath, ctx.diagnostics, &failure)) {
        // Saving would replace the level's geometry with whatever part of it could be read.
        ctx.report.Problem(Severity::Error,
                           "ERROR: Could not load \"%s\": %s. Nothing was imported or saved.\n",
                           level.grfPath.c_str(), DescribeLoadFailure(failure).c_str());
        return ImportOutcome::LevelUnreadable;
    }

    ctx.LogMessage("\nLoading object import files...\n");
    ImportSources sources(ctx.report, ctx.diagnostics, set);
    const std::string modelPath = WithDirectory(request.modelPath);
    const std::string importDirectory = MakePath(DirectoryOf(modelPath), "", "");
    if (request.wholeDirectory)
        GatherDirectory(sources, importDirectory);
    else
        GatherFile(sources, modelPath);

    const bool changed =
        MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, set, scene, request.options);
    PendingTextures textures =
        CollectLevelTextures(TextureEnvironmentOf(ctx), level, importDirectory,
                             request.replaceTextures, set.mergedMeshes);
    if (!changed) {
        ctx.LogMessage("\nLevel is unchanged, nothing to save.\n");
        return ImportOutcome::Unchanged;
    }
    if (!ConfirmSave(ctx)) {
        ctx.LogMessage("Save level canceled.\n");
        return ImportOutcome::SaveDeclined;
    }
    ImportOutcome saved = SaveLevel(ctx, level, scene, textures);
    set.Clear();
    if (saved != ImportOutcome::Saved)
        return saved;
    VerifyLevel(level, ctx.supportLists, ctx.report, ctx.diagnostics);
    return ImportOutcome::Saved;
}

std::optional<ImportOutcome> ImportAction(AppContext& ctx, const LevelFiles& level,
                                          bool wholeDirectory) {
    std::string lastPath =
        ctx.settings.ReadSettingString(kPathsSection, kImportPathKey, std::string(1, '\\'));
    auto [directory, file] = SplitPath(lastPath);
    FileChoice choice{directory,
                      file,
                      wholeDirectory ? "Select any file from import directory"
                                     : "Select import file",
                      {"Object files (.3ds;.grf;.tpm)", "*.3ds;*.grf;*.tpm"}};
    std::string chosen = ctx.ui.ChooseFile(choice);
    if (chosen.empty()) {
        ctx.LogMessage("Load aborted.\n");
        return std::nullopt;
    }
    ctx.settings.WriteSettingString(kPathsSection, kImportPathKey, chosen);
    std::optional<ImportOptions> options = ShowImportOptions(ctx.ui, ctx.settings);
    if (!options) {
        ctx.LogMessage("Load aborted.\n");
        return std::nullopt;
    }
    return RunImport(ctx, level, ImportRequest{chosen, wholeDirectory, ReplaceMode::Ask, *options});
}

} // namespace ardunel
