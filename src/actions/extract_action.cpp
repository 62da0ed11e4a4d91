/*
 * Loads the level into one scene that serves both the list of models and the extraction, ending
 * early if loading or either choice gives nothing.
 */
#include "actions/extract_action.h"

#include "actions/context.h"
#include "actions/environments.h"
#include "extract/extract_model.h"

namespace ardunel {

void ExtractModelAction(AppContext& ctx, const LevelFiles& level, ExtractActionState& state) {
    const ExtractEnvironment env = ExtractEnvironmentOf(ctx, /*dryRun=*/false);
    // The level is read before the question, which lists its base instances, and only once.
    Scene scene;
    if (!LoadLevelToExtract(env, level, scene))
        return;
    std::optional<std::string> chosen =
        ctx.ui.ChooseBaseInstance(BaseInstanceNames(scene), state.modelName);
    if (!chosen) {
        ctx.LogMessage("Load aborted.\n");
        return;
    }
    // An empty answer keeps the remembered name: with "crate" stored, the file offered below is
    // still "crate.grf".
    if (!chosen->empty())
        state.modelName = *chosen;
    SaveFileChoice choice;
    choice.initialDirectory = ctx.startDirectory;
    choice.initialFile = state.modelName + ".grf";
    choice.title = "Extract Model As";
    choice.filters = ExtractOutputFilters();
    std::string path = ctx.ui.ChooseSaveFile(choice);
    // The name stored above outlives this cancel, so the next cycle offers it.
    if (path.empty())
        return;
    ExtractModelFromScene(env, level, scene, state.modelName, path);
}

} // namespace ardunel
