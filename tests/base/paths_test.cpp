/*
 * Checks the helpers that split, join and compare paths as plain text, without touching the file
 * system. Both slash and backslash count as separators, whatever the platform.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

TEST(DirectoryOf, KeepsTheSeparatorAndLowerCasesAsciiOnly) {
    EXPECT_EQ(DirectoryOf("C:\\Data\\Tex\\Wall.BMP"), "c:\\data\\tex\\");
    EXPECT_EQ(DirectoryOf("/Games/K/Data/BE.SCN"), "/games/k/data/");
    // Without a separator the whole text comes back, not an empty directory. WithDirectory avoids
    // this by putting "./" in front first.
    EXPECT_EQ(DirectoryOf("NoSeparator.TXT"), "noseparator.txt");
    // The bytes C3 84 are one UTF-8 letter and stay as they are; only D and T change.
    EXPECT_EQ(DirectoryOf("/D\xC3\x84T/x"), "/d\xC3\x84t/");
}

TEST(WithDirectory, GivesABareFileNameTheCurrentDirectory) {
    EXPECT_EQ(WithDirectory("box.tpm"), "./box.tpm");
    EXPECT_EQ(DirectoryOf(WithDirectory("Level.SCN")), "./");
    EXPECT_EQ(WithDirectory("models\\box.tpm"), "models\\box.tpm");
    EXPECT_EQ(WithDirectory("/a/b.scn"), "/a/b.scn");
    // Empty input stays empty and does not turn into "./".
    EXPECT_EQ(WithDirectory(""), "");
}

TEST(MakePath, AddsSeparatorAndDotOnlyWhereMissing) {
    struct Case {
        const char* directory;
        const char* name;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"/data", "x", "grf", "/data/x.grf"},
        {"/data/", "x", ".grf", "/data/x.grf"},
        {"C:\\data\\", "x", "grf", "C:\\data\\x.grf"},
        {"C:\\data/", "", "", "C:\\data/"},
        {"", "x", "", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakePath(c.directory, c.name, c.extension), c.expected);
}

TEST(ReplaceExtension, CutsAtTheLastDotAnywhere) {
    // Separators are not considered: the last dot belongs to the directory, so "b\c" is cut off
    // too.
    EXPECT_EQ(ReplaceExtension("a.b\\c", ".txt"), "a.txt");
    EXPECT_EQ(ReplaceExtension("/m/model.3ds", ".values.txt"), "/m/model.values.txt");
    EXPECT_EQ(ReplaceExtension("/m/model", ".names.txt"), "/m/model.names.txt");
}

TEST(EndsWithIgnoringCase, ComparesEndingsOnly) {
    EXPECT_TRUE(EndsWithIgnoringCase("Model.3DS", ".3ds"));
    // The text is one character shorter than the ending.
    EXPECT_FALSE(EndsWithIgnoringCase("3ds", ".3ds"));
}

} // namespace
} // namespace ardunel
