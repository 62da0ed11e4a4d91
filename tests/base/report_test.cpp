#include "base/message_log.h"
#include "base/report.h"
#include "support/temp_dir.h"
#include "ui/scripted_user_interface.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>

namespace ardunel {
namespace {

struct ReporterFixture : testing::Test {
    ScriptedUserInterface ui;
    MessageLog log{ui};
    ProblemRecords records;
    bool problemsLogged = false;
    bool detailed = true;
    LogReporter report{log, records, problemsLogged, detailed};

    void SetUp() override { log.SetWindowOpen(true); }
};

TEST_F(ReporterFixture, AProblemIsLoggedAsWrittenAndMarksTheRunOnlyForProblems) {
    report.Log("  Mesh: %s\n", "Box");
    EXPECT_FALSE(problemsLogged);
    report.Problem({ProblemCode::ImportValueUnused, ObjectKind::Value, "Lid", "a.values.txt"},
                   "      WARNING: value \"%s\" was not used.\n", "Lid");
    EXPECT_TRUE(problemsLogged);
    EXPECT_EQ(ui.WindowTextPlain(), "  Mesh: Box\n      WARNING: value \"Lid\" was not used.\n");

    ASSERT_EQ(records.Listed().size(), 1u);
    const ProblemRecord& record = records.Listed()[0];
    EXPECT_EQ(record.code, ProblemCode::ImportValueUnused);
    EXPECT_EQ(record.severity, Severity::Warning);
    EXPECT_EQ(record.kind, ObjectKind::Value);
    EXPECT_EQ(record.name, "Lid");
    EXPECT_EQ(record.file, "a.values.txt");
    EXPECT_EQ(record.text, "      WARNING: value \"Lid\" was not used.");

    // The detail switch is read where it lives, so an action can turn it off for a while.
    EXPECT_TRUE(report.Detailed());
    detailed = false;
    EXPECT_FALSE(report.Detailed());
}

// A NOTE marks the run for the save question but is not a WARNING or ERROR; the worst severity
// holds until the action forgets the problems it saw before its own work. Findings of a check
// are recorded but leave both alone, and so do ignored codes.
TEST_F(ReporterFixture, RemembersTheWorstSeverityUntilProblemsAreForgotten) {
    EXPECT_EQ(report.WorstProblem(), std::nullopt);
    report.Problem(ProblemCode::LevelRecoveryFinished, "NOTE: a\n");
    EXPECT_EQ(report.WorstProblem(), Severity::Note);
    EXPECT_FALSE(report.WarningsOrErrors());
    report.Problem(ProblemCode::LevelSaveFailed, "ERROR: b\n");
    report.Problem(ProblemCode::ImportMeshUnplaced, "WARNING: c\n");
    EXPECT_EQ(report.WorstProblem(), Severity::Error);
    EXPECT_TRUE(report.WarningsOrErrors());

    report.ForgetProblems();
    EXPECT_FALSE(problemsLogged);
    EXPECT_EQ(report.WorstProblem(), std::nullopt);
    report.Finding(ProblemCode::VerifyNoSky, "ERROR: No class CSky found\n");
    EXPECT_FALSE(problemsLogged);
    EXPECT_EQ(report.WorstProblem(), std::nullopt);
    records.SetIgnored({ProblemCode::LevelSaveFailed});
    report.Problem(ProblemCode::LevelSaveFailed, "ERROR: e\n");
    EXPECT_EQ(report.WorstProblem(), std::nullopt);
    report.Problem(ProblemCode::ImportMeshUnplaced, "WARNING: d\n");
    EXPECT_EQ(report.WorstProblem(), Severity::Warning);
    EXPECT_EQ(records.Count(Severity::Error), 2); // b and the finding; e is ignored
    EXPECT_EQ(records.IgnoredCount(), 1);
}

// Ignored problems stay in the log but are neither listed nor counted; past the limit, problems
// are counted but neither listed nor logged, together with the rest of their line.
TEST_F(ReporterFixture, IgnoredAndUnlistedProblems) {
    records.SetIgnored({ProblemCode::TextureNotFound});
    records.SetMaxListed(1);
    report.Problem(ProblemCode::TextureNotFound, "  WARNING: could not find \"%s\"", "a.bmp");
    report.Log(".\n");
    report.Problem(ProblemCode::TextureNot8Bit, "  ERROR: \"%s\" is not 8-bit", "b.bmp");
    report.Log(", texture set to empty.\n");
    report.Problem(ProblemCode::TextureNot8Bit, "  ERROR: \"%s\" is not 8-bit", "c.bmp");
    report.Log(", texture set");
    report.Log(" to empty.\nnext\n");
    EXPECT_EQ(ui.WindowTextPlain(), "  WARNING: could not find \"a.bmp\".\n"
                                    "  ERROR: \"b.bmp\" is not 8-bit, texture set to empty.\n"
                                    "next\n");
    ASSERT_EQ(records.Listed().size(), 1u);
    EXPECT_EQ(records.Listed()[0].text, "  ERROR: \"b.bmp\" is not 8-bit");
    EXPECT_EQ(records.Count(Severity::Error), 2);
    EXPECT_EQ(records.Count(Severity::Warning), 0);
    EXPECT_EQ(records.IgnoredCount(), 1);
    EXPECT_EQ(records.UnlistedCount(), 1);
    EXPECT_EQ(DescribeProblemCounts(records), "2 errors (1 ignored, 1 not listed)");
}

TEST(ProblemText, FirstLineAndContinuationLines) {
    struct Case {
        const char* text;
        const char* first;
        std::vector<std::string> rest;
    } cases[] = {
        {"ERROR: a\n", "ERROR: a", {}},
        {"\n\nWARNING: a\n  (why)\n", "WARNING: a", {"  (why)"}},
        {"  ERROR: no line break", "  ERROR: no line break", {}},
    };
    for (const Case& c : cases) {
        std::string first;
        std::vector<std::string> rest;
        SplitProblemText(c.text, first, rest);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

// With -q the standard output shows problems alone, completed by the plain text that finishes
// their line; the --log copy still gets everything.
TEST(MessageLogStream, ProblemsOnlyKeepsProblemLinesWhole) {
    test::TempDir dir;
    ScriptedUserInterface ui;
    MessageLog log(ui);
    std::string streamPath = dir.File("stream.txt");
    std::FILE* stream = std::fopen(streamPath.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    log.AttachStream(stream);
    ASSERT_TRUE(log.CopyToFile(dir.File("copy.txt")));
    log.SetStreamShowsProblemsOnly(true);
    log.LogMessage("Loading...\n");
    log.LogProblem("  WARNING: could not find \"a.bmp\"", true);
    log.LogMessage(", texture set to empty.\nSaving\n");
    log.LogProblem("ERROR: b\n", true);
    log.LogMessage("done.\n");
    log.CloseFile();
    std::fclose(stream);
    EXPECT_EQ(test::ReadFileText(streamPath),
              "  WARNING: could not find \"a.bmp\", texture set to empty.\nERROR: b\n");
    EXPECT_EQ(test::ReadFileText(dir.File("copy.txt")),
              "Loading...\n  WARNING: could not find \"a.bmp\", texture set to empty.\nSaving\n"
              "ERROR: b\ndone.\n");
}

TEST(MessageLogFile, PreviousLogPath) {
    EXPECT_EQ(PreviousLogPath("Ardunel_log.txt"), "Ardunel_log.1.txt");
    EXPECT_EQ(PreviousLogPath("/tmp/x.y/run.log"), "/tmp/x.y/run.1.log");
    EXPECT_EQ(PreviousLogPath("/tmp/x.y/log"), "/tmp/x.y/log.1");
}

// The codes a user reads about in docs/problems.md are exactly the codes of the program, with
// the same severities.
TEST(ProblemCodes, DocumentedTableMatchesTheProgram) {
    std::string docs = test::ReadFileText(test::SourceDir() + "docs/problems.md");
    ASSERT_FALSE(docs.empty());
    std::map<std::string, std::string> documented;
    std::regex row(R"(\n\| `([A-Z0-9-]+)` \| (NOTE|WARNING|ERROR) \|)");
    for (auto it = std::sregex_iterator(docs.begin(), docs.end(), row);
         it != std::sregex_iterator(); ++it) {
        EXPECT_TRUE(documented.emplace((*it)[1], (*it)[2]).second) << "twice: " << (*it)[1];
    }
    std::map<std::string, std::string> program;
    for (const ProblemCodeEntry& entry : ProblemCodeTable()) {
        std::string word(SeverityName(entry.severity));
        for (char& c : word)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        program.emplace(std::string(entry.id), word);
        EXPECT_EQ(ProblemCodeNamed(entry.id), entry.code);
    }
    EXPECT_EQ(documented, program);
}

} // namespace
} // namespace ardunel
