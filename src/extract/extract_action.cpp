#include "extract/extract_action.h"

#include "app/context.h"
#include "app/environments.h"
#include "extract/extract_model.h"

namespace ardunel {

void ExtractModelAction(AppContext& ctx, const LevelFiles& level, ExtractActionState& state) {
    std::string entered = ctx.ui.AskModelName(state.modelName);
    if (!entered.empty())
        state.modelName = entered;
    ExtractModel(ExtractEnvironmentOf(ctx), level, state.modelName,
                 DefaultExtractPath(ctx.startDirectory, state.modelName));
}

} // namespace ardunel
