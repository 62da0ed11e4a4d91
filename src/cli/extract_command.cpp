#include "cli/extract_command.h"

#include "cli/command_run.h"
#include "cli/exit_codes.h"
#include "extract/extract_model.h"
#include "level/level_locator.h"

#include <cstdio>

namespace ardunel {

int RunExtractCommand(const CommonOptions& common, const ExtractOptions& options) {
    CommandRun run(common);
    // The extraction's message boxes only report; their answer is not used.
    run.Ui().OnUnscripted([](const ScriptedUserInterface::Question& question) {
        std::fprintf(stderr, "%s: %s\n", question.title.c_str(), question.text.c_str());
    });
    LevelFiles files;
    if (!LocateLevelAt(run.Context(), options.scenePath, files, /*forWriting=*/false))
        return kExitRefused;
    return ExtractModel(run.Context(), files, options.modelName, options.outputPath) ? kExitOk
                                                                                     : kExitFailed;
}

} // namespace ardunel
