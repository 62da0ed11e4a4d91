#include "cli/verify_command.h"

#include "actions/level_access.h"
#include "cli/command_run.h"
#include "cli/exit_codes.h"
#include "level/level_locator.h"
#include "verify/verify_level.h"

namespace ardunel {

namespace {

constexpr const char* kNothingChanged = "nothing changed";

} // namespace

int RunVerifyCommand(const CommonOptions& common, const VerifyOptions& options) {
    CommandRun run(common, "verify");
    run.LoadSupportLists();
    AppContext& ctx = run.Context();
    std::optional<LevelFiles> located = run.LocateLevel(options.scenePath, /*forWriting=*/false);
    if (!located)
        return run.Finish(kExitRefused, kNothingChanged);
    const LevelFiles& files = *located;
    RecoverBeforeReading(ctx, files);
    VerificationSummary summary = VerifyLevel(files, ctx.supportLists, ctx.report, ctx.diagnostics);
    // The problems decide, not the verification's own count: the codes the user ignores do not
    // fail the run, and --strict makes warnings fail it.
    return run.Finish(run.ProblemsFail() ? kExitVerifyErrors : kExitOk, kNothingChanged,
                      summary.figures);
}

} // namespace ardunel
