/*
 * Runs the extract command: it finds the level, has ExtractModel write one named model to a file,
 * and turns the outcome into an exit code with a closing text. Control runs straight down
 * RunExtractCommand, and once the CommandRun exists every return goes through its Finish. A failed
 * extraction carries no reason in its outcome, so the reason is looked up afterwards in the
 * problem records held by the context.
 */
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

// The failure of an extraction in a few words, from the ERROR it logged.
std::string WhyNotExtracted(const ProblemRecords& problems, const std::string& modelName) {
    // The first listed record with either code decides the words; records with other codes are
    // passed over.
    for (const ProblemRecord& problem : problems.Listed()) {
        if (problem.code == ProblemCode::ExtractModelNotFound)
            return "no instance named " + modelName;
        if (problem.code == ProblemCode::ExtractNoBaseInstance)
            return "no base instance of " + modelName;
    }
    // Reached when the extraction failed for a reason that has no short form here.
    return "see the ERROR lines above";
}

} // namespace

int RunExtractCommand(const CommonOptions& common, const ExtractOptions& options) {
    CommandRun run(common, "extract");
    // The extraction's message boxes only report; their answer is not used.
    run.Ui().OnUnscripted([](const ScriptedUserInterface::Question& question) {
        std::fprintf(stderr, "%s: %s\n", question.title.c_str(), question.text.c_str());
    });
    AppContext& ctx = run.Context();
    std::optional<LevelFiles> located = run.LocateLevel(options.scenePath, /*forWriting=*/false);
    if (!located)
        return run.Finish(kExitRefused, kNothingWritten);
    const LevelFiles& files = *located;
    RecoverBeforeReading(ctx, files);
    // Without -o the file name is derived from the start directory and the model name.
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
        run.SetFailure("\"" + path + "\" exists already");
        return run.Finish(kExitRefused, kNothingWritten);
    // Leaves the switch for the shared ending below, which reports the reason from the logged
    // problems.
    case ExtractOutcome::Failed:
        break;
    }
    run.SetFailure(WhyNotExtracted(ctx.problems, options.modelName));
    return run.Finish(kExitFailed, kNothingWritten);
}

} // namespace ardunel
