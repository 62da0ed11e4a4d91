/*
 * Checks how the scene file picked in a chooser is turned into the paths of one level, using files
 * written to temporary directories. A test writes a folder, queues the answers to the chooser and
 * to expected message boxes, calls LocateLevel, then compares the returned paths and the questions
 * the user interface recorded. Answers have to be queued before the call that takes them. Within
 * one call the chooser is recorded first and boxes follow, so the number of questions shows
 * whether a box appeared. Table tests build a user interface and context per case, which restarts
 * the question indexes at 0.
 */
#include "actions/context.h"
#include "level/level_locator.h"
#include "support/temp_dir.h"
#include "ui/scripted_user_interface.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ardunel {
namespace {

// The result is lower-cased and only the part after the last slash or backslash counts, so the
// dash in "/my-levels/be.scn" cuts nothing. A dash wins over a dot: "my-level.scn" gives "my",
// while "a.b.scn" has no dash and loses only its last ending. A name with neither is kept whole.
TEST(LevelNameOf, CutsAtLastDashOrElseLastDot) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"/x/Level12-130.scn", "level12"},
        {"/x/LEVEL12.SCN", "level12"},
        {"/x/a.b.scn", "a.b"},
        {"/x/my-level.scn", "my"},
        {"/my-levels/be.scn", "be"},
        {"C:\\my-levels\\BE.SCN", "be"},
        {"noending", "noending"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelNameOf(c.path), c.name) << c.path;
}

// A level directory in a temporary folder, the user interface and the context around it.
struct LocatorFixture : testing::Test {
    test::TempDir dir;
    ScriptedUserInterface ui;
    // Built over ui, so ui has to be declared before it. Answers queued on ui afterwards are the
    // ones LocateLevel takes through ctx.ui.
    AppContext ctx{ui};

    // The folder needs its trailing slash, because the file names are appended to it directly. The
    // content is sixteen filler bytes, so these tests rest on names, file types and modes, not on
    // readable level data.
    void MakeLevel(const std::string& folder, const std::vector<std::string>& files) {
        for (const std::string& file : files)
            dir.Write(folder + file, std::string(16, 'x'));
    }
    // The index counts the chooser too, so the first box after one chooser is 1. An index past the
    // end gives an empty string, which turns a box that never appeared into a failed comparison
    // instead of a read out of range.
    std::string Box(size_t index = 0) const {
        return index < ui.Questions().size()
                   ? ui.Questions()[index].title + "|" + ui.Questions()[index].text
                   : "";
    }
};

TEST_F(LocatorFixture, FindsAllFilesOfACompleteLevel) {
    MakeLevel("data/", {"be.scn", "be.grf", "be-130.pid", "be-130.swp"});
    ui.AnswerFile(dir.File("data/be.scn"));
    LevelFiles files;
    ASSERT_TRUE(LocateLevel(ctx.ui, ctx.settings, files, true));
    EXPECT_EQ(files.name, "be");
    EXPECT_EQ(files.scnPath, dir.File("data/be.scn"));
    EXPECT_EQ(files.grfPath, dir.File("data/be.grf"));
    EXPECT_EQ(files.pidPath, dir.File("data/be-130.pid"));
    EXPECT_EQ(files.swpPath, dir.File("data/be-130.swp"));
    // A level without an SPZ is still complete, even for writing; its path just stays empty.
    EXPECT_EQ(files.spzPath, "");
    EXPECT_EQ(ui.Questions().size(), 1u); // the file chooser only
    // A successful choice is remembered under the key from which the next chooser takes its
    // starting directory and file.
    EXPECT_EQ(ctx.settings.ReadSettingString("Paths", "LevelLoadPath", ""),
              dir.File("data/be.scn"));
}

TEST_F(LocatorFixture, UpperCaseFilesAreFoundThroughLowerCasedPaths) {
    MakeLevel("Data/", {"BE.SCN", "BE.GRF", "BE-130.PID", "BE-130.SWP"});
    ui.AnswerFile(dir.File("Data/BE.SCN"));
    LevelFiles files;
    ASSERT_TRUE(LocateLevel(ctx.ui, ctx.settings, files, true));
    // The level's names are kept lower-case as derived; its files on disk are found once, as
    // they are spelled there, for the save, its journal and the backups.
    EXPECT_EQ(files.name, "be");
    // Only the file name is lower-cased; the directory keeps the spelling that was chosen. On a
    // case-sensitive file system this path names no existing file, which is why the disk spelling
    // is kept separately in onDisk.
    EXPECT_EQ(files.swpPath, dir.File("Data/be-130.swp"));
    EXPECT_EQ(files.onDisk.directory, dir.File("Data/"));
    const std::pair<LevelFileRole, const char*> onDisk[] = {
        {LevelFileRole::Scene, "Data/BE.SCN"},
        {LevelFileRole::Geometry, "Data/BE.GRF"},
        {LevelFileRole::TextureDirectory, "Data/BE-130.PID"},
        {LevelFileRole::TexturePages, "Data/BE-130.SWP"},
        {LevelFileRole::Compressed, ""},
    };
    // An empty entry means the level has no such file, and is compared with an empty path rather
    // than with one inside the temporary directory.
    for (const auto& [role, path] : onDisk)
        EXPECT_EQ(files.DiskPath(role), *path ? dir.File(path) : "");
}

// Both directories hold a full level, so picking the wrong one would still succeed; only comparing
// the paths tells them apart. This needs a case-sensitive file system, as otherwise both calls
// fill the same folder.
TEST_F(LocatorFixture, TheDirectoryIsUsedAsSpelledWhereTwoDifferOnlyInCase) {
    MakeLevel("Data/", {"be.scn", "be.grf", "be-130.pid", "be-130.swp"});
    MakeLevel("data/", {"be.scn", "be.grf", "be-130.pid", "be-130.swp"});
    ui.AnswerFile(dir.File("Data/be.scn"));
    LevelFiles files;
    ASSERT_TRUE(LocateLevel(ctx.ui, ctx.settings, files, true));
    EXPECT_EQ(files.scnPath, dir.File("Data/be.scn"));
    EXPECT_EQ(files.grfPath, dir.File("Data/be.grf"));
    EXPECT_EQ(files.swpPath, dir.File("Data/be-130.swp"));
}

TEST_F(LocatorFixture, ALevelFileThatIsADirectoryIsNamedAsSuch) {
    MakeLevel("data/", {"be.scn", "be-130.pid", "be-130.swp"});
    // The name exists, so a plain existence check would accept it. The file type has to be looked
    // at as well, and the message differs from the one for a missing file.
    std::filesystem::create_directories(dir.File("data/be.grf"));
    ui.AnswerFile(dir.File("data/be.scn"));
    ui.AnswerBox(BoxAnswer::Ok);
    LevelFiles files;
    EXPECT_FALSE(LocateLevel(ctx.ui, ctx.settings, files, true));
    EXPECT_EQ(Box(1), "File Not Found|File \"" + dir.File("data/be.grf") +
                          "\"\nis a directory, not a file, cannot load level.");
}

TEST_F(LocatorFixture, ChooserStartsAtTheDefaultAndTheStoredPath) {
    // An empty answer stands for a cancelled chooser: the call returns false and no box follows.
    ui.AnswerFile("");
    LevelFiles files;
    EXPECT_FALSE(LocateLevel(ctx.ui, ctx.settings, files, true));
    ASSERT_EQ(ui.Questions().size(), 1u);
    EXPECT_EQ(ui.Questions()[0].title, "Select Level");
    // The recorded text joins starting directory, preselected file, filter name and pattern with
    // bars. With nothing stored the start is "/" and the file part is empty.
    EXPECT_EQ(ui.Questions()[0].text, "/||Kestrune Scene files (.scn)|*.scn");

    // The drive setting has "data/" appended to it, so "/mnt/e/" starts the chooser in
    // "/mnt/e/data/".
    ctx.settings.Store().Write("Game", "Data Drive", "/mnt/e/");
    ui.AnswerFile("");
    EXPECT_FALSE(LocateLevel(ctx.ui, ctx.settings, files, true));
    EXPECT_EQ(ui.Questions()[1].text, "/mnt/e/data/||Kestrune Scene files (.scn)|*.scn");

    // A remembered path takes precedence over the drive, which is still set here. It is split
    // after its last slash into the directory and the preselected file, both with their case kept.
    ctx.settings.WriteSettingString("Paths", "LevelLoadPath", "/games/K/Data/BE.SCN");
    ui.AnswerFile("");
    EXPECT_FALSE(LocateLevel(ctx.ui, ctx.settings, files, true));
    EXPECT_EQ(ui.Questions()[2].text, "/games/K/Data/|BE.SCN|Kestrune Scene files (.scn)|*.scn");
}

// Scene, geometry and texture directory are required even when only reading, hence the false
// passed for writing. Missing texture pages follow other rules and have their own test.
TEST_F(LocatorFixture, MissingFilesAreRefusedInOrder) {
    struct Case {
        std::vector<std::string> present;
        const char* missing;
    } cases[] = {
        {{"be.grf", "be-130.pid", "be-130.swp"}, "be.scn"},
        {{"be.scn", "be-130.pid", "be-130.swp"}, "be.grf"},
        {{"be.scn", "be.grf", "be-130.swp"}, "be-130.pid"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a folder of its own, since all share one temporary directory. In a common
        // folder the be.grf written by the first case would still be there when the second expects
        // it missing.
        std::string folder = "level" + std::to_string(n++) + "/";
        MakeLevel(folder, c.present);
        ScriptedUserInterface localUi;
        AppContext local(localUi);
        localUi.AnswerFile(dir.File(folder + "be.scn"));
        localUi.AnswerBox(BoxAnswer::Ok);
        LevelFiles files;
        EXPECT_FALSE(LocateLevel(local.ui, local.settings, files, false));
        ASSERT_EQ(localUi.Questions().size(), 2u);
        EXPECT_EQ(localUi.Questions()[1].title, "File Not Found");
        EXPECT_EQ(localUi.Questions()[1].text, "File \"" + dir.File(folder + c.missing) +
                                                   "\"\ndoes not exist, cannot load level.");
    }
}

TEST_F(LocatorFixture, ReadOnlySceneFileRefusesEveryAction) {
    MakeLevel("data/", {"be.scn", "be.grf", "be-130.pid", "be-130.swp"});
    chmod(dir.File("data/be.scn").c_str(), 0444);
    // A read-only scene is refused for reading too, with the same text about saving; read-only
    // texture pages are refused only for writing.
    for (bool forWriting : {true, false}) {
        ScriptedUserInterface localUi;
        AppContext local(localUi);
        localUi.AnswerFile(dir.File("data/be.scn"));
        localUi.AnswerBox(BoxAnswer::Ok);
        LevelFiles files;
        EXPECT_FALSE(LocateLevel(local.ui, local.settings, files, forWriting));
        ASSERT_EQ(localUi.Questions().size(), 2u);
        EXPECT_EQ(localUi.Questions()[1].title, "Read-Only File");
        EXPECT_EQ(localUi.Questions()[1].text,
                  "File \"" + dir.File("data/be.scn") + "\"\nis read-only, cannot save level.");
    }
}

// Without an SPZ the pages are looked for beside the scene; with one, only in the installed
// directory, so a copy beside the scene is passed over. Not finding them stops a call for writing,
// while a call for reading succeeds with an empty path.
TEST_F(LocatorFixture, TexturePagesAreLookedForByWhetherAnSpzExists) {
    struct Case {
        const char* name;
        std::vector<std::string> levelFiles;
        std::vector<std::string> installedFiles;
        bool forWriting;
        bool expectedResult;
        const char* expectedSwp; // relative to the temp dir, or "" for none
        // Each @ stands for the case's temporary directory; a null pointer means that no box may
        // appear.
        const char* expectedBoxText;
    } cases[] = {
        {"no pages, reading", {}, {}, false, true, "", nullptr},
        {"no pages, writing",
         {},
         {},
         true,
         false,
         "",
         "Load aborted, could not find the SWP or SPZ in\ndata dir: \"@data/\"."},
        {"spz with swp only beside it, writing",
         {"be-130.spz", "be-130.swp"},
         {},
         true,
         false,
         "",
         "Load aborted, could not find SWP in either \"@data/\"\nor \"@install/\"."},
        {"spz with swp only beside it, reading",
         {"be-130.spz", "be-130.swp"},
         {},
         false,
         true,
         "",
         nullptr},
        {"spz and installed swp",
         {"be-130.spz"},
         {"be-130.swp"},
         true,
         true,
         "install/be-130.swp",
         nullptr},
        {"installed swp without spz is not used",
         {"be-130.swp"},
         {"be-130.swp"},
         true,
         true,
         "data/be-130.swp",
         nullptr},
    };
    for (const Case& c : cases) {
        test::TempDir root;
        for (const char* base : {"be.scn", "be.grf", "be-130.pid"})
            root.Write(std::string("data/") + base, std::string(16, 'x'));
        for (const std::string& file : c.levelFiles)
            root.Write("data/" + file, std::string(16, 'x'));
        for (const std::string& file : c.installedFiles)
            root.Write("install/" + file, std::string(16, 'x'));
        ScriptedUserInterface localUi;
        AppContext local(localUi);
        // The trailing slash matters, because the file name is appended to this setting as it
        // stands.
        local.settings.Store().Write("Game", "Installed Directory", root.File("install/"));
        localUi.AnswerFile(root.File("data/be.scn"));
        // Queued for every case, though those without an expected box leave it untaken.
        localUi.AnswerBox(BoxAnswer::Ok);
        LevelFiles files;
        EXPECT_EQ(LocateLevel(local.ui, local.settings, files, c.forWriting), c.expectedResult)
            << c.name;
        EXPECT_EQ(files.swpPath, *c.expectedSwp ? root.File(c.expectedSwp) : "") << c.name;
        if (c.expectedBoxText != nullptr) {
            std::string text = c.expectedBoxText;
            // The search restarts at the beginning after each replacement, so the loop ends only
            // because the directory's path holds no @ itself.
            for (size_t at; (at = text.find('@')) != std::string::npos;)
                text.replace(at, 1, root.Path());
            ASSERT_EQ(localUi.Questions().size(), 2u) << c.name;
            EXPECT_EQ(localUi.Questions()[1].title, "File Not Found") << c.name;
            EXPECT_EQ(localUi.Questions()[1].text, text) << c.name;
        } else {
            EXPECT_EQ(localUi.Questions().size(), 1u) << c.name;
        }
    }
}

// The SPZ sends the search to the installed directory, where "install" and "be-130.swp" join to
// "installbe-130.swp". The pages inside install/ are therefore not found, and the call succeeds
// only because it is for reading.
TEST_F(LocatorFixture, InstalledDirectoryWithoutSeparatorIsRunTogether) {
    MakeLevel("data/", {"be.scn", "be.grf", "be-130.pid", "be-130.spz"});
    MakeLevel("install/", {"be-130.swp"});
    std::string installed = dir.File("install"); // no trailing separator
    ctx.settings.Store().Write("Game", "Installed Directory", installed);
    ui.AnswerFile(dir.File("data/be.scn"));
    LevelFiles files;
    EXPECT_TRUE(LocateLevel(ctx.ui, ctx.settings, files, false));
    EXPECT_EQ(files.swpPath, "");
    EXPECT_EQ(files.spzPath, dir.File("data/be-130.spz"));
}

// Nothing is written under Missing/, so the box about the missing file must follow the notice.
// That shows the notice comes before the files are checked, and the false argument shows it is not
// limited to writing.
TEST_F(LocatorFixture, PatchNoticeComesFirstForEveryAction) {
    ctx.settings.Store().Write("Game", "Patch Dir", "/games/kestrune/patch");
    ui.AnswerFile(dir.File("Missing/BE.scn"));
    ui.AnswerBox(BoxAnswer::Ok);
    ui.AnswerBox(BoxAnswer::Ok);
    LevelFiles files;
    EXPECT_FALSE(LocateLevel(ctx.ui, ctx.settings, files, false));
    ASSERT_EQ(ui.Questions().size(), 3u);
    EXPECT_EQ(ui.Questions()[1].title, "Notice about Kestrune Patched version");
    EXPECT_EQ(ui.Questions()[1].text,
              "To use Ardunel with the patched version of Kestrune: After saving a level you\n"
              "must manually copy the level's GRF and SCN files from \"" +
                  dir.File("Missing/") +
                  "\" to\nthe Kestrune\\patch directory \"/games/kestrune/patch\".");
    EXPECT_EQ(ui.Questions()[2].title, "File Not Found");
}

TEST_F(LocatorFixture, ReadOnlyTexturePagesMatterOnlyForWriting) {
    MakeLevel("data/", {"be.scn", "be.grf", "be-130.pid", "be-130.swp"});
    chmod(dir.File("data/be-130.swp").c_str(), 0444);
    ui.AnswerFile(dir.File("data/be.scn"));
    LevelFiles files;
    EXPECT_TRUE(LocateLevel(ctx.ui, ctx.settings, files, false));
    // Each call takes one chooser answer, so the second needs its own. The questions add up over
    // both calls, and the last one is the box of the refused write.
    ui.AnswerFile(dir.File("data/be.scn"));
    ui.AnswerBox(BoxAnswer::Ok);
    EXPECT_FALSE(LocateLevel(ctx.ui, ctx.settings, files, true));
    EXPECT_EQ(ui.Questions().back().title, "Read-Only File");
}

} // namespace
} // namespace ardunel
