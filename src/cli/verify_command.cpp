#include "cli/verify_command.h"

#include "app/level_access.h"
#include "cli/command_run.h"
#include "cli/exit_codes.h"
#include "level/level_locator.h"
#include "verify/verify_level.h"

namespace ardunel {

int RunVerifyCommand(const CommonOptions& common, const VerifyOptions& options) {
    CommandRun run(common);
    run.LoadSupportLists();
    AppContext& ctx = run.Context();
    LevelFiles files;
    if (!LocateLevelAt(ctx.ui, ctx.settings, options.scenePath, files, /*forWriting=*/false))
        return kExitRefused;
    RecoverBeforeReading(ctx, files);
    VerificationSummary summary = VerifyLevel(files, ctx.supportLists, ctx.report, ctx.diagnostics);
    return summary.errorLines > 0 ? kExitVerifyErrors : kExitOk;
}

} // namespace ardunel
