/*
 * Fills the table through which the action loop reaches the import, update, verify and extract
 * actions.
 */
#include "app/action_loop.h"
#include "app/context.h"
#include "extract/extract_model.h"
#include "import/import_action.h"
#include "textures/update_swp_action.h"
#include "verify/verify_level.h"

namespace ardunel {

ActionTable StandardActions() {
    ActionTable table;
    table.importModel = ImportAction;
    table.updateSwp = UpdateSwpAction;
    // The lambda returns nothing, so this entry passes on no result.
    table.verifyLevel = [](AppContext& ctx, const LevelFiles& files) { VerifyLevel(ctx, files); };
    table.extractModel = ExtractModelAction;
    return table;
}

} // namespace ardunel
