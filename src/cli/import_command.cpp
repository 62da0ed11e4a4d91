/*
 * Runs the import command: flag texts become ImportOptions, the level is located for writing, and
 * RunImport does the work with answers prepared from the flags. The numbers are checked before a
 * CommandRun exists, so a mistyped flag ends with kExitUsage and the level is not looked for.
 * After the import the exit code is settled in a fixed order: lack of texture space first, then
 * questions that no flag answered, then the outcome itself.
 */
#include "cli/import_command.h"

#include "actions/context.h"
#include "actions/import_action.h"
#include "actions/save_gate.h"
#include "base/strings.h"
#include "cli/action_outcome_exit.h"
#include "cli/command_run.h"
#include "cli/exit_codes.h"
#include "import/import_options.h"
#include "level/level_locator.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ardunel {

namespace {

// Why a flag's text is no number a level holds: none, or the words for the user.
enum class NumberProblem { None, NotANumber, TooLarge, TooSmall };

const char* Describe(NumberProblem problem) {
    switch (problem) {
    case NumberProblem::TooLarge:
        return "is too large for a level, which holds numbers up to 3.4e38";
    case NumberProblem::TooSmall:
        return "is too small for a level, which holds numbers down to 1.2e-38";
    default:
        return "is not a number";
    }
}

// The whole text as one finite decimal number a float holds.
std::optional<float> ParseNumber(const std::string& text, NumberProblem* problem = nullptr) {
    // The reason is stored only for a caller that asked for it; ParseOffset passes no pointer and
    // learns only that the number failed.
    auto fail = [problem](NumberProblem why) -> std::optional<float> {
        if (problem != nullptr)
            *problem = why;
        return std::nullopt;
    };
    // Both cases would get past strtof: for empty text it consumes nothing, so `end` equals the
    // end of the text and the value would be 0, and it reads hexadecimal such as 0x10 as a number.
    if (text.empty() || StartsWithHexPrefix(text))
        return fail(NumberProblem::NotANumber);
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an older ERANGE
    // would otherwise be taken for this call's.
    errno = 0;
    float value = std::strtof(text.c_str(), &end);
    // Text left over after the number fails it: "1.5x" stops at the x, and "2 " at the blank.
    // Leading blanks are skipped by strtof and so are accepted.
    if (end != text.c_str() + text.size())
        return fail(NumberProblem::NotANumber);
    // A number written out of range is a number still, and the user is told which way it missed.
    if (errno == ERANGE || std::isinf(value)) {
        // The returned value tells the direction: "1e39" gives infinity and counts as too large,
        // while "1e-50" gives zero or something tiny and counts as too small. A written "inf"
        // comes here too, without ERANGE.
        const bool large = std::isinf(value) || std::fabs(value) >= 1.0f;
        return fail(large ? NumberProblem::TooLarge : NumberProblem::TooSmall);
    }
    // Infinity has been dealt with above, so this catches the "nan" that strtof accepts.
    if (!std::isfinite(value))
        return fail(NumberProblem::NotANumber);
    return value;
}

// The options the dialog would have confirmed, from the flags.
std::optional<ImportOptions> OptionsFromFlags(const ImportCommandOptions& flags) {
    // The offset is checked before the scale, so if both are wrong only the offset is reported.
    std::optional<std::array<float, 3>> offset = ParseOffset(flags.offset);
    if (!offset) {
        std::fprintf(stderr,
                     "ardunel-cli import: --offset takes three numbers as X,Y,Z, not "
                     "\"%s\"\n",
                     flags.offset.c_str());
        return std::nullopt;
    }
    NumberProblem problem = NumberProblem::None;
    std::optional<float> scale = ParseNumber(flags.scale, &problem);
    if (!scale) {
        if (problem == NumberProblem::NotANumber)
            std::fprintf(stderr, "ardunel-cli import: --scale takes a number, not \"%s\"\n",
                         flags.scale.c_str());
        else
            std::fprintf(stderr, "ardunel-cli import: --scale \"%s\" %s\n", flags.scale.c_str(),
                         Describe(problem));
        return std::nullopt;
    }
    ImportOptions options;
    options.replaceMeshes = flags.replaceMeshes;
    options.replaceInstances = flags.replaceInstances;
    options.useStoredScale = flags.useStoredScale;
    options.saveScale = flags.saveScale;
    options.resizeTextures = flags.resizeTextures;
    options.maxColourError = flags.maxColourError;
    for (size_t axis = 0; axis < 3; ++axis)
        options.offset[axis] = (*offset)[axis];
    options.scaleFactor = UsableScaleFactor(*scale);
    return options;
}

// Keeps three states apart: a missing flag leaves the question to be asked, which is not the same
// as an explicit no.
ReplaceMode ReplaceModeFromFlag(const std::optional<bool>& replaceTextures) {
    if (!replaceTextures)
        return ReplaceMode::Ask;
    return *replaceTextures ? ReplaceMode::Always : ReplaceMode::Never;
}

} // namespace

std::optional<std::array<float, 3>> ParseOffset(const std::string& text) {
    std::array<float, 3> offset{};
    size_t begin = 0;
    for (size_t axis = 0; axis < 3; ++axis) {
        // The last number takes all the remaining text. "1,2,3,4" therefore hands "3,4" to
        // ParseNumber, which fails at the comma, and "1,2" fails earlier because no second comma
        // is found.
        size_t end = axis < 2 ? text.find(',', begin) : text.size();
        if (end == std::string::npos)
            return std::nullopt;
        std::optional<float> number = ParseNumber(text.substr(begin, end - begin));
        if (!number)
            return std::nullopt;
        offset[axis] = *number;
        begin = end + 1;
    }
    return offset;
}

int RunImportCommand(const CommonOptions& common, const ImportCommandOptions& flags) {
    std::optional<ImportOptions> options = OptionsFromFlags(flags);
    if (!options)
        return kExitUsage;
    CommandRun run(common, "import");
    run.LoadSupportLists();
    AppContext& ctx = run.Context();
    std::optional<LevelFiles> located = run.LocateLevel(flags.scenePath, /*forWriting=*/true);
    if (!located)
        return run.Finish(kExitRefused, OutcomeText(ActionOutcome::Declined, kExitRefused));
    const LevelFiles& files = *located;

    // A question left unanswered must not be followed by a save.
    run.Ui().RefuseAfterUnscripted();
    ImportRequest request{flags.modelPath, flags.wholeDirectory,
                          ReplaceModeFromFlag(flags.replaceTextures), *options,
                          run.Policy(flags.save)};
    // Only ever raises the answer to yes; without the flag the policy keeps what run.Policy gave
    // it.
    if (flags.acceptLosses)
        request.policy.acceptLosses = Answer::Yes;
    const ActionOutcome outcome = RunImport(ctx, files, request);
    // Tested before the unanswered questions, so lack of space keeps its own exit code even if a
    // question was also left open.
    if (outcome == ActionOutcome::OutOfTextureSpace)
        return run.Finish(kExitOutOfTextureSpace, OutcomeText(outcome, kExitOutOfTextureSpace));
    // Names the flag that would have answered each open question. Any title other than the two
    // tested is taken for the texture replacement question.
    int unanswered = run.ReportUnanswered([](const ScriptedUserInterface::Question& question) {
        if (question.title == kAcceptLossesTitle)
            return std::string("--accept-losses");
        return std::string(question.title == kSaveQuestionTitle ? "--yes or --no"
                                                                : "--replace-textures yes|no");
    });
    if (unanswered != kExitOk)
        return run.Finish(unanswered, OutcomeText(outcome, unanswered));
    const int exitCode = ExitCodeFor(outcome, ctx);
    return run.Finish(exitCode, OutcomeText(outcome, exitCode));
}

} // namespace ardunel
