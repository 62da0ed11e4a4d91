/*
 * Asks for a model name and an output path, and passes both to ExtractModel.
 */
#include "extract/extract_action.h"

#include "app/context.h"
#include "app/environments.h"
#include "extract/extract_model.h"

namespace ardunel {

void ExtractModelAction(AppContext& ctx, const LevelFiles& level, ExtractActionState& state) {
    // An empty answer keeps the name from the cycle before. The state is updated before the file
    // is chosen, so a name survives even when that choice is cancelled.
    std::string entered = ctx.ui.AskModelName(state.modelName);
    if (!entered.empty())
        state.modelName = entered;
    SaveFileChoice choice;
    choice.initialDirectory = ctx.startDirectory;
    choice.initialFile = state.modelName + ".grf";
    choice.title = "Extract Model As";
    choice.filters = ExtractOutputFilters();
    std::string path = ctx.ui.ChooseSaveFile(choice);
    if (path.empty())
        return;
    ExtractModel(ExtractEnvironmentOf(ctx), level, state.modelName, path);
}

} // namespace ardunel
