/*
 * Runs the command line program on a sample level and judges it by its exit code, its log and the
 * files it leaves behind. One test verifies the level as it stands; the others import models into
 * a temporary copy, then load the saved scene and texture directory to see what arrived. The
 * SampleImport tests share a fixture that does the import before each of them, so each starts by
 * checking the exit code before it looks at any file.
 */
#include "cli_runner.h"
#include "formats/container/container.h"
#include "formats/textures/pid_reader.h"
#include "formats/textures/texture_id.h"
#include "platform/diagnostics.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace ardunel {
namespace {

// Has to name the directory that holds `level` and `models`. The importing tests copy it first, so
// their saves change the copy alone.
const std::string kSampleDir = ARDUNEL_SAMPLE_DIR;

// The lines of `text` that contain `word`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& word) {
    // For "a\nb" the lines are "a" and "b". A final newline adds no empty line after it, and empty
    // text gives no lines at all.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.find(word) != std::string::npos)
            lines.push_back(line);
        // Steps over the newline. On a last line without one, `end` is the text's size, so `start`
        // passes it and the loop ends.
        start = end + 1;
    }
    return lines;
}

TEST(SampleLevel, VerifiesWithoutErrorsOrWarnings) {
    test::TempDir start;
    test::CliResult result =
        test::RunCli(start.Path(), "verify '" + kSampleDir + "/level/sample.scn'");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("Finished verification."), std::string::npos) << result.output;
    // Comparing with an empty list, where a plain search would do, makes a failure print the
    // offending lines.
    EXPECT_EQ(LinesWith(result.output, "ERROR"), std::vector<std::string>{}) << result.output;
    EXPECT_EQ(LinesWith(result.output, "WARNING"), std::vector<std::string>{}) << result.output;
    EXPECT_EQ(LinesWith(result.output, "NOTE"), std::vector<std::string>{}) << result.output;
}

// The main job, as scripts/run-sample runs it: the whole model directory into a copy of the
// level, saved and verified.
class SampleImport : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so the import is repeated every time
    // and no test sees another's changes. A failed import is not caught here but by the exit code
    // check in each test.
    void SetUp() override {
        // Without the recursive option the subdirectories `level` and `models` would not be
        // copied.
        std::filesystem::copy(kSampleDir, work.Path(), std::filesystem::copy_options::recursive);
        result = test::RunCli(work.Path(), "import level/sample.scn models/crate.3ds --dir --yes "
                                           "--replace-textures no");
    }

    test::TempDir work;
    test::CliResult result;
};

TEST_F(SampleImport, SavesAndVerifiesWithoutProblems) {
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string& log = result.output;
    size_t grf = log.find("Saving GRF \"level/sample.grf\"...");
    size_t scn = log.find("Saving SCN \"level/sample.scn\"...");
    // This finds the first "done." in the log, so the order check below also fails if one is
    // printed before the SCN is saved.
    size_t done = log.find("done.\n");
    // These must be ASSERTs: npos is the largest size_t, so a missing "done." would pass the order
    // check below as a very late one.
    ASSERT_NE(grf, std::string::npos) << log;
    ASSERT_NE(scn, std::string::npos) << log;
    ASSERT_NE(done, std::string::npos) << log;
    EXPECT_LT(grf, scn);
    EXPECT_LT(scn, done);
    // Nothing went wrong on the way, and the saved level is clean.
    EXPECT_EQ(LinesWith(log, "ERROR"), std::vector<std::string>{}) << log;
    EXPECT_EQ(LinesWith(log, "WARNING"), std::vector<std::string>{}) << log;
    EXPECT_NE(log.find("Continue with level save?"), std::string::npos) << log;
    // The search starts at "done.", so a verification that finished before the save does not
    // count.
    EXPECT_NE(log.find("Finished verification.", done), std::string::npos) << log;
}

TEST_F(SampleImport, ImportedObjectsLoadBackFromTheSavedLevel) {
    ASSERT_EQ(result.exitCode, 0) << result.output;
    Scene level;
    ASSERT_TRUE(LoadScene(level, work.File("level/sample.grf"), Diagnostics()));
    // An instance without a mesh is entered with an empty name, which matches none of the expected
    // ones.
    std::map<std::string, std::string> meshOf;
    for (const auto& instance : level.instances)
        meshOf[instance->name] = instance->mesh != nullptr ? instance->mesh->name : "";
    // The 3DS file's Box01 takes the name its names file gives it.
    const std::map<std::string, std::string> expected = {
        {"Crate-1", "Crate"}, {"Crate-2", "Crate"}, {"Pallet", "Pallet"},
        {"Lamp", "Lamp"},     {"Lamp-2", "Lamp"},   {"Player", "Player"}};
    // The lookup adds an empty entry for an instance that is not there, so a missing instance
    // fails the comparison too. Instances beyond these six are ignored.
    for (const auto& [instance, mesh] : expected)
        EXPECT_EQ(meshOf[instance], mesh) << instance;
    for (const auto& mesh : level.meshes) {
        if (mesh->name == "Crate" || mesh->name == "Pallet" || mesh->name == "Lamp") {
            ASSERT_NE(mesh->values, nullptr) << mesh->name;
            EXPECT_EQ(GetClass(mesh->values.get()), "CInstance") << mesh->name;
        }
        if (mesh->name == "Crate") {
            ASSERT_EQ(mesh->materials.size(), 1u);
            EXPECT_EQ(mesh->materials[0], (Material{"crate.bmp", "cratemask.bmp", ""}));
        }
    }
}

TEST_F(SampleImport, NewTexturesAreInTheTextureDirectory) {
    ASSERT_EQ(result.exitCode, 0) << result.output;
    PidDirectory before;
    PidDirectory after;
    ASSERT_TRUE(ReadPid(before, kSampleDir + "/level/sample-130.pid"));
    ASSERT_TRUE(ReadPid(after, work.File("level/sample-130.pid")));
    // The same IDs are looked up in the directory before and after the import. Their absence
    // before shows that the import added them and that they were not in the level already.
    const TextureId crate = MakeTextureId(1.0f, "crate.bmp", "");
    const TextureId pallet = MakeTextureId(1.0f, "pallet.bmp", "");
    EXPECT_FALSE(HasTexture(before, crate));
    EXPECT_FALSE(HasTexture(before, pallet));
    EXPECT_TRUE(HasTexture(after, crate));
    EXPECT_TRUE(HasTexture(after, pallet));
    // The crate's opacity map makes palette entry 0 transparent; the pallet has none.
    for (const PidEntry& entry : after.entries) {
        // An ID can occur in several entries, and each must have the right value. With no matching
        // entry this loop would check nothing, which is why HasTexture is tested first.
        if (entry.id == crate || entry.id == pallet) {
            EXPECT_EQ(entry.transparency, entry.id == crate ? 8u : 0u) << entry.id;
        }
    }
    // The level's own textures are still there.
    for (const PidEntry& entry : before.entries)
        EXPECT_TRUE(HasTexture(after, entry.id)) << entry.id;
}

// One 3DS file on its own; without its value file the import warns and asks with the warning
// text, and answering no leaves the level's files as they were.
TEST(SampleImportOne3ds, TheValueFileDecidesTheQuestion) {
    struct Case {
        bool withValues;
        const char* answer;
        const char* question;
        int exitCode;
    };
    // The first case saves and must change the GRF. The second loses its value file, gets the
    // warning question, is answered no and must end with exit code 4 and the old GRF.
    const Case cases[] = {
        {true, "--yes", "\nContinue with level save?\n", 0},
        {false, "--no", "\nThere were NOTEs, WARNINGs, or ERRORs.\n", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        test::TempDir work;
        std::filesystem::copy(kSampleDir, work.Path(), std::filesystem::copy_options::recursive);
        if (!c.withValues)
            std::filesystem::remove(work.File("models/crate.values.txt"));
        // Taken before the run, so that the whole content can be compared afterwards.
        const std::string grfBefore = test::ReadFileText(work.File("level/sample.grf"));
        test::CliResult result = test::RunCli(
            work.Path(), std::string("import level/sample.scn models/crate.3ds ") + c.answer);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_NE(result.output.find(c.question), std::string::npos) << result.output;
        // Without --dir the other models in the directory stay out of the import, so the lamp's
        // file must not be mentioned.
        EXPECT_EQ(result.output.find("lamp.tpm"), std::string::npos) << result.output;
        const std::string grfAfter = test::ReadFileText(work.File("level/sample.grf"));
        // Equality is expected only where the save was refused; an import that was accepted but
        // wrote nothing new fails here as well.
        EXPECT_EQ(grfAfter == grfBefore, !c.withValues);
        if (c.withValues) {
            Scene level;
            ASSERT_TRUE(LoadScene(level, work.File("level/sample.grf"), Diagnostics()));
            // Counts by the prefix "Crate-", so Crate-1 and Crate-2 give 2.
            size_t crates = 0;
            for (const auto& instance : level.instances)
                crates += instance->name.starts_with("Crate-") ? 1 : 0;
            EXPECT_EQ(crates, 2u);
        }
    }
}

} // namespace
} // namespace ardunel
