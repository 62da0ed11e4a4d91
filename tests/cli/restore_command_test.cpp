/*
 * Drives import, restore and the text console as a user would, then inspects the level's files and
 * its backup directories on disk. Each test starts from a small level built by the fixture; an
 * import changes it and leaves a backup of the earlier state, which the test then lists, damages,
 * refuses or puts back. Backups are told apart by their sorted names, so index 0 is the oldest and
 * the next index a later save. Success is judged by comparing whole files byte for byte as well as
 * by messages and exit codes.
 */
#include "cli_runner.h"
#include "formats/container/container.h"
#include "support/text_model.h"
#include "support/texture_level.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sys/stat.h>

namespace ardunel {
namespace {

namespace fs = std::filesystem;

// Serves as both the used texture space and the size of the pages file, so the directory and the
// pages of the starting level agree: 0x20000 is 131072 bytes.
constexpr uint32_t kBlock = 0x20000;
// The files whose bytes decide whether a level is unchanged or restored. The fixture's level has
// no SPZ, so none is listed.
const char* const kLevelFiles[] = {"level.scn", "level.grf", "level-130.pid", "level-130.swp"};

using LevelBytes = std::map<std::string, std::vector<uint8_t>>;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Two paths with the same inode on one file system are two names of one file, which is how the
// tests tell a linked backup from a copied one. A failed stat gives 0, so compare only against the
// inode of a file known to exist.
uint64_t Inode(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The backup directories' names under `root`, sorted.
std::vector<std::string> BackupsIn(const std::string& root) {
    // A root that does not exist yields an empty list, so callers can count backups before the
    // first one is made. Directory iteration has no set order; sorting puts names such as
    // level-20260101T000000Z in order of time, because their fields run from year to second at
    // fixed widths.
    std::vector<std::string> names;
    if (fs::is_directory(root))
        for (const auto& entry : fs::directory_iterator(root))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A level without an SPZ holding the mesh "Floor", the model "textures/crate.grf" whose texture
// crate.bmp the level lacks (importing it rewrites the geometry, the texture directory and the
// pages) and the untextured model "textures/box.tpm".
class RestoreCommandTest : public ::testing::Test {
protected:
    // Builds a complete new level whenever it is called, which lets a test call it again between
    // cases. The models are written into the texture folder, so commands name them as
    // "textures/crate.grf" and "textures/box.tpm".
    void SetUp() override {
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(test::TexturedMesh("Floor", {}));
        test::TextureLevel::Options options;
        options.directory.primarySize = 0x400000;
        options.directory.primaryUsed = kBlock;
        options.swpSize = kBlock;
        options.withSpz = false;
        level = std::make_unique<test::TextureLevel>(std::move(meshes), options);
        level->WriteBitmap("crate.bmp", test::PatternBitmap(64, 64, 1));
        Scene model;
        model.meshes.push_back(test::TexturedMesh("Crate", {{"crate.bmp", "", ""}}));
        auto instance = std::make_unique<Instance>();
        instance->name = "Crate";
        // The instance only points at the mesh; the scene's mesh list owns it, so the mesh must be
        // in the scene before its address is taken.
        instance->mesh = model.meshes.back().get();
        model.instances.push_back(std::move(instance));
        ASSERT_TRUE(WriteGrf(model, level->TextureDir() + "crate.grf", Diagnostics()));
        level->Dir().Write("textures/box.tpm", test::TriangleTpm("Box", "4,5,6"));
    }

    // Commands run with the level's folder as their path argument, so they can name files relative
    // to it. The input text is for the console's prompts; other tests leave it empty and answer
    // with --yes or --no.
    test::CliResult Run(const std::string& arguments, const std::string& input = "") {
        return test::RunCli(level->Dir().Path(), arguments, input);
    }

    LevelBytes Bytes() const {
        LevelBytes bytes;
        for (const char* file : kLevelFiles)
            bytes[file] = test::ReadFileBytes(level->Dir().File(file));
        return bytes;
    }

    // Ends in a slash so that a backup's name can be appended directly.
    std::string Root() const { return level->Dir().File(".ardunel-backups/"); }

    std::unique_ptr<test::TextureLevel> level;
};

TEST_F(RestoreCommandTest, ABackupPutBackGivesEveryFileBack) {
    // Bytes and inodes are recorded before the import, since afterwards the level's names may
    // belong to new files.
    const LevelBytes original = Bytes();
    std::map<std::string, uint64_t> inodes;
    for (const char* file : kLevelFiles)
        inodes[file] = Inode(level->Dir().File(file));

    auto imported = Run("import level.scn textures/crate.grf --yes");
    // The import did save: this code reports a saved level that is incomplete, so a plain zero is
    // not expected here or after the other imports.
    ASSERT_EQ(imported.exitCode, test::kExitSavedIncompleteLevel) << imported.output;
    const LevelBytes changed = Bytes();
    for (const char* file : {"level.grf", "level-130.pid", "level-130.swp"})
        EXPECT_NE(changed.at(file), original.at(file)) << file;
    std::vector<std::string> backups = BackupsIn(Root());
    ASSERT_EQ(backups.size(), 1u);
    // The level was named relative to the current directory, and so is its backup.
    EXPECT_TRUE(Contains(imported.output, "The level as it was is kept in \"./.ardunel-backups/" +
                                              backups[0] + "\""))
        << imported.output;

    // The files a save replaces whole are kept by a second name; the pages, which it changes in
    // place, by a copy.
    const std::string backup = Root() + backups[0] + "/";
    // Replacing a file under its name leaves the old inode alone, so the backup's link still holds
    // the old contents without copying them.
    for (const char* file : {"level.scn", "level.grf", "level-130.pid"})
        EXPECT_EQ(Inode(backup + file), inodes[file]) << file;
    // The pages keep their inode because they are changed in place. A second name would change
    // along with them, so the backup needs its own inode and the original bytes.
    EXPECT_EQ(Inode(level->Dir().File("level-130.swp")), inodes["level-130.swp"]);
    EXPECT_NE(Inode(backup + "level-130.swp"), inodes["level-130.swp"]);
    EXPECT_EQ(test::ReadFileBytes(backup + "level-130.swp"), original.at("level-130.swp"));

    auto list = Run("restore level.scn --list");
    ASSERT_EQ(list.exitCode, 0) << list.output;
    std::smatch line;
    // The whole output must match, so exactly one backup may be listed. Group 1 is the name,
    // groups 2 to 7 its date and time digits, 8 and 9 the printed date and time, and 10 the files.
    // A name level-20260101T000000Z would have to be printed with 2026-01-01 and 00:00:00.
    ASSERT_TRUE(std::regex_match(list.out, line,
                                 std::regex("(level-(\\d{4})(\\d\\d)(\\d\\d)T(\\d\\d)(\\d\\d)("
                                            "\\d\\d)Z)  (\\S+) (\\S+) UTC  ([^\\n]*)\\n")))
        << list.output;
    EXPECT_EQ(line[1], backups[0]);
    EXPECT_EQ(line[8].str(), line[2].str() + "-" + line[3].str() + "-" + line[4].str());
    EXPECT_EQ(line[9].str(), line[5].str() + ":" + line[6].str() + ":" + line[7].str());
    // The files are listed in byte order: '-' sorts before '.', so both level-130 files precede
    // level.grf and level.scn.
    EXPECT_EQ(line[10].str(),
              "level-130.pid (" + std::to_string(original.at("level-130.pid").size()) +
                  " bytes), level-130.swp (" + std::to_string(kBlock) + " bytes), level.grf (" +
                  std::to_string(original.at("level.grf").size()) + " bytes), level.scn (" +
                  std::to_string(original.at("level.scn").size()) + " bytes)");

    auto restored = Run("restore level.scn " + backups[0] + " --yes");
    ASSERT_EQ(restored.exitCode, 0) << restored.output;
    EXPECT_EQ(Bytes(), original);
    EXPECT_TRUE(Contains(restored.output, "Restored 4 file(s) of the level")) << restored.output;

    // The state before the restore was kept, and putting it back (by its path) undoes the
    // restore.
    backups = BackupsIn(Root());
    // The restore's own backup has the later time in its name and so sorts second; the one that
    // was restored stays at index 0.
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_TRUE(Contains(restored.output,
                         "The level as it was before the restore is kept in \"./.ardunel-backups/" +
                             backups[1] + "\""))
        << restored.output;
    list = Run("restore level.scn --list");
    EXPECT_LT(list.output.find(backups[0]), list.output.find(backups[1])) << list.output;
    // The single quotes are for the shell. A full path with a trailing slash must select the same
    // backup as its bare name would.
    auto undone = Run("restore level.scn '" + Root() + backups[1] + "/' --yes");
    ASSERT_EQ(undone.exitCode, 0) << undone.output;
    EXPECT_EQ(Bytes(), changed);
}

TEST_F(RestoreCommandTest, TheBackupFlagsDecideWhereTheBackupGoes) {
    test::TempDir elsewhere;
    struct Case {
        std::string flags;
        size_t beside;
        size_t inElsewhere;
    } cases[] = {
        {"--no-backup", 0, 0},
        {"", 1, 0},
        {"--backup-dir '" + elsewhere.Path() + "'", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Gives each case a level without earlier backups, so the counts do not add up from case
        // to case. The other directory is not renewed, which works because only the last case
        // writes to it.
        SetUp();
        auto result = Run("import level.scn textures/crate.grf --yes " + c.flags);
        ASSERT_EQ(result.exitCode, test::kExitSavedIncompleteLevel) << result.output;
        EXPECT_EQ(BackupsIn(Root()).size(), c.beside);
        EXPECT_EQ(BackupsIn(elsewhere.Path()).size(), c.inElsewhere);
        EXPECT_EQ(Contains(result.output, "The level as it was is kept in"),
                  c.beside + c.inElsewhere > 0)
            << result.output;
        // The list gets the same flags as the import and so looks where that import put its
        // backup. Only the --no-backup case finds none, and even that is no failure: the exit code
        // stays 0.
        auto list = Run("restore level.scn --list " + c.flags);
        EXPECT_EQ(list.exitCode, 0) << list.output;
        EXPECT_EQ(Contains(list.output, "has no backups in"), c.beside + c.inElsewhere == 0)
            << list.output;
    }
    // The backup kept elsewhere is found there, and only there.
    std::vector<std::string> kept = BackupsIn(elsewhere.Path());
    // The level is still that of the last case, whose only backup lies elsewhere. Its name alone
    // therefore fails with 1, and succeeds once the directory is given.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(Run("restore level.scn " + kept[0] + " --yes").exitCode, 1);
    EXPECT_EQ(Run("restore level.scn " + kept[0] + " --yes --backup-dir '" + elsewhere.Path() + "'")
                  .exitCode,
              0);
}

// A backup whose files do not read as a level's is marked in the list and never put back: the
// level would no longer load.
TEST_F(RestoreCommandTest, ADamagedBackupIsMarkedAndRefused) {
    // The second import's backup holds the crate's texture in its directory and pages.
    ASSERT_EQ(Run("import level.scn textures/crate.grf --yes").exitCode,
              test::kExitSavedIncompleteLevel);
    ASSERT_EQ(Run("import level.scn textures/box.tpm --yes").exitCode,
              test::kExitSavedIncompleteLevel);
    // Index 1 is the backup made by the second import, holding the level as the first import left
    // it.
    const std::string name = BackupsIn(Root()).at(1);
    const std::string backup = Root() + name + "/";
    struct Case {
        const char* what;
        const char* file;
        const char* damage;
    } cases[] = {
        {"a geometry file cut short", "level.grf", "level.grf\" is damaged: "},
        {"texture pages shorter than the directory needs", "level-130.swp",
         "level-130.swp\" is damaged: it is "},
        {"a texture directory cut short", "level-130.pid",
         "level-130.pid\" is damaged: it is not a texture directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = backup + c.file;
        // The full contents are kept so that the end of the loop can put them back; each case then
        // meets one damaged file and not those of earlier cases.
        const std::vector<uint8_t> kept = test::ReadFileBytes(file);
        fs::resize_file(file, kept.size() / 2);
        // Taken after the cut, because a backup file may be a second name of the level's own file,
        // and shortening it then shortens the level's file too. The restore must leave this state
        // as it is.
        const LevelBytes before = Bytes();

        auto list = Run("restore level.scn --list");
        auto restored = Run("restore level.scn " + name + " --yes");

        // Damage does not make listing fail: the backup still appears under its name, with the
        // affected file marked.
        EXPECT_EQ(list.exitCode, 0) << list.output;
        EXPECT_TRUE(Contains(list.output, name + "  ")) << list.output;
        EXPECT_TRUE(Contains(list.output, "DAMAGED: " + std::string(c.file) + ": ")) << list.output;
        EXPECT_EQ(restored.exitCode, 1) << restored.output;
        EXPECT_TRUE(Contains(restored.output, "ERROR: The backup's file \"")) << restored.output;
        EXPECT_TRUE(Contains(restored.output, c.damage)) << restored.output;
        EXPECT_TRUE(Contains(restored.output, "nothing was restored")) << restored.output;
        EXPECT_EQ(Bytes(), before);
        level->Dir().Write(".ardunel-backups/" + name + "/" + c.file, kept);
    }
}

// Nothing is written, and nothing is backed up, unless the restore was confirmed and the
// backup is one of the level's.
TEST_F(RestoreCommandTest, ARestoreNotConfirmedOrOfNoBackupChangesNothing) {
    ASSERT_EQ(Run("import level.scn textures/crate.grf --yes").exitCode,
              test::kExitSavedIncompleteLevel);
    const std::string name = BackupsIn(Root()).at(0);
    // A well-formed backup name that belongs to a level called "other". It must be refused for
    // this level, and it accounts for one of the two directories counted after each case.
    level->Dir().Write(".ardunel-backups/other-20260101T000000Z/level.grf", "other level");
    struct Case {
        std::string arguments;
        int exitCode;
        const char* output;
    } cases[] = {
        {name + " --no", 4, "Restore canceled."},
        {name, 4, "needs an answer: use --yes or --no"},
        {"nope --yes", 1, "\"nope\" is no backup of the level"},
        {"level-20990101T000000Z --yes", 1, "is no backup of the level"},
        {"other-20260101T000000Z --yes", 1, "is no backup of the level"},
        {"textures --yes", 1, "is no backup of the level"},
        {"--yes", 2, "give either --list or the BACKUP"},
        {"--list " + name, 2, "excludes"},
    };
    // Exit code 4 stands for a question declined or left unanswered, 1 for a name that is no
    // backup of this level, and 2 for arguments that do not fit together. "textures" is a real
    // folder beside the level but not among its backups.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        test::FileSnapshot before = level->Snapshot();
        auto result = Run("restore level.scn " + c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE(Contains(result.output, c.output)) << result.output;
        EXPECT_EQ(level->Snapshot(), before);
        EXPECT_EQ(BackupsIn(Root()).size(), 2u); // the level's one and the other level's
    }
}

// A save whose journal was damaged cannot be finished, and stops every other save; a restore
// is the way out, and removes what that save left.
TEST_F(RestoreCommandTest, ABackupIsPutBackOverASaveThatCannotBeFinished) {
    const LevelBytes original = Bytes();
    ASSERT_EQ(Run("import level.scn textures/crate.grf --yes").exitCode,
              test::kExitSavedIncompleteLevel);
    const std::string name = BackupsIn(Root()).at(0);
    // These two files imitate a save that broke off: a journal that cannot be read and a new
    // geometry file not yet moved into place.
    const std::string journal = level->Dir().Write(".level.ardunel-journal", "damaged");
    const std::string leftover = level->Dir().Write(".level.grf.ardunel-new", "half written");

    auto import = Run("import level.scn textures/box.tpm --yes");
    EXPECT_EQ(import.exitCode, 4) << import.output;
    // Declining must leave the journal, since the interrupted save is only cleared away by a
    // restore that goes ahead.
    auto declined = Run("restore level.scn " + name + " --no");
    EXPECT_EQ(declined.exitCode, 4) << declined.output;
    EXPECT_TRUE(fs::exists(journal));

    auto restored = Run("restore level.scn " + name + " --yes");
    ASSERT_EQ(restored.exitCode, 0) << restored.output;
    EXPECT_TRUE(Contains(restored.output, "WARNING: An interrupted save of this level could not "
                                          "be finished"))
        << restored.output;
    EXPECT_EQ(Bytes(), original);
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_FALSE(fs::exists(leftover));
    // An import that was refused above now succeeds, which shows that the restore removed what
    // blocked saving.
    EXPECT_EQ(Run("import level.scn textures/box.tpm --yes").exitCode,
              test::kExitSavedIncompleteLevel);
}

// The text console offers the restore too, with the backups where its settings file says and
// as many kept as it says.
TEST_F(RestoreCommandTest, TheConsoleRestoresWithTheBackupSettings) {
    test::TempDir kept;
    const std::string keptFlag = " --backup-dir '" + kept.Path() + "'";
    const LevelBytes original = Bytes();
    ASSERT_EQ(Run("import level.scn textures/crate.grf --yes" + keptFlag).exitCode,
              test::kExitSavedIncompleteLevel);
    ASSERT_EQ(Run("import level.scn textures/box.tpm --yes" + keptFlag).exitCode,
              test::kExitSavedIncompleteLevel);
    std::vector<std::string> backups = BackupsIn(kept.Path());
    ASSERT_EQ(backups.size(), 2u);
    // The settings file lies in the folder where the console is run. With no arguments the program
    // takes its answers from the input, one per line; the path to level.grf inside the oldest
    // backup selects that whole backup.
    level->Dir().Write("Ardunel.ini", "[Backups]\nDirectory=" + kept.Path() + "\nKept=1\n");

    // Warning OK, Restore Backup, the level, a file of the oldest backup, yes, close, exit.
    auto result = Run("", "o\n7\nlevel.scn\n" + kept.Path() + backups[0] + "/level.grf\ny\n\n6\n");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(Contains(result.output, "7. Restore Backup")) << result.output;
    EXPECT_TRUE(Contains(result.output, backups[1] + "  ")) << result.output;
    EXPECT_EQ(Bytes(), original);
    // Only the newest backup is kept: the level as it was before the restore.
    std::vector<std::string> after = BackupsIn(kept.Path());
    // Two backups existed and the restore added a third. Keeping one removes both older ones,
    // including the backup just put back, yet the level has its original bytes.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], backups[0]);
    EXPECT_NE(after[0], backups[1]);
    EXPECT_FALSE(fs::exists(Root()));
}

} // namespace
} // namespace ardunel
