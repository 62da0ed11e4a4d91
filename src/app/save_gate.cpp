#include "app/save_gate.h"

#include "app/context.h"
#include "level/change_summary.h"

namespace ardunel {

SaveGate BeforeSave(AppContext& ctx, const ChangeSummary& summary) {
    LogChangeSummary(ctx.report, summary);
    // A strict dry run refuses too: it shows what the same run without --dry-run would do.
    if (ctx.strictSave && ctx.report.WarningsOrErrors()) {
        ctx.report.Problem(ProblemCode::LevelStrictRefused,
                           "ERROR: WARNING or ERROR lines were logged above and the save is "
                           "--strict: nothing was saved.\n");
        return SaveGate::StrictRefused;
    }
    if (ctx.dryRun) {
        ctx.LogMessage("\nDry run: nothing was written.\n");
        return SaveGate::DryRun;
    }
    return SaveGate::Go;
}

} // namespace ardunel
