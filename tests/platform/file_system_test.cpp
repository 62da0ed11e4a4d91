/*
 * Checks the file layer on real files in temporary directories: lookups that ignore case, atomic
 * replacement, write times, permission checks, the refusal of inputs that are not regular files,
 * and whether two paths mean one file. Many expected paths are spelt as on disk, because a lookup
 * returns the real spelling. The tests tell names apart by case alone, so they need a file system
 * that does so too. The group test needs the super-user and otherwise skips itself.
 */
#include "platform/file_system.h"
#include "platform/text_file.h"
#include "support/finishes_within.h"
#include "support/forked_child.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ardunel {
namespace {

TEST(ResolvePath, FindsEntriesIgnoringCaseComponentByComponent) {
    test::TempDir dir;
    dir.Write("Data/Levels/BE-130.PID", "x");
    EXPECT_EQ(ResolvePath(dir.File("data/levels/be-130.pid")), dir.File("Data/Levels/BE-130.PID"));
    // A backslash separates directories as a slash does, although POSIX itself treats it as an
    // ordinary character in a name.
    EXPECT_EQ(ResolvePath(dir.File("data\\LEVELS\\be-130.pid")),
              dir.File("Data/Levels/BE-130.PID"));
    // A name that matches nothing is kept as written.
    EXPECT_EQ(ResolvePath(dir.File("data/levels/new.grf")), dir.File("Data/Levels/new.grf"));
}

TEST(ResolvePath, ExactMatchWinsOverOtherCase) {
    test::TempDir dir;
    dir.Write("a/File.txt", "1");
    dir.Write("a/file.txt", "2");
    // Both spellings are asked for, so a lookup that took whichever entry the directory lists
    // first would fail one of the two.
    EXPECT_EQ(ResolvePath(dir.File("a/file.txt")), dir.File("a/file.txt"));
    EXPECT_EQ(ResolvePath(dir.File("a/File.txt")), dir.File("a/File.txt"));
}

TEST(OpenFile, LooksUpTheNameIgnoringCaseUnlessOpenedAsNamed) {
    test::TempDir dir;
    std::string existing = dir.Write("Data/Level.LOG", "old");
    FileHandle found = OpenFile(dir.File("data/level.log"), "r");
    ASSERT_NE(found, nullptr);
    char first = 0;
    EXPECT_EQ(std::fread(&first, 1, 1, found.get()), 1u);
    EXPECT_EQ(first, 'o');

    // A file opened as named is that file, not another one differing in case.
    EXPECT_EQ(OpenFileAsNamed(dir.File("Data/level.log"), "r"), nullptr);
    // Creates a second file beside Level.LOG. Had the name been looked up ignoring case, this
    // would have emptied the existing one.
    EXPECT_NE(OpenFileAsNamed(dir.File("Data/level.log"), "w"), nullptr);
    EXPECT_EQ(test::ReadFileText(existing), "old");
    EXPECT_EQ(test::ReadFileText(dir.File("Data/level.log")), "");
}

TEST(ListFilesWithEnding, MatchesEndingsWithoutCaseAndSkipsDirectories) {
    test::TempDir dir;
    // Written before a.3ds but expected after it, so the result is in name order whatever order
    // the directory gives; the names keep their own case.
    dir.Write("m/b.3DS", "x");
    dir.Write("m/a.3ds", "x");
    dir.Write("m/c.3ds.txt", "x");
    // Makes d.3ds a directory whose name matches the ending.
    dir.Write("m/d.3ds/inner", "x");
    EXPECT_EQ(ListFilesWithEnding(dir.File("m"), ".3ds"),
              (std::vector<std::string>{"a.3ds", "b.3DS"}));
    EXPECT_TRUE(ListFilesWithEnding(dir.File("none"), ".3ds").empty());
}

TEST(WriteFileAtomically, ReplacesTheFileAndKeepsItsPermissions) {
    test::TempDir dir;
    std::string path = dir.Write("level.grf", "old content");
    // A mode that a newly created file does not usually get, so finding it afterwards means it was
    // carried over from the old file.
    chmod(path.c_str(), 0640);
    const std::string text = "new";
    ASSERT_TRUE(WriteFileAtomically(
        path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
    EXPECT_EQ(test::ReadFileText(path), "new");
    struct stat info {};
    stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // A temporary file left beside the level would make this 2.
    EXPECT_EQ(ListFilesWithEnding(dir.Path(), "").size(), 1u); // no temporary file left
}

TEST(WriteFileAtomically, FailureLeavesTheOldFileAndNoTemporaryFile) {
    test::TempDir dir;
    // Writing `inner` turns level.grf into a directory, which a file cannot replace by a rename.
    std::string blocker = dir.Write("level.grf/inner", "a directory stands where the file goes");
    const uint8_t byte = 1;
    EXPECT_FALSE(WriteFileAtomically(dir.File("level.grf"), std::span(&byte, 1)));
    EXPECT_EQ(test::ReadFileText(blocker), "a directory stands where the file goes");
    // The directory itself is not counted, so anything found here would be a leftover.
    EXPECT_EQ(ListFilesWithEnding(dir.Path(), "").size(), 0u);
    // Here the directory is missing, so not even a temporary file can be made beside the target.
    EXPECT_FALSE(WriteFileAtomically(dir.File("missing-dir/level.grf"), std::span(&byte, 1)));
}

TEST(LastWriteTime, SetAndGetRoundTrip) {
    test::TempDir dir;
    std::string path = dir.Write("x.swp", "x");
    // Nanoseconds since the epoch. The last digits would be lost if the time were kept in
    // microseconds or seconds, and the 64-bit first factor keeps the product of about 1.7e18 from
    // overflowing an int.
    const int64_t time = int64_t{1700000000} * 1000000000 + 123456789;
    ASSERT_TRUE(SetLastWriteTime(path, time));
    EXPECT_EQ(GetLastWriteTime(path), time);
    // A missing file gives no time at all, which differs from a time of 0.
    EXPECT_FALSE(GetLastWriteTime(dir.File("none")));
}

TEST(CanOpen, WritingModesHonourReadOnlyMarks) {
    test::TempDir dir;
    std::string path = dir.Write("x.pid", "x");
    EXPECT_TRUE(CanOpen(path, "r+"));
    chmod(path.c_str(), 0444);
    EXPECT_TRUE(CanOpen(path, "r"));
    // No one has a write bit in 0444, so this is refused even when the tests run as the
    // super-user, whom the system itself would let write.
    EXPECT_FALSE(CanOpen(path, "r+"));
    EXPECT_FALSE(CanOpen(dir.File("none"), "r"));
}

// An ordinary user may write a file through any of its groups, the supplementary ones too; the
// super-user may write any file that has a write permission at all.
TEST(CanOpen, WritingFollowsEveryGroupOfTheProcess) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the super-user to give files to a group";
    constexpr gid_t kShared = 4322;
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool writableByMember; // by an ordinary user whose supplementary group is kShared
        bool writableByRoot;
    };
    // The ordinary user may write the first file through the group and the fourth as its owner.
    // The second lacks the group's write bit, the third belongs to a group the user is not in, and
    // the last has no write bit for anyone, which stops the super-user as well.
    const Case cases[] = {
        {"group-writable", 0, kShared, 0664, true, true},
        {"group-readable", 0, kShared, 0644, false, true},
        {"another group's", 0, kShared + 1, 0664, false, true},
        {"the user's own", test::kNobody, 0, 0600, true, true},
        {"read-only for all", test::kNobody, kShared, 0444, false, false},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        std::string path = dir.Write(c.name, "x");
        ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
        // Set explicitly because the mode of a new file depends on the umask.
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(CanOpen(path, "r+"), c.writableByRoot) << c.name;
    }
    // The change of user happens in a child so that the test process keeps its rights for the
    // tests that follow. The child gathers the names of the files it judged wrongly, and any name
    // makes it exit with 1.
    test::ChildReport child = test::RunInChild([&](std::string& message) {
        if (!test::BecomeUser(test::kNobody, test::kNoGroup, {kShared}))
            return test::kChildCannotRun;
        for (const Case& c : cases)
            if (CanOpen(dir.File(c.name), "r+") != c.writableByMember)
                message += std::string(c.name) + " ";
        return message.empty() ? 0 : 1;
    });
    if (child.ExitedWith(test::kChildCannotRun))
        GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_TRUE(child.ExitedWith(0)) << "wrongly judged: " << child.message;
}

TEST(ReadWholeFile, ReadsBytesAndRefusesOversizedFiles) {
    test::TempDir dir;
    // The zero byte and 0xFF show that the content is not handled as text.
    std::string path = dir.Write("a.bin", std::vector<uint8_t>{0, 1, 2, 0xFF});
    EXPECT_EQ(ReadWholeFile(path), (std::vector<uint8_t>{0, 1, 2, 0xFF}));
    // The file has 4 bytes; with a limit of 3 it is refused as a whole, not cut short.
    EXPECT_FALSE(ReadWholeFile(path, 3));
    EXPECT_FALSE(ReadWholeFile(dir.File("none")));
    EXPECT_FALSE(ReadWholeFile(dir.Path()));
}

// A socket file bound at `path`; the descriptor stays open for the test.
int BindSocket(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array, and >= leaves room for the closing zero. The copy below
    // adds none, but the address starts out zeroed.
    if (fd < 0 || path.size() >= sizeof address.sun_path)
        return -1;
    path.copy(address.sun_path, path.size());
    return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? fd : -1;
}

// Every way the program opens an input refuses what is not a regular file, at once: opening a
// FIFO without a writer would otherwise wait forever.
TEST(OpenFile, InputsOtherThanRegularFilesAreRefusedAtOnce) {
    test::TempDir dir;
    ASSERT_EQ(mkfifo(dir.File("pipe.3ds").c_str(), 0600), 0);
    // The link has to be judged by what it leads to, not as a link.
    std::filesystem::create_symlink(dir.File("pipe.3ds"), dir.File("link-to-pipe.3ds"));
    std::filesystem::create_directory(dir.File("folder.bmp"));
    int socketFd = BindSocket(dir.File("sock.txt"));
    ASSERT_GE(socketFd, 0);
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {dir.File("pipe.3ds"), "is a FIFO, not a file"},
        {dir.File("PIPE.3DS"), "is a FIFO, not a file"}, // found ignoring case
        {dir.File("link-to-pipe.3ds"), "is a FIFO, not a file"},
        {dir.File("folder.bmp"), "is a directory, not a file"},
        {"/dev/null", "is a character device, not a file"},
        {dir.File("sock.txt"), "is a socket, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The deadline turns an open that waits for a writer into a failed check instead of a test
        // run that hangs. Every way of opening must refuse for the check to pass.
        EXPECT_TRUE(test::FinishesWithin(10, [&] {
            return OpenFile(c.path, "rb") == nullptr && OpenFile(c.path, "r+b") == nullptr &&
                   OpenFile(c.path, "rbe") == nullptr && !CanOpen(c.path, "r") &&
                   !ReadWholeFile(c.path) && !ReadTextFile(c.path);
        }));
        EXPECT_EQ(NotAFileReason(c.path), c.reason);
    }
    close(socketFd);
    // Modes that make a file are the C library's: a log may go to a device.
    EXPECT_NE(OpenFileAsNamed("/dev/null", "w"), nullptr);
}

TEST(OpenFile, RegularFilesAndLinksToThemOpenAsBefore) {
    test::TempDir dir;
    std::string path = dir.Write("model.tpm", "abc");
    std::filesystem::create_symlink(path, dir.File("link.tpm"));
    for (const std::string& name : {path, dir.File("link.tpm")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(NotAFileReason(name), "");
        EXPECT_EQ(ReadTextFile(name), "abc");
        // The "e" asks for close-on-exec, so that programs started later do not inherit the
        // descriptor.
        FileHandle closedOnExec = OpenFile(name, "rbe");
        ASSERT_NE(closedOnExec, nullptr);
        EXPECT_NE(fcntl(fileno(closedOnExec.get()), F_GETFD) & FD_CLOEXEC, 0);
        // Reads wait for data again: the descriptor is no longer non-blocking.
        EXPECT_EQ(fcntl(fileno(closedOnExec.get()), F_GETFL) & O_NONBLOCK, 0);
    }
    FileHandle update = OpenFile(path, "r+b");
    ASSERT_NE(update, nullptr);
    // "r+b" keeps the content: moving to offset 1 and writing X turns "abc" into "aXc".
    ASSERT_EQ(std::fseek(update.get(), 1, SEEK_SET), 0);
    ASSERT_EQ(std::fputc('X', update.get()), 'X');
    // Closing by hand shows whether the buffered byte was really written; release() keeps the
    // handle from closing the file a second time.
    ASSERT_EQ(std::fclose(update.release()), 0);
    EXPECT_EQ(test::ReadFileText(path), "aXc");
    // A missing file is not reported as being of the wrong kind, so callers have to tell that case
    // apart themselves.
    EXPECT_EQ(NotAFileReason(dir.File("missing.tpm")), "");
}

TEST(SameFile, ExistingFilesByIdentityMissingOnesByPath) {
    test::TempDir dir;
    std::string level = dir.Write("lv/Level.grf", "g");
    std::string other = dir.Write("lv/other.grf", "o");
    std::filesystem::create_symlink(level, dir.File("link.grf"));
    // A hard link is a full name of its own for the same file, so no comparison of paths could
    // find the two equal; their identity on disk does.
    std::filesystem::create_hard_link(level, dir.File("hard.grf"));
    struct Case {
        std::string a;
        std::string b;
        bool same;
    };
    // Existing files match through links, dots, backslashes and other case. For missing files only
    // the path is left: "lv/sub/../missing.grf" equals "lv/missing.grf" although no "sub" exists,
    // so the dots have to be resolved in the text and not by walking the directories.
    const Case cases[] = {
        {level, level, true},
        {level, dir.File("link.grf"), true},
        {level, dir.File("hard.grf"), true},
        {level, dir.File("lv/../lv/./level.GRF"), true},
        {level, dir.File("lv\\Level.grf"), true},
        {level, other, false},
        {level, dir.File("lv/missing.grf"), false},
        {dir.File("lv/missing.grf"), dir.File("lv/sub/../missing.grf"), true},
        {dir.File("lv/missing.grf"), dir.File("lv/missing2.grf"), false},
        {level, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " | " << c.b;
}

} // namespace
} // namespace ardunel
