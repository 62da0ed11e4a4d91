// The command line's reports and conventions: JSON reports against their schema and the log,
// the flags that change which problems count, --version, -q and the summary line.
#include "base/problem_codes.h"
#include "base/version.h"
#include "cli/exit_codes.h"
#include "cli_runner.h"
#include "formats/container/container.h"
#include "formats/textures/pid_writer.h"
#include "formats/textures/texture_id.h"
#include "platform/diagnostics.h"
#include "support/report_check.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardunel {
namespace {

using nlohmann::json;

std::unique_ptr<Value> Str(const char* name, const char* text) {
    auto value = MakeValue(ValueType::String, name);
    value->text = text;
    return value;
}

struct LevelFlaws {
    bool noSky = false;          // ERROR VERIFY-NO-SKY
    bool unknownValue = false;   // WARNING VERIFY-UNKNOWN-VALUE
    bool missingTexture = false; // WARNING VERIFY-MESH-TEXTURE-MISSING; update-swp cannot find it
    bool oddInstance = false;    // NOTE VERIFY-INSTANCE-NAME-MISMATCH, a line without that word
};

// A level with a player, a terrain placement and a sky, each placed once, and the flaws asked
// for; beside it "model.grf", a mesh that no instance places, and an empty "textures/".
void WriteLevel(const test::TempDir& dir, const LevelFlaws& flaws) {
    Scene level;
    auto place = [&](const char* name, std::vector<std::unique_ptr<Value>> members,
                     const char* texture = "wood.bmp") {
        auto mesh = CreateMesh();
        mesh->name = name;
        mesh->vertices.resize(3);
        mesh->faces.push_back(Face{0, 1, 2, 0, 0});
        mesh->materials.push_back(Material{texture, "", ""});
        mesh->values = MakeValue(ValueType::Group, name);
        for (auto& member : members)
            mesh->values->children.push_back(std::move(member));
        auto instance = std::make_unique<Instance>();
        instance->name = name;
        instance->mesh = mesh.get();
        level.meshes.push_back(std::move(mesh));
        level.instances.push_back(std::move(instance));
    };
    std::vector<std::unique_ptr<Value>> player;
    for (const char* name : {"Body", "Foot", "Hand", "A00", "A01", "A02", "A03", "A04", "A05",
                             "A06", "A07", "A08", "A09", "A10", "A11", "A12"})
        player.push_back(Str(name, "Limb"));
    player.push_back(Str("Class", "Player"));
    place("Hero", std::move(player));
    place("Limb", {});
    std::vector<std::unique_ptr<Value>> land;
    land.push_back(Str("Class", "TerrainPlacement"));
    land.push_back(Str("File", "land.ter"));
    if (flaws.unknownValue) {
        auto bogus = MakeValue(ValueType::Int, "Bogus");
        bogus->SetInt(1);
        land.push_back(std::move(bogus));
    }
    place("Land", std::move(land), flaws.missingTexture ? "stone.bmp" : "wood.bmp");
    if (flaws.oddInstance) {
        auto odd = std::make_unique<Instance>();
        odd->name = "Odd";
        odd->mesh = level.meshes[1].get(); // "Limb"
        level.instances.push_back(std::move(odd));
    }
    if (!flaws.noSky) {
        std::vector<std::unique_ptr<Value>> sky;
        sky.push_back(Str("Class", "CSky"));
        place("Sky", std::move(sky));
    }
    Diagnostics quiet;
    ASSERT_TRUE(WriteGrf(level, dir.File("level.grf"), quiet));
    dir.Write("level.scn", "scene");
    PidDirectory pid;
    pid.primarySize = 0x400000;
    pid.primaryUsed = 0x20000;
    PidEntry entry;
    entry.width = entry.height = 16;
    entry.pitch = 512;
    entry.bitsPerPixel = 8;
    entry.id = MakeTextureId(1.0f, "wood.bmp", "");
    pid.entries.push_back(entry);
    ASSERT_TRUE(WritePid(pid, dir.File("level-130.pid")));
    dir.Write("level-130.swp", std::string(0x20000, '\0'));

    Scene model;
    auto mesh = CreateMesh();
    mesh->name = "Crate";
    mesh->vertices.resize(3);
    mesh->faces.push_back(Face{0, 1, 2, 0, 0});
    mesh->materials.push_back(Material{"", "", ""});
    model.meshes.push_back(std::move(mesh));
    ASSERT_TRUE(WriteGrf(model, dir.File("model.grf"), quiet));
    dir.Write("textures/readme.txt", "no bitmaps here");
}

json ParseReport(const std::string& text) {
    json report = json::parse(text, nullptr, /*allow_exceptions=*/false);
    EXPECT_FALSE(report.is_discarded()) << text;
    return report;
}

void ExpectReportMatchesLog(const json& report, const std::string& log) {
    for (const std::string& mismatch : test::ReportMismatches(report, log))
        ADD_FAILURE() << mismatch << "\n" << log;
}

// verify --json prints the report alone on standard output; the log goes to --log's file.
TEST(JsonReport, VerifyJsonListsWhatTheLogShows) {
    test::TempDir dir;
    WriteLevel(dir, {.noSky = true, .unknownValue = true, .missingTexture = true});
    auto result = test::RunCli(dir.Path(), "verify level.scn --json --log run.txt");
    EXPECT_EQ(result.exitCode, kExitVerifyErrors) << result.output;
    json report = ParseReport(result.out);
    std::string log = test::ReadFileText(dir.File("run.txt"));
    EXPECT_NE(log.find("Finished verification."), std::string::npos) << log;
    ExpectReportMatchesLog(report, log);
    EXPECT_EQ(report["summary"]["errors"], 1);
    EXPECT_EQ(report["summary"]["warnings"], 2);
    EXPECT_EQ(report["level"]["counts"]["meshes"], 3);
    EXPECT_EQ(report["level"]["counts"]["instances"], 3);
    EXPECT_EQ(report["level"]["counts"]["textures"], 1);
    EXPECT_EQ(report["level"]["textureSpaceBytes"]["used"], 0x20000);
    EXPECT_EQ(report["level"]["palettes"]["free"], 98);
    EXPECT_EQ(report["exitCode"], kExitVerifyErrors);
    EXPECT_EQ(result.err, "1 error, 2 warnings, nothing changed\n");
}

// --report writes the same report beside the log, for each subcommand that reports problems.
TEST(JsonReport, EverySubcommandWritesItsReport) {
    struct Case {
        const char* arguments;
        int exitCode;
        const char* action;
        const char* outcome;
    } cases[] = {
        {"verify level.scn", kExitVerifyErrors, "verify", "nothing changed"},
        // The level has no sky: its verification after the save logs an ERROR line.
        {"import level.scn model.grf --yes", kExitSavedWithErrors, "import",
         "level saved after ERROR lines"},
        {"update-swp level.scn textures --dry-run", kExitOk, "update-swp", "nothing saved"},
        {"extract level.scn Hero -o hero.grf", kExitOk, "extract", "model written to \"hero.grf\""},
        {"extract level.scn Nobody", kExitFailed, "extract",
         "failed: no instance named Nobody, nothing written"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        WriteLevel(dir, {.noSky = true, .missingTexture = true});
        auto result = test::RunCli(dir.Path(), std::string(c.arguments) + " --report r.json");
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments << "\n" << result.output;
        json report = ParseReport(test::ReadFileText(dir.File("r.json")));
        ExpectReportMatchesLog(report, result.out);
        EXPECT_EQ(report["action"], c.action);
        EXPECT_EQ(report["outcome"], c.outcome) << c.arguments;
        EXPECT_TRUE(result.err.ends_with(std::string(", ") + c.outcome + "\n")) << result.err;
    }
}

// A run that fails says why in its summary line and its report, with a problem record behind it;
// never "no problems".
TEST(JsonReport, FailedRunsNameTheirFailure) {
    struct Case {
        const char* arguments;
        int exitCode;
        const char* code; // the failure's problem
        const char* failure;
        const char* outcome;
    } cases[] = {
        {"verify nothere.scn", kExitRefused, "LEVEL-NOT-FOUND", "level not found",
         "nothing changed"},
        {"extract level.scn Nobody", kExitFailed, "EXTRACT-MODEL-NOT-FOUND",
         "no instance named Nobody", "nothing written"},
        // The only texture the level lacks is there, but no bitmap.
        {"update-swp level.scn textures --yes", kExitFailed, "TEXTURE-NOT-AN-IMAGE",
         "no texture could be added", "nothing saved"},
        {"import level.scn model.grf", kExitRefused, "IMPORT-MESH-UNPLACED",
         "a question needs an answer (--yes or --no)", "nothing saved"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        WriteLevel(dir, {.missingTexture = true});
        dir.Write("textures/stone.bmp", "BM not a bitmap");
        auto result = test::RunCli(dir.Path(), std::string(c.arguments) + " --report r.json");
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments << "\n" << result.output;
        json report = ParseReport(test::ReadFileText(dir.File("r.json")));
        ExpectReportMatchesLog(report, result.out);
        EXPECT_EQ(report["failure"], c.failure) << c.arguments;
        const std::string said = std::string("failed: ") + c.failure + ", " + c.outcome;
        EXPECT_EQ(report["outcome"], said);
        EXPECT_TRUE(result.err.ends_with(", " + said + "\n")) << result.err;
        EXPECT_EQ(result.err.find("no problems"), std::string::npos) << result.err;
        bool recorded = false;
        for (const json& problem : report["problems"])
            recorded = recorded || problem["code"] == c.code;
        EXPECT_TRUE(recorded) << c.arguments << "\n" << report.dump(1);
    }
    // The refused texture's line says what became of it: no material changes in an update.
    test::TempDir dir;
    WriteLevel(dir, {.missingTexture = true});
    dir.Write("textures/stone.bmp", "BM not a bitmap");
    auto update = test::RunCli(dir.Path(), "update-swp level.scn textures --yes");
    EXPECT_NE(update.out.find("that can be read whole, not added.\n"), std::string::npos)
        << update.out;
}

// Findings the log gives without a severity word are problems of the report and of -q all the
// same, and names in the game's code page reach the JSON as the game shows them, with their bytes.
TEST(JsonReport, EveryFindingIsARecordAndNamesAreDecoded) {
    test::TempDir dir;
    WriteLevel(dir, {.oddInstance = true});
    auto verify = test::RunCli(dir.Path(), "verify level.scn --report r.json");
    json report = ParseReport(test::ReadFileText(dir.File("r.json")));
    ExpectReportMatchesLog(report, verify.out);
    const std::string line = "Instance name Odd does not match its mesh name Limb";
    EXPECT_NE(verify.out.find(line + "\n"), std::string::npos) << verify.out;
    bool found = false;
    for (const json& problem : report["problems"])
        found = found || (problem["code"] == "VERIFY-INSTANCE-NAME-MISMATCH" &&
                          problem["severity"] == "note" && problem["text"] == line);
    EXPECT_TRUE(found) << report.dump(1);
    EXPECT_NE(test::RunCli(dir.Path(), "verify level.scn -q").out.find(line), std::string::npos);

    Scene model;
    auto mesh = CreateMesh();
    mesh->name = "Kiste\xe4\x80";
    mesh->vertices.resize(3);
    mesh->faces.push_back(Face{0, 1, 2, 0, 0});
    mesh->materials.push_back(Material{"", "", ""});
    model.meshes.push_back(std::move(mesh));
    Diagnostics quiet;
    ASSERT_TRUE(WriteGrf(model, dir.File("kiste.grf"), quiet));
    auto import = test::RunCli(dir.Path(), "import level.scn kiste.grf --dry-run --report k.json");
    json imported = ParseReport(test::ReadFileText(dir.File("k.json")));
    ExpectReportMatchesLog(imported, import.out);
    json object;
    for (const json& problem : imported["problems"])
        if (problem["code"] == "IMPORT-MESH-UNPLACED")
            object = problem["object"];
    EXPECT_EQ(
        object,
        (json{{"kind", "mesh"}, {"name", "Kiste\u00e4\u20ac"}, {"nameBytes", "4b69737465e480"}}))
        << import.output;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// One run of verify on a level with problems of every severity, in each form a pipeline reads:
// the same problems, the form's own rules.
TEST(ReportFormats, SarifAndJunitCarryTheProblemsOfTheJsonReport) {
    test::TempDir dir;
    WriteLevel(dir, {.noSky = true, .unknownValue = true, .oddInstance = true});
    auto json = test::RunCli(dir.Path(), "verify level.scn --format json");
    json::array_t problems = ParseReport(json.out)["problems"];
    ASSERT_EQ(problems.size(), 3u) << json.out;

    auto sarifRun = test::RunCli(dir.Path(), "verify level.scn --format sarif --report r.sarif");
    EXPECT_EQ(sarifRun.exitCode, kExitVerifyErrors);
    EXPECT_EQ(sarifRun.out, test::ReadFileText(dir.File("r.sarif")));
    const nlohmann::json sarif = ParseReport(sarifRun.out);
    const nlohmann::json schema = nlohmann::json::parse(
        test::ReadFileText(test::SourceDir() + "tests/support/sarif-2.1.0-subset.schema.json"));
    EXPECT_EQ(test::SchemaViolations(sarif, schema), std::vector<std::string>{});
    const nlohmann::json& run = sarif["runs"][0];
    const nlohmann::json& rules = run["tool"]["driver"]["rules"];
    ASSERT_EQ(rules.size(), ProblemCodeTable().size());
    for (const nlohmann::json& rule : rules) {
        EXPECT_FALSE(rule["shortDescription"]["text"].get<std::string>().empty()) << rule;
        EXPECT_FALSE(rule["help"]["text"].get<std::string>().empty()) << rule;
    }
    ASSERT_EQ(run["results"].size(), problems.size());
    for (size_t i = 0; i < problems.size(); ++i) {
        const nlohmann::json& result = run["results"][i];
        EXPECT_EQ(result["ruleId"], problems[i]["code"]);
        EXPECT_EQ(rules[result["ruleIndex"].get<size_t>()]["id"], problems[i]["code"]);
        EXPECT_EQ(result["level"], problems[i]["severity"]);
        if (!problems[i]["object"].is_null() && problems[i]["object"]["kind"] != "file")
            EXPECT_EQ(result["locations"][0]["logicalLocations"][0]["name"],
                      problems[i]["object"]["name"]);
    }
    EXPECT_EQ(run["invocations"][0]["exitCode"], kExitVerifyErrors);

    // JUnit: a test case per verification code; an ERROR fails its case, a WARNING and a NOTE
    // are the case's output unless --fail-on says they fail it.
    for (const auto& [flags, failures] : {std::pair{"", 1u}, std::pair{" --fail-on warning", 2u},
                                          std::pair{" --fail-on note", 3u}}) {
        auto junit =
            test::RunCli(dir.Path(), std::string("verify level.scn --report r.xml") + flags);
        EXPECT_EQ(junit.exitCode, kExitVerifyErrors) << flags;
        const std::string xml = test::ReadFileText(dir.File("r.xml"));
        EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites "))
            << xml;
        EXPECT_EQ(Occurrences(xml, "<failure "), failures) << flags << "\n" << xml;
        EXPECT_EQ(Occurrences(xml, "<testcase "),
                  Occurrences(xml, "/>\n") + Occurrences(xml, "</testcase>"));
        EXPECT_NE(xml.find("<testcase classname=\"ardunel.verify\" name=\"VERIFY-NO-SKY\">\n"
                           "      <failure type=\"error\""),
                  std::string::npos)
            << xml;
        EXPECT_NE(xml.find("failures=\"" + std::to_string(failures) + "\""), std::string::npos);
    }
}

// --fail-on and --severity decide what fails a run; the log's lines stay as they are.
TEST(ReportFlags, FailOnAndSeverityOverrides) {
    struct Case {
        const char* flags;
        int exitCode;
        const char* summary;
    } cases[] = {
        {"", kExitOk, "1 note, nothing changed"},
        {"--fail-on note", kExitVerifyErrors, "1 note, nothing changed"},
        {"--severity VERIFY-INSTANCE-NAME-MISMATCH=error", kExitVerifyErrors,
         "1 error, nothing changed"},
        {"--fail-on note --severity VERIFY-INSTANCE-NAME-MISMATCH=off", kExitOk,
         "no problems (1 ignored), nothing changed"},
        {"--severity VERIFY-INSTANCE-NAME-MISMATCH", kExitUsage, ""},
        {"--severity NO-SUCH-CODE=note", kExitUsage, ""},
        {"--fail-on often", kExitUsage, ""},
    };
    test::TempDir dir;
    WriteLevel(dir, {.oddInstance = true});
    for (const Case& c : cases) {
        auto result = test::RunCli(dir.Path(), std::string("verify level.scn ") + c.flags);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.flags << "\n" << result.output;
        if (c.exitCode != kExitUsage)
            EXPECT_TRUE(result.err.ends_with(std::string(c.summary) + "\n")) << result.err;
    }
}

// The figures of a report are those of the level after the action.
TEST(JsonReport, ImportReportsTheSavedLevel) {
    test::TempDir dir;
    WriteLevel(dir, {});
    auto result = test::RunCli(dir.Path(), "import level.scn model.grf --yes --report r.json");
    ASSERT_EQ(result.exitCode, kExitOk) << result.output;
    json report = ParseReport(test::ReadFileText(dir.File("r.json")));
    EXPECT_EQ(report["level"]["counts"]["meshes"], 5); // four of the level and the crate
    EXPECT_EQ(report["problems"][0]["code"], "IMPORT-MESH-UNPLACED");
    EXPECT_EQ(report["problems"][0]["object"], (json{{"kind", "mesh"}, {"name", "Crate"}}));
}

// What counts for the exit code. The level has one ERROR (VERIFY-NO-SKY) and one WARNING
// (VERIFY-UNKNOWN-VALUE); the model to import brings one WARNING (IMPORT-MESH-UNPLACED).
TEST(ReportFlags, ExitCodes) {
    struct Case {
        const char* arguments;
        int exitCode;
        int listed; // problems in the report
    } cases[] = {
        {"verify level.scn", kExitVerifyErrors, 2},
        {"verify level.scn --strict", kExitVerifyErrors, 2},
        {"verify level.scn --ignore VERIFY-NO-SKY", kExitOk, 1},
        {"verify level.scn --ignore VERIFY-NO-SKY --strict", kExitVerifyErrors, 1},
        {"verify level.scn --strict --ignore VERIFY-NO-SKY,VERIFY-UNKNOWN-VALUE", kExitOk, 0},
        {"verify level.scn --max-problems 1", kExitVerifyErrors, 1},
        {"verify level.scn --max-problems 0 --ignore VERIFY-UNKNOWN-VALUE", kExitVerifyErrors, 0},
        {"import level.scn model.grf --yes --strict", kExitStrictRefused, 2},
        // Saved; the verification after the save notes the crate that nothing places.
        {"import level.scn model.grf --yes --strict --ignore IMPORT-MESH-UNPLACED", kExitOk, 1},
        {"import level.scn model.grf --yes --max-problems 0 --strict", kExitStrictRefused, 0},
        {"verify level.scn --ignore NO-SUCH-CODE", kExitUsage, -1},
        {"verify level.scn --max-problems -1", kExitUsage, -1},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        bool verify = std::string_view(c.arguments).starts_with("verify");
        WriteLevel(dir, {.noSky = verify, .unknownValue = verify});
        auto result = test::RunCli(dir.Path(), std::string(c.arguments) + " --report r.json");
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments << "\n" << result.output;
        if (c.listed < 0)
            continue;
        json report = ParseReport(test::ReadFileText(dir.File("r.json")));
        EXPECT_EQ(report["problems"].size(), static_cast<size_t>(c.listed)) << c.arguments;
        // The log stops listing where the report does; ignored lines stay in the log.
        size_t logged = test::ProblemLinesOf(result.out).size();
        EXPECT_EQ(logged, c.listed + report["summary"]["ignored"].get<size_t>()) << c.arguments;
    }
}

// Every subcommand takes --version and -q, before or after its name. With -q the log on
// standard output keeps only its problem lines.
TEST(Conventions, VersionAndQuietOnEverySubcommand) {
    struct Case {
        const char* arguments;
        bool logsProblems; // the subcommand's standard output is the message log
    } cases[] = {
        {"verify level.scn", true},
        {"import level.scn model.grf --dry-run", true},
        {"update-swp level.scn textures --dry-run", true},
        {"extract level.scn Hero --dry-run", true},
        {"restore level.scn --list", true},
        {"dump level.grf", false},
        {"convert-texture missing.png out.bmp", false},
        {"resave level.grf copy.grf", false},
    };
    test::TempDir dir;
    WriteLevel(dir, {.noSky = true, .missingTexture = true});
    const std::string version = std::string("Ardunel ") + kArdunelVersion + "\n";
    EXPECT_EQ(test::RunCli(dir.Path(), "--version").out, version);
    for (const Case& c : cases) {
        std::string arguments = c.arguments;
        std::string name = arguments.substr(0, arguments.find(' '));
        auto shown = test::RunCli(dir.Path(), name + " --version");
        EXPECT_EQ(shown.exitCode, kExitOk) << name;
        EXPECT_EQ(shown.out, version) << name;

        auto plain = test::RunCli(dir.Path(), arguments);
        for (const std::string& quiet : {"-q " + arguments, arguments + " -q"}) {
            auto result = test::RunCli(dir.Path(), quiet);
            EXPECT_EQ(result.exitCode, plain.exitCode) << quiet << "\n" << result.output;
            if (!c.logsProblems)
                continue;
            std::string expected;
            for (const auto& line : test::ProblemLinesOf(plain.out))
                expected += line.second + "\n";
            EXPECT_EQ(result.out, expected) << quiet;
            EXPECT_EQ(result.err, plain.err) << quiet;
        }
    }
}

// --log writes the log a subcommand prints, keeping the one written before.
TEST(Conventions, LogFileKeepsThePreviousOne) {
    test::TempDir dir;
    WriteLevel(dir, {.noSky = true});
    auto first = test::RunCli(dir.Path(), "verify level.scn --log run.log");
    EXPECT_EQ(test::ReadFileText(dir.File("run.log")), first.out);
    WriteLevel(dir, {});
    auto second = test::RunCli(dir.Path(), "-v --log run.log verify level.scn");
    EXPECT_EQ(test::ReadFileText(dir.File("run.log")), second.out);
    EXPECT_EQ(test::ReadFileText(dir.File("run.1.log")), first.out);
    EXPECT_NE(first.out, second.out);
}

} // namespace
} // namespace ardunel
