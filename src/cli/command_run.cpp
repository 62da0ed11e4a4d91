/*
 * Carries one subcommand run from its flags to its exit code. The constructor turns the common
 * options into log outputs, problem rules, backup settings and a handler for notices, so it
 * settles what the later steps may print and count. Those steps share the context, the level and a
 * failure text, which a failed level search or an unanswered question fills in. Finish comes last,
 * because it builds the summary and any report from what has gathered there by then.
 */
#include "cli/command_run.h"

#include "actions/run_report.h"
#include "base/paths.h"
#include "base/strings.h"
#include "cli/exit_codes.h"
#include "level/level_locator.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace ardunel {

namespace {

// Any other word, "off" and the empty string included, gives no value; FailsAt relies on this to
// fall back on --strict when --fail-on is unset.
std::optional<Severity> SeverityNamed(const std::string& name) {
    if (name == "error")
        return Severity::Error;
    if (name == "warning")
        return Severity::Warning;
    if (name == "note")
        return Severity::Note;
    return std::nullopt;
}

// Any other name, "text" included, gives JSON, so the caller must first check that a report is
// wanted on standard output at all.
ReportFormat ReportFormatNamed(const std::string& name) {
    if (name == "sarif")
        return ReportFormat::Sarif;
    if (name == "junit")
        return ReportFormat::Junit;
    return ReportFormat::Json;
}

// A report file's form follows its ending.
ReportFormat ReportFormatOfPath(const std::string& path) {
    if (EndsWithIgnoringCase(path, ".sarif"))
        return ReportFormat::Sarif;
    if (EndsWithIgnoringCase(path, ".xml"))
        return ReportFormat::Junit;
    return ReportFormat::Json;
}

} // namespace

std::string ExecutableDirectory() {
    std::string buffer(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return {};
    // readlink writes no terminating null, so its returned length alone tells where the path ends.
    buffer.resize(static_cast<size_t>(length));
    return SplitPath(buffer).first;
}

// The options are held by reference and read again up to Finish, so they must outlive the run.
CommandRun::CommandRun(const CommonOptions& common, std::string action)
    : common_(common), action_(std::move(action)) {
    // With a report on standard output the log stays off it, or the two would mix and the report
    // could not be parsed.
    if (!common.report.json) {
        ctx_.log.AttachStream(stdout);
        ctx_.log.SetStreamShowsProblemsOnly(common.quiet);
    }
    if (!common.logPath.empty()) {
        KeepPreviousLog(common.logPath);
        bool opened = common.report.json ? ctx_.log.OpenFile(common.logPath)
                                         : ctx_.log.CopyToFile(common.logPath);
        // A log file that cannot be opened costs a message only; the run goes on and its exit code
        // is unaffected.
        if (!opened)
            std::fprintf(stderr, "ardunel-cli: cannot write the log file \"%s\"\n",
                         common.logPath.c_str());
    }
    // Codes to ignore come from --ignore and from --severity CODE=off, so both loops fill one list
    // before it is handed over. Names that match no code are passed over.
    std::vector<ProblemCode> ignored;
    for (const std::string& id : common.report.ignore) {
        if (std::optional<ProblemCode> code = ProblemCodeNamed(id))
            ignored.push_back(*code);
    }
    for (const std::string& rule : common.report.severity) {
        // For "LEVEL-NOT-FOUND=warning" the sign is at index 15: the 15 characters before it are
        // the code and "warning" is the level. Without a sign the whole rule is taken as the code
        // and the level is empty, which changes nothing.
        const size_t equals = rule.find('=');
        std::optional<ProblemCode> code = ProblemCodeNamed(rule.substr(0, equals));
        const std::string level = equals == std::string::npos ? "" : rule.substr(equals + 1);
        if (!code)
            continue;
        if (level == "off")
            ignored.push_back(*code);
        else if (std::optional<Severity> severity = SeverityNamed(level))
            ctx_.problems.SetSeverity(*code, *severity);
    }
    ctx_.problems.SetIgnored(std::move(ignored));
    ctx_.problems.SetMaxListed(common.report.maxProblems);
    if (common.verbose)
        ctx_.diagnostics.SetSink(stderr);
    ctx_.startDirectory = CurrentDirectory();
    // LoadSupportLists appends a file name straight to this directory, so it must end in a
    // separator. The test for empty comes first because back() needs a character.
    if (ctx_.startDirectory.empty() || !IsPathSeparator(ctx_.startDirectory.back()))
        ctx_.startDirectory += kPathSeparator;
    // The one game setting a subcommand can be given; nothing is read from a settings file.
    if (!common.installedDirectory.empty())
        ctx_.settings.Store().Write("Game", "Installed Directory",
                                    MakePath(common.installedDirectory, "", ""));
    ctx_.saveSetup.backup.enabled = !common.save.noBackup;
    ctx_.saveSetup.backup.directory = common.save.backupDir;
    // The handler captures this object, which therefore has to stay where it is, and checks the
    // hold flag at each notice, so LocateLevel can switch it later.
    ui_.AcknowledgeNotices([this](const ScriptedUserInterface::Question& notice) {
        if (holdNotices_)
            heldNotices_.push_back(notice);
        else
            PrintNotice(notice);
    });
}

std::optional<LevelFiles> CommandRun::LocateLevel(const std::string& scenePath, bool forWriting) {
    LevelFiles files;
    // Whether the last notice is a plain notice or the reason for a failure is known only once the
    // search returns, so they are all held until then.
    holdNotices_ = true;
    const bool found = LocateLevelAt(ctx_.ui, ctx_.settings, scenePath, files, forWriting);
    holdNotices_ = false;
    std::vector<ScriptedUserInterface::Question> notices = std::move(heldNotices_);
    // A moved-from vector has no guaranteed content; clearing it makes sure a later search starts
    // with none.
    heldNotices_.clear();
    if (found) {
        for (const auto& notice : notices)
            PrintNotice(notice);
        level_ = files;
        return files;
    }
    // The last notice says why; the ones before it were only notices.
    std::string why = "The level \"" + scenePath + "\" cannot be found.";
    if (!notices.empty()) {
        why = notices.back().text;
        // Taken off the list so that the reason appears as the error and not a second time as a
        // notice.
        notices.pop_back();
        std::replace(why.begin(), why.end(), '\n', ' ');
    }
    for (const auto& notice : notices)
        PrintNotice(notice);
    ctx_.report.Problem({ProblemCode::LevelNotFound, ObjectKind::File, scenePath, scenePath},
                        "ERROR: %s\n", why.c_str());
    SetFailure("level not found");
    return std::nullopt;
}

void CommandRun::LoadSupportLists() {
    // The first match wins: start directory, then the executable's, then the data directory. With
    // no match the path in the start directory is returned, so the loader still gets a full name.
    auto find = [&](const char* name) {
        for (const std::string& directory :
             {ctx_.startDirectory, ExecutableDirectory(), std::string(ARDUNEL_DATA_DIR)}) {
            std::string candidate = MakePath(directory, name, "");
            // Something there that is not a file is taken, to be refused with its name.
            if (CanOpen(candidate, "r") || !NotAFileReason(candidate).empty())
                return candidate;
        }
        return ctx_.startDirectory + name;
    };
    SupportLists& lists = ctx_.supportLists;
    // The list lines are not part of the message log; keep them off standard output.
    MessageLog quiet(ui_);
    LoadSupportList(find(kIgnoreTexturesFile), lists.ignoreTextures, ui_, quiet);
    LoadSupportList(find(kKnownValuesFile), lists.knownValues, ui_, quiet);
    // The index is derived from the known values, so it has to be built after they are loaded.
    BuildKnownValueIndex(lists.knownValues, lists.knownValueIndex);
}

void CommandRun::PrintNotice(const ScriptedUserInterface::Question& notice) {
    std::fprintf(stderr, "%s: %s\n", notice.title.c_str(), notice.text.c_str());
}

int CommandRun::ReportUnanswered(
    const std::function<std::string(const ScriptedUserInterface::Question&)>& flagFor) {
    if (ui_.Unscripted().empty())
        return kExitOk;
    // Only the first: every question after it was refused because of it, answered or not.
    const auto& question = ui_.Unscripted().front();
    // Newlines are replaced in a copy to keep the message on one line; flagFor still sees the
    // question's original text.
    std::string text = question.text;
    std::replace(text.begin(), text.end(), '\n', ' ');
    const std::string flag = flagFor(question);
    std::fprintf(stderr, "ardunel-cli: the question \"%s\" (%s) needs an answer: use %s\n",
                 text.c_str(), question.title.c_str(), flag.c_str());
    SetFailure("a question needs an answer (" + flag + ")");
    return kExitRefused;
}

// A named --fail-on outranks --strict: "error" with --strict still gives Error.
Severity CommandRun::FailsAt() const {
    if (std::optional<Severity> named = SeverityNamed(common_.report.failOn))
        return *named;
    return common_.save.strict ? Severity::Warning : Severity::Error;
}

bool CommandRun::ProblemsFail() const {
    const ProblemRecords& problems = ctx_.problems;
    // Relies on Severity rising from Note through Warning to Error. With a threshold of Warning, 2
    // warnings fail the run, while 5 notes alone do not.
    for (Severity severity : {Severity::Error, Severity::Warning, Severity::Note})
        if (severity >= FailsAt() && problems.Count(severity) > 0)
            return true;
    return false;
}

int CommandRun::Finish(int exitCode, const std::string& outcome,
                       const std::optional<LevelFigures>& figures) {
    const ReportFlags& flags = common_.report;
    // A failure "level not found" with the outcome "nothing saved" becomes "failed: level not
    // found, nothing saved".
    const std::string said = failure_.empty() ? outcome : "failed: " + failure_ + ", " + outcome;
    if (flags.json || !flags.reportPath.empty()) {
        RunReport report;
        report.action = action_;
        // The report points at the run's own level and problems, so it is valid only while this
        // object is.
        report.level = level_ ? &*level_ : nullptr;
        if (level_)
            report.figures = figures ? *figures : ReadLevelFigures(*level_, ctx_.diagnostics);
        report.problems = &ctx_.problems;
        report.exitCode = exitCode;
        report.outcome = said;
        report.failure = failure_;
        report.failsAt = FailsAt();
        // The file's form follows its ending and the one on standard output follows --format, so
        // one run can write SARIF to a file and show JUnit.
        const std::string text = RenderReport(report, ReportFormatOfPath(flags.reportPath));
        if (!flags.reportPath.empty() &&
            !WriteFileAtomically(flags.reportPath,
                                 {reinterpret_cast<const uint8_t*>(text.data()), text.size()})) {
            std::fprintf(stderr, "ardunel-cli: cannot write the report \"%s\"\n",
                         flags.reportPath.c_str());
            // Only a success is turned into a failure; a code that already tells of another
            // problem is kept.
            if (exitCode == kExitOk)
                exitCode = kExitFailed;
        }
        if (flags.json) {
            const std::string shown = RenderReport(report, ReportFormatNamed(flags.format));
            std::fwrite(shown.data(), 1, shown.size(), stdout);
        }
    }
    std::fprintf(stderr, "%s, %s\n", DescribeProblemCounts(ctx_.problems).c_str(), said.c_str());
    return exitCode;
}

// Strictness comes from FailsAt, not from the flag itself: --fail-on note sets it without
// --strict, and --fail-on error clears it despite --strict.
SavePolicy CommandRun::Policy(const std::optional<bool>& save) const {
    SavePolicy policy;
    policy.dryRun = common_.save.dryRun;
    // A run that warnings fail saves nothing after them.
    policy.strict = FailsAt() <= Severity::Warning;
    // With no answer given, the policy keeps its default, which is distinct from a "no".
    if (save)
        policy.save = *save ? Answer::Yes : Answer::No;
    return policy;
}

} // namespace ardunel
