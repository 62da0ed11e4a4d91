/*
 * Runs one table of paths through SplitPath, FileNameOf and ParentDirectory and checks that they
 * agree on where a path is cut: after the last slash or backslash, whichever comes later.
 */
#include "platform/path_parts.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

// Paths come with either separator, and with both: the game's own are Windows paths.
TEST(PathParts, SplitAfterTheLaterOfBothSeparators) {
    // The directory keeps its trailing separator and the parent drops it, except that "/b.scn"
    // keeps "/" as its parent. Without a separator the parent is ".".
    struct Case {
        const char* path;
        const char* directory;
        const char* file;
        const char* parent;
    } cases[] = {
        {"C:\\levels/a\\b.scn", "C:\\levels/a\\", "b.scn", "C:\\levels/a"},
        {"/home/x\\y/b.scn", "/home/x\\y/", "b.scn", "/home/x\\y"},
        {"textures\\sub/wall.bmp", "textures\\sub/", "wall.bmp", "textures\\sub"},
        {"b.scn", "", "b.scn", "."},
        {"/b.scn", "/", "b.scn", "/"},
        {"dir/", "dir/", "", "dir"},
        {"", "", "", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto [directory, file] = SplitPath(c.path);
        EXPECT_EQ(directory, c.directory);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(FileNameOf(c.path), c.file);
        EXPECT_EQ(ParentDirectory(c.path), c.parent);
    }
}

} // namespace
} // namespace ardunel
