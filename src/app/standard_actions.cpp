#include "app/action_loop.h"
#include "app/context.h"
#include "extract/extract_model.h"
#include "textures/update_swp_action.h"
#include "verify/verify_level.h"

namespace ardunel {

namespace {

void NotAvailableYet(AppContext& ctx, const char* action) {
    ctx.LogMessage("%s is not available yet.\n", action);
}

} // namespace

ActionTable StandardActions() {
    ActionTable table;
    table.importModel = [](AppContext& ctx, const LevelFiles&, bool wholeDirectory) {
        NotAvailableYet(ctx, wholeDirectory ? "Import Directory" : "Import Model");
    };
    table.updateSwp = UpdateSwpAction;
    table.verifyLevel = [](AppContext& ctx, const LevelFiles& files) { VerifyLevel(ctx, files); };
    table.extractModel = ExtractModelAction;
    return table;
}

} // namespace ardunel
