#include "actions/action_loop.h"
#include "actions/context.h"
#include "actions/extract_action.h"
#include "actions/import_action.h"
#include "actions/level_access.h"
#include "actions/restore_action.h"
#include "actions/update_swp_action.h"
#include "verify/verify_level.h"

#include <memory>

namespace ardunel {

namespace {

// Once an action is done with the level, its texture pages can be looked at beside the log.
void OfferTexturePages(AppContext& ctx, const LevelFiles& files) {
    ctx.ui.OfferTexturePages(files.pidPath, files.swpPath);
}

// A cancelled import never touched the level, and a busy one saw it in another run's hands.
bool ImportLeftPagesToShow(const std::optional<ActionOutcome>& outcome) {
    return outcome && *outcome != ActionOutcome::Busy;
}

} // namespace

ActionTable StandardActions() {
    ActionTable table;
    table.importModel = [](AppContext& ctx, const LevelFiles& files, bool wholeDirectory) {
        std::optional<ActionOutcome> outcome = ImportAction(ctx, files, wholeDirectory);
        if (ImportLeftPagesToShow(outcome))
            OfferTexturePages(ctx, files);
        return outcome == ActionOutcome::OutOfTextureSpace ? CycleEnd::OutOfTextureSpace
                                                           : CycleEnd::Continue;
    };
    table.updateSwp = [](AppContext& ctx, const LevelFiles& files) {
        std::optional<ActionOutcome> outcome = UpdateSwpAction(ctx, files);
        if (outcome && *outcome != ActionOutcome::Busy)
            OfferTexturePages(ctx, files);
        return outcome == ActionOutcome::OutOfTextureSpace ? CycleEnd::OutOfTextureSpace
                                                           : CycleEnd::Continue;
    };
    table.verifyLevel = [](AppContext& ctx, const LevelFiles& files) {
        RecoverBeforeReading(ctx, files);
        VerifyLevel(files, ctx.supportLists, ctx.report, ctx.diagnostics);
        OfferTexturePages(ctx, files);
    };
    // The model name entered in one cycle is offered again in the next.
    table.extractModel = [state = std::make_shared<ExtractActionState>()](AppContext& ctx,
                                                                          const LevelFiles& files) {
        RecoverBeforeReading(ctx, files);
        ExtractModelAction(ctx, files, *state);
    };
    table.restoreBackup = [](AppContext& ctx, const LevelFiles& files) {
        RestoreBackupAction(ctx, files);
    };
    return table;
}

} // namespace ardunel
