#include "cli/extract_command.h"

#include "actions/environments.h"
#include "actions/level_access.h"
#include "cli/command_run.h"
#include "cli/exit_codes.h"
#include "extract/extract_model.h"
#include "level/level_locator.h"

#include <cstdio>

namespace ardunel {

namespace {

constexpr const char* kNothingWritten = "nothing written";

} // namespace

int RunExtractCommand(const CommonOptions& common, const ExtractOptions& options) {
    CommandRun run(common, "extract");
    // The extraction's message boxes only report; their answer is not used.
    run.Ui().OnUnscripted([](const ScriptedUserInterface::Question& question) {
        std::fprintf(stderr, "%s: %s\n", question.title.c_str(), question.text.c_str());
    });
    AppContext& ctx = run.Context();
    LevelFiles files;
    if (!LocateLevelAt(ctx.ui, ctx.settings, options.scenePath, files, /*forWriting=*/false))
        return run.Finish(kExitRefused, kNothingWritten);
    run.SetLevel(files);
    RecoverBeforeReading(ctx, files);
    std::string path = options.outputPath.empty()
                           ? DefaultExtractPath(ctx.startDirectory, options.modelName)
                           : options.outputPath;
    ExistingOutput existing = options.force ? ExistingOutput::Replace : ExistingOutput::Keep;
    switch (ExtractModel(ExtractEnvironmentOf(ctx, common.save.dryRun), files, options.modelName,
                         path, existing)) {
    case ExtractOutcome::Written:
        return run.Finish(kExitOk, common.save.dryRun ? "dry run, nothing written"
                                                      : "model written to \"" + path + "\"");
    case ExtractOutcome::NotReplaced:
        std::fprintf(stderr,
                     "ardunel-cli extract: \"%s\" exists already: use --force to replace it\n",
                     path.c_str());
        return run.Finish(kExitRefused, kNothingWritten);
    case ExtractOutcome::Failed:
        break;
    }
    return run.Finish(kExitFailed, kNothingWritten);
}

} // namespace ardunel
