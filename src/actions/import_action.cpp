#include "actions/import_action.h"

#include "actions/context.h"
#include "actions/environments.h"
#include "actions/level_access.h"
#include "actions/save_gate.h"
#include "base/paths.h"
#include "formats/container/container.h"
#include "formats/container/level_check.h"
#include "formats/textures/texture_id.h"
#include "import/assimp_load.h"
#include "import/import_options.h"
#include "import/import_set.h"
#include "import/import_sources.h"
#include "import/merge.h"
#include "import/model_preview.h"
#include "level/change_summary.h"
#include "level/level_files.h"
#include "level/level_save.h"
#include "model/scene.h"
#include "platform/file_system.h"
#include "verify/verify_level.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <unordered_set>

namespace ardunel {

namespace {

constexpr const char* kPathsSection = "Paths";
constexpr const char* kImportPathKey = "3dsImportPath";

// What the model files gave.
struct Gathered {
    size_t loaded = 0;  // files that loaded
    size_t objects = 0; // meshes and instances they added to the set
};

// Reads one model file with `read` and counts what it gave. A file that loads but holds no
// objects is named: otherwise the run would only say that the level is unchanged.
template <typename Read>
void GatherOne(Reporter& report, const ImportSet& set, const std::string& path, Gathered& gathered,
               Read read) {
    const size_t before = set.meshesByName.size() + set.instances.size();
    if (!read(path))
        return;
    ++gathered.loaded;
    const size_t after = set.meshesByName.size() + set.instances.size();
    if (after == before)
        report.Problem({ProblemCode::ImportModelEmpty, ObjectKind::File, path},
                       "WARNING: \"%s\" holds no objects; nothing was imported from it.\n",
                       path.c_str());
    gathered.objects += after - before;
}

// Every model file of the directory: geometry files first, then 3DS files, then the formats
// read with assimp (in the order of kAssimpModelEndings), then text models.
Gathered GatherDirectory(Reporter& report, ImportSources& sources, const ImportSet& set,
                         const std::string& directory) {
    Gathered gathered;
    for (const std::string& name : ListFilesWithEnding(directory, ".grf"))
        GatherOne(report, set, directory + name, gathered,
                  [&](const std::string& path) { return sources.ImportGrfFile(path); });
    for (const std::string& name : ListFilesWithEnding(directory, ".3ds"))
        GatherOne(report, set, directory + name, gathered,
                  [&](const std::string& path) { return sources.Import3dsFile(path); });
    for (const char* ending : kAssimpModelEndings)
        for (const std::string& name : ListFilesWithEnding(directory, ending))
            GatherOne(report, set, directory + name, gathered,
                      [&](const std::string& path) { return sources.ImportAssimpFile(path); });
    for (const std::string& name : ListFilesWithEnding(directory, ".tpm"))
        GatherOne(report, set, directory + name, gathered,
                  [&](const std::string& path) { return sources.ImportTpmFile(path); });
    return gathered;
}

bool HoldsModelFiles(const std::string& directory) {
    for (const char* ending : {".grf", ".3ds", ".tpm"}) {
        if (!ListFilesWithEnding(directory, ending).empty())
            return true;
    }
    return std::any_of(
        std::begin(kAssimpModelEndings), std::end(kAssimpModelEndings),
        [&](const char* ending) { return !ListFilesWithEnding(directory, ending).empty(); });
}

// One model file, read by its ending; anything that is neither a geometry file, a text model nor
// a format read with assimp is taken for a 3DS file.
Gathered GatherFile(Reporter& report, ImportSources& sources, const ImportSet& set,
                    const std::string& path) {
    Gathered gathered;
    GatherOne(report, set, path, gathered, [&](const std::string& file) {
        if (EndsWithIgnoringCase(file, ".grf"))
            return sources.ImportGrfFile(file);
        if (EndsWithIgnoringCase(file, ".tpm"))
            return sources.ImportTpmFile(file);
        if (IsAssimpModelPath(file))
            return sources.ImportAssimpFile(file);
        return sources.Import3dsFile(file);
    });
    return gathered;
}

// What a request imports: the model file and the directory of its model files and bitmaps.
struct ImportSource {
    std::string modelPath;
    std::string directory; // ends in a separator
};

// The model file or directory the request names, or nothing, with an ERROR line saying why,
// when it names nothing to import: a run that cannot do what was asked says so instead of
// ending as if the level were complete.
std::optional<ImportSource> FindImportSource(Reporter& report, const ImportRequest& request) {
    ImportSource source{WithDirectory(request.modelPath), ""};
    const char* path = source.modelPath.c_str();
    if (request.wholeDirectory) {
        // A directory named for a directory import is the one meant, separator or not; any other
        // name stands for a file of the directory, as the file choosers give it.
        source.directory = IsDirectory(source.modelPath)
                               ? MakePath(source.modelPath, "", "")
                               : MakePath(DirectoryOf(source.modelPath), "", "");
        const char* directory = source.directory.c_str();
        if (!IsDirectory(source.directory)) {
            report.Problem({ProblemCode::ImportDirectoryMissing, ObjectKind::File, directory},
                           "ERROR: The directory \"%s\" does not exist; nothing was imported.\n",
                           directory);
            return std::nullopt;
        }
        if (!HoldsModelFiles(source.directory)) {
            report.Problem(
                {ProblemCode::ImportDirectoryEmpty, ObjectKind::File, directory},
                "ERROR: The directory \"%s\" holds no model files (.grf, .3ds, .tpm, .gltf, "
                ".glb, .obj, .fbx, .dae); "
                "nothing was imported.\n",
                directory);
            return std::nullopt;
        }
        return source;
    }
    if (IsDirectory(source.modelPath)) {
        report.Problem({ProblemCode::ImportModelIsDirectory, ObjectKind::File, path},
                       "ERROR: \"%s\" is a directory, not a model file: name a model file in "
                       "it, or import every model file in it (--dir). Nothing was imported.\n",
                       path);
        return std::nullopt;
    }
    if (!PathExists(source.modelPath)) {
        report.Problem({ProblemCode::ImportModelMissing, ObjectKind::File, path},
                       "ERROR: The model file \"%s\" does not exist; nothing was imported.\n",
                       path);
        return std::nullopt;
    }
    source.directory = MakePath(DirectoryOf(source.modelPath), "", "");
    return source;
}

bool ConfirmSave(AppContext& ctx, const SavePolicy& policy, const ChangeSummary& summary) {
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
    return AskToSave(ctx, policy, text, summary);
}

// Enough lines to show what is wrong without burying the rest of the log.
constexpr size_t kMaxCheckLines = 20;

void ReportCheckProblems(AppContext& ctx, const std::vector<std::string>& problems) {
    for (size_t i = 0; i < problems.size() && i < kMaxCheckLines; ++i)
        ctx.report.Problem(ProblemCode::ImportLevelCheck, "ERROR: %s.\n", problems[i].c_str());
    if (problems.size() > kMaxCheckLines)
        ctx.report.Problem(ProblemCode::ImportLevelCheck, "ERROR: ... and %zu more problems.\n",
                           problems.size() - kMaxCheckLines);
    ctx.report.Problem(ProblemCode::ImportLevelCheck, "ERROR: Nothing was saved.\n");
}

void AddWholeFile(LevelChange& change, const std::string& path, std::vector<uint8_t>&& bytes) {
    LevelFileChange file;
    file.path = path;
    file.bytes = std::move(bytes);
    change.files.push_back(std::move(file));
}

// The new level, made whole in memory and checked before the user is asked to save it: users
// keep one copy of a level, so nothing is written that could not be read back or that the save
// could only write in part.
struct PreparedSave {
    std::optional<ActionOutcome> failure; // set: nothing can be saved
    LevelChange change;
    PreparedTextures textures;
};

// What the level's own read left out is lost when the import saves: said before the question.
void WarnLoadLosses(AppContext& ctx, const std::string& grfPath, const LoadLosses& losses) {
    if (losses.droppedInstances > 0) {
        std::string names;
        for (const std::string& name : losses.firstDropped)
            names += (names.empty() ? "" : ", ") + name;
        if (losses.droppedInstances > losses.firstDropped.size())
            names += ", ...";
        ctx.report.Problem({ProblemCode::ImportLevelDroppedInstances, ObjectKind::File, grfPath},
                           "WARNING: %u instances of \"%s\" could not be read (%s): they name a "
                           "mesh or a name the file lacks, and saving the level drops them.\n",
                           losses.droppedInstances, grfPath.c_str(), names.c_str());
    }
    if (losses.unattachedValues > 0)
        ctx.report.Problem({ProblemCode::ImportLevelDroppedValues, ObjectKind::File, grfPath},
                           "WARNING: %u value groups of \"%s\" belong to no mesh (no instance "
                           "gives them to one, or another mesh has them already), and saving the "
                           "level drops them.\n",
                           losses.unattachedValues, grfPath.c_str());
}

// A mesh that no instance places is never shown by the game, and the values it brought are lost
// at the next save, which writes values through the instances.
void WarnUnplacedMeshes(AppContext& ctx, const Scene& scene, const std::vector<Mesh*>& merged) {
    std::unordered_set<const Mesh*> placed;
    for (const auto& instance : scene.instances)
        placed.insert(instance->mesh);
    for (const Mesh* mesh : merged) {
        if (!placed.contains(mesh))
            ctx.report.Problem({ProblemCode::ImportMeshUnplaced, ObjectKind::Mesh, mesh->name},
                               "WARNING: Mesh \"%s\" is placed by no instance: the game will not "
                               "show it.\n",
                               mesh->name.c_str());
    }
}

// The geometry file holds a mesh's values only as a group: a single value given to a mesh (a
// text model's or a values file's top-level value named like it) is not written.
void WarnValuesOutsideGroups(AppContext& ctx, const Scene& scene) {
    for (const auto& mesh : scene.meshes) {
        if (!mesh->values || mesh->values->IsGroup())
            continue;
        ctx.report.Problem(
            {ProblemCode::ImportValueOutsideGroup, ObjectKind::Value, mesh->values->name},
            "WARNING: Mesh \"%s\": its value \"%s\" is not in a group, and the "
            "geometry file keeps only value groups: saving the level drops it.\n",
            mesh->name.c_str(), mesh->values->name.c_str());
    }
}

// A texture whose bitmap could not be added leaves no material naming it: the game would show
// the texture missing, and verify would report it only after the save.
void EmptyTexturesNotAdded(AppContext& ctx, const std::vector<Mesh*>& meshes,
                           const std::set<TextureId>& notAdded) {
    if (notAdded.empty())
        return;
    for (Mesh* mesh : meshes) {
        for (Material& material : mesh->materials) {
            if (material.texture.empty() || !notAdded.contains(MaterialTextureId(*mesh, material)))
                continue;
            ctx.report.Problem(
                {ProblemCode::ImportTextureNotAdded, ObjectKind::Texture, material.texture},
                "WARNING: Mesh \"%s\": texture \"%s\" could not be added, "
                "texture set to empty.\n",
                mesh->name.c_str(), material.texture.c_str());
            material = Material{};
        }
    }
}

PreparedSave PrepareSave(AppContext& ctx, const TextureAddEnvironment& textureEnv,
                         const LevelFiles& level, Scene& scene,
                         const std::vector<Mesh*>& mergedMeshes, const PendingTextures& pending) {
    PreparedSave save;
    save.textures = PrepareLevelTextures(textureEnv, level, pending, save.change);
    switch (save.textures.result) {
    case TextureSaveResult::OutOfTextureSpace:
        save.failure = ActionOutcome::OutOfTextureSpace;
        return save;
    case TextureSaveResult::Cancelled:
        save.failure = ActionOutcome::Cancelled;
        return save;
    case TextureSaveResult::Failed:
        ctx.report.Problem(ProblemCode::ImportTexturesNotPrepared,
                           "ERROR: The textures could not be prepared; nothing was saved.\n");
        save.failure = ActionOutcome::SaveFailed;
        return save;
    default:
        break;
    }
    EmptyTexturesNotAdded(ctx, mergedMeshes, save.textures.notAdded);

    std::vector<uint8_t> grf;
    std::vector<std::string> problems = CheckLevelBeforeSave(scene, level.grfPath, grf);
    std::optional<std::vector<uint8_t>> scn;
    if (problems.empty()) {
        scn = BuildScn(GrfPathForGame(level.grfPath), ctx.diagnostics);
        if (!scn)
            problems.push_back("The scene file cannot store the geometry file's path");
    }
    if (!problems.empty()) {
        ReportCheckProblems(ctx, problems);
        save.failure = ActionOutcome::CheckFailed;
        return save;
    }
    AddWholeFile(save.change, level.grfPath, std::move(grf));
    AddWholeFile(save.change, level.scnPath, std::move(*scn));
    return save;
}

ChangeSummary SummaryOf(const ImportSet& set, const PreparedSave& save) {
    ChangeSummary summary;
    summary.meshes = set.mergedMeshNames;
    summary.instances = set.mergedInstanceNames;
    if (save.textures.result == TextureSaveResult::Prepared)
        summary.textures = save.textures.changes;
    summary.files = FileChangesOf(save.change);
    return summary;
}

// What the save wrote, after the lines the save step logs.
void ReportSaved(AppContext& ctx, const LevelFiles& level, const PreparedTextures& textures) {
    LogSavedTextures(ctx.report, textures);
    ctx.LogMessage("Saving GRF \"%s\"...\n", level.grfPath.c_str());
    ctx.LogMessage("Saving SCN \"%s\"...\n", level.scnPath.c_str());
    ctx.LogMessage("done.\n");
}

} // namespace

ActionOutcome RunImport(AppContext& ctx, const LevelFiles& level, const ImportRequest& request) {
    std::optional<ImportSource> source = FindImportSource(ctx.report, request);
    if (!source)
        return ActionOutcome::SourceUnusable;
    LevelLock lock;
    if (!LockForSave(ctx, level, lock, request.policy.dryRun))
        return ActionOutcome::Busy;
    ctx.LogMessage("Loading level...\n");
    ctx.LogMessage("File: \"%s\"\n", level.scnPath.c_str());
    ImportSet set;
    ctx.report.ForgetProblems();

    Scene scene;
    LoadFailure failure;
    if (!LoadScene(scene, level.grfPath, ctx.diagnostics, &failure)) {
        if (failure.kind == LoadFailureKind::Cancelled)
            return ActionOutcome::Cancelled;
        // Saving would replace the level's geometry with whatever part of it could be read.
        ctx.report.Problem({ProblemCode::LevelGrfUnreadable, ObjectKind::File, level.grfPath},
                           "ERROR: Could not load \"%s\": %s. Nothing was imported or saved.\n",
                           level.grfPath.c_str(), DescribeLoadFailure(failure).c_str());
        return ActionOutcome::LevelUnreadable;
    }
    WarnLoadLosses(ctx, level.grfPath, failure.losses);
    if (!AcceptLevelLosses(ctx, request.policy, level.grfPath, failure.losses))
        return ActionOutcome::Declined;

    ctx.LogMessage("\nLoading object import files...\n");
    ImportSources sources(ctx.report, ctx.diagnostics, set);
    const Gathered gathered = request.wholeDirectory
                                  ? GatherDirectory(ctx.report, sources, set, source->directory)
                                  : GatherFile(ctx.report, sources, set, source->modelPath);
    if (gathered.loaded == 0) {
        // Each file that failed has its ERROR line with the reason; a second ERROR would count
        // the same failure twice.
        if (ctx.report.WorstProblem() == Severity::Error)
            ctx.LogMessage("No model file could be loaded; nothing was imported.\n");
        else
            ctx.report.Problem(ProblemCode::ImportNothingLoaded,
                               "ERROR: No model file could be loaded; nothing was imported.\n");
        return ActionOutcome::SourceUnusable;
    }
    if (gathered.objects == 0) {
        ctx.report.Problem(ProblemCode::ImportNoObjects,
                           "ERROR: The model files held no objects; nothing was imported.\n");
        return ActionOutcome::SourceUnusable;
    }

    ctx.progress.BeginStep("Merging", set.meshesByName.size() + set.instances.size());
    const bool changed =
        MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, set, scene, request.options);
    if (ctx.progress.Stopped())
        return ActionOutcome::Cancelled;
    WarnUnplacedMeshes(ctx, scene, set.mergedMeshes);
    WarnValuesOutsideGroups(ctx, scene);
    TextureAddEnvironment textureEnv =
        TextureEnvironmentOf(ctx, request.options.resizeTextures, request.options.maxColourError);
    textureEnv.embeddedImages = &set.embeddedImages;
    textureEnv.textureSources = &set.textureSources;
    PendingTextures textures = CollectLevelTextures(textureEnv, level, source->directory,
                                                    request.replaceTextures, set.mergedMeshes);
    if (ctx.progress.Stopped())
        return ActionOutcome::Cancelled;
    if (!changed) {
        ctx.LogMessage("\nLevel is unchanged, nothing to save.\n");
        return ActionOutcome::Unchanged;
    }
    PreparedSave prepared = PrepareSave(ctx, textureEnv, level, scene, set.mergedMeshes, textures);
    if (prepared.failure)
        return *prepared.failure;
    SaveStep step;
    step.summary = SummaryOf(set, prepared);
    step.change = std::move(prepared.change);
    step.confirm = [&] { return ConfirmSave(ctx, request.policy, step.summary); };
    step.reportSaved = [&](const LevelSaveResult&) { ReportSaved(ctx, level, prepared.textures); };
    step.release = [&] {
        set.Clear();
        scene.Clear();
        prepared = PreparedSave{};
    };
    return SaveAfterAsking(ctx, level, request.policy, step);
}

std::optional<ActionOutcome> ImportAction(AppContext& ctx, const LevelFiles& level,
                                          bool wholeDirectory) {
    std::string lastPath =
        ctx.settings.ReadSettingString(kPathsSection, kImportPathKey, std::string(1, '\\'));
    auto [directory, file] = SplitPath(lastPath);
    FileChoice choice{directory,
                      file,
                      wholeDirectory ? "Select any file from import directory"
                                     : "Select import file",
                      {"Object files (.3ds;.grf;.tpm;.gltf;.glb;.obj;.fbx;.dae)",
                       "*.3ds;*.grf;*.tpm;*.gltf;*.glb;*.obj;*.fbx;*.dae"}};
    std::string chosen = ctx.ui.ChooseFile(choice);
    if (chosen.empty()) {
        ctx.LogMessage("Load aborted.\n");
        return std::nullopt;
    }
    ctx.settings.WriteSettingString(kPathsSection, kImportPathKey, chosen);
    // For a directory, the file chosen in it stands for the rest.
    std::optional<ImportOptions> options =
        ShowImportOptions(ctx.ui, ctx.settings, BuildModelPreview(chosen));
    if (!options) {
        ctx.LogMessage("Load aborted.\n");
        return std::nullopt;
    }
    return RunImport(ctx, level, ImportRequest{chosen, wholeDirectory, ReplaceMode::Ask, *options});
}

} // namespace ardunel
