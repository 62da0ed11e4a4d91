#include "cli/verify_command.h"

#include "cli/command_run.h"
#include "cli/exit_codes.h"
#include "level/level_locator.h"
#include "verify/verify_level.h"

namespace ardunel {

int RunVerifyCommand(const CommonOptions& common, const VerifyOptions& options) {
    CommandRun run(common);
    run.LoadSupportLists();
    LevelFiles files;
    if (!LocateLevelAt(run.Context(), options.scenePath, files, /*forWriting=*/false))
        return kExitRefused;
    VerificationSummary summary = VerifyLevel(run.Context(), files);
    return summary.errorLines > 0 ? kExitVerifyErrors : kExitOk;
}

} // namespace ardunel
