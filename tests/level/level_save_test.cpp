// The save of one change into a level: what it refuses before writing anything, and how it
// writes through symbolic links, keeping who owns the files and their mode.
#include "level/level_backup.h"
#include "level/level_save.h"
#include "platform/file_system.h"
#include "save_scenarios.h"
#include "support/texture_level.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace ardunel {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A new geometry, scene and texture directory, and texture pages grown by 64 KiB with a write
// at their old end; the compressed pages get the new length and lend the pages their time.
LevelChange WholeLevelChange(const LevelFiles& level) {
    LevelChange change;
    auto replace = [&](const std::string& path, const std::string& text) {
        LevelFileChange file;
        file.path = path;
        file.bytes = Bytes(text);
        change.files.push_back(std::move(file));
    };
    replace(level.grfPath, "new geometry");
    replace(level.scnPath, "new scene");
    replace(level.pidPath, "new texture directory");
    LevelFileChange swp;
    swp.kind = LevelFileChange::Kind::Patch;
    swp.path = level.swpPath;
    swp.minimumSize = 0x50000;
    swp.patches = {{0x40000, std::vector<uint8_t>(0x1000, 0xAB)}, {0, {9, 9}}};
    change.files.push_back(std::move(swp));
    LevelFileChange spz;
    spz.kind = LevelFileChange::Kind::Patch;
    spz.path = level.spzPath;
    spz.patches = {{0, {0x00, 0x00, 0x05, 0x00}}};
    change.files.push_back(std::move(spz));
    change.timeFrom = level.spzPath;
    change.timeTo = level.swpPath;
    return change;
}

std::unique_ptr<test::TextureLevel> SmallLevel() {
    test::TextureLevel::Options options;
    options.swpSize = 0x40000;
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(test::TexturedMesh("a", {}));
    return std::make_unique<test::TextureLevel>(std::move(meshes), options);
}

// Refusals share one shape: a file or directory the save would need is not there or cannot be
// written. Nothing may be written then, not even a backup.
TEST(LevelSave, RefusesBeforeWritingAnything) {
    struct Case {
        const char* what;
        std::function<void(const LevelFiles&)> arrange;
        const char* problem;
    };
    const Case cases[] = {
        {"a file marked read-only",
         [](const LevelFiles& level) { chmod(level.pidPath.c_str(), 0444); }, "is read-only"},
        {"a directory where a file should be",
         [](const LevelFiles& level) {
             fs::remove(level.grfPath);
             fs::create_directory(level.grfPath);
         },
         "is not a regular file"},
        {"missing pages to change in place",
         [](const LevelFiles& level) { fs::remove(level.swpPath); }, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto level = SmallLevel();
        const LevelFiles files = level->Files();
        c.arrange(files);
        const test::FileSnapshot before = level->Snapshot();

        LevelSaveResult result = SaveLevelChange(files, WholeLevelChange(files), {});

        EXPECT_EQ(result.status, LevelSaveResult::Status::Refused);
        // The question before the save is asked only when the save can be made.
        EXPECT_EQ(WhyLevelCannotBeSaved(files, WholeLevelChange(files)), result.problem);
        EXPECT_NE(result.problem.find(c.problem), std::string::npos) << result.problem;
        EXPECT_EQ(level->Snapshot(), before);
        EXPECT_FALSE(fs::exists(BackupRoot(files, BackupPolicy{})));
        EXPECT_EQ(test::SaveLeftovers(level->Dir().Path()), std::vector<std::string>{});
    }
}

struct FileIdentity {
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

std::set<std::string> NamesIn(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// Geometry, texture directory and pages kept in another directory and linked into the level,
// one of them by a relative link: the save writes the files the links name, leaves the links,
// and keeps owner, group and mode of what it replaces.
TEST(LevelSave, WritesThroughSymbolicLinks) {
    auto level = SmallLevel();
    const LevelFiles files = level->Files();
    test::TempDir elsewhere;
    const std::string linked[] = {files.grfPath, files.pidPath, files.swpPath};
    std::map<std::string, std::string> targets;
    for (const std::string& path : linked) {
        std::string target = elsewhere.File(fs::path(path).filename().string());
        fs::rename(path, target);
        targets[path] = target;
    }
    fs::create_symlink(targets[files.grfPath], files.grfPath);
    fs::create_symlink(fs::relative(targets[files.pidPath], level->Dir().Path()), files.pidPath);
    fs::create_symlink(targets[files.swpPath], files.swpPath);
    // An owner and group of their own where this process may give them away.
    const bool root = geteuid() == 0;
    for (const auto& [link, target] : targets) {
        chmod(target.c_str(), 0640);
        if (root) {
            EXPECT_EQ(chown(target.c_str(), 4321, 4322), 0);
        }
    }
    std::map<std::string, FileIdentity> identities;
    for (const auto& [link, target] : targets)
        identities[target] = IdentityOf(target);
    const test::LevelBytes old = test::ReadLevelBytes(files);
    const std::set<std::string> levelNames = NamesIn(level->Dir().Path());

    LevelSaveResult result = SaveLevelChange(files, WholeLevelChange(files), {});

    ASSERT_TRUE(result.Saved()) << result.problem;
    for (const auto& [link, target] : targets) {
        SCOPED_TRACE(link);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::canonical(link).string(), target);
        EXPECT_EQ(IdentityOf(target), identities[target]);
    }
    EXPECT_EQ(test::ReadFileText(targets[files.grfPath]), "new geometry");
    EXPECT_EQ(test::ReadFileText(targets[files.pidPath]), "new texture directory");
    std::vector<uint8_t> swp = test::ReadFileBytes(targets[files.swpPath]);
    ASSERT_EQ(swp.size(), 0x50000u);
    EXPECT_EQ(swp[0x40000], 0xAB);
    EXPECT_EQ(GetLastWriteTime(targets[files.swpPath]), GetLastWriteTime(files.spzPath));
    // Beside the links only the backups are new; beside the targets nothing is.
    std::set<std::string> expectedNames = levelNames;
    expectedNames.insert(".ardunel-backups");
    EXPECT_EQ(NamesIn(level->Dir().Path()), expectedNames);
    EXPECT_EQ(NamesIn(elsewhere.Path()),
              (std::set<std::string>{"level.grf", "level-130.pid", "level-130.swp"}));
    // The backup holds the files as they were, under the level's own names.
    ASSERT_FALSE(result.backupDir.empty());
    for (const auto& [role, bytes] : old) {
        std::string name = role == "scn"   ? "level.scn"
                           : role == "grf" ? "level.grf"
                           : role == "pid" ? "level-130.pid"
                           : role == "swp" ? "level-130.swp"
                                           : "level-130.spz";
        EXPECT_EQ(test::ReadFileBytes(result.backupDir + "/" + name), bytes) << name;
    }
}

// A backup that a kill cut short is removed by the next save or recovery of its level, and only
// of its level: backups of levels whose names begin alike may share the directory.
TEST(LevelBackup, UnfinishedBackupsAreTheirLevelsOnly) {
    test::TempDir root;
    for (const char* name : {".a-20261216T040000Z.ardunel-new", ".a-20261216T040000Z-2.ardunel-new",
                             ".a-b-20261216T040000Z.ardunel-new", "a-20261216T030000Z"}) {
        fs::create_directory(root.File(name));
        root.Write(std::string(name) + "/a.grf", "x");
    }
    LevelFiles level;
    level.name = "a";
    level.scnPath = root.File("a.scn");
    ASSERT_TRUE(HasUnfinishedBackups(level, root.Path()));

    RemoveUnfinishedBackups(level, root.Path(), DurableFiles());

    EXPECT_FALSE(HasUnfinishedBackups(level, root.Path()));
    EXPECT_EQ(NamesIn(root.Path()),
              (std::set<std::string>{".a-b-20261216T040000Z.ardunel-new", "a-20261216T030000Z"}));
}

} // namespace
} // namespace ardunel
