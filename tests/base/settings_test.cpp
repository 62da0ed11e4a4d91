/*
 * Checks how typed settings are stored as text and read back. A value is written through the typed
 * methods or as a raw string, then read with a default, so the cases fix which texts count as
 * numbers and which fall back. The later cases pass an IniSettingsStore to Settings, which takes
 * ownership of it, and open a second store on the same path to see what reached the disk.
 */
#include "base/settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

TEST(Settings, FloatsAreWrittenWithPercentGAndReadWithPercentF) {
    Settings settings;
    settings.WriteSettingFloat("Import3ds", "Scale", 0.5f);
    EXPECT_EQ(settings.Store().Read("Import3ds", "Scale"), "0.5");
    EXPECT_FLOAT_EQ(settings.ReadSettingFloat("Import3ds", "Scale", 1.0f), 0.5f);
    // 0.1f is really about 0.100000001, but %g keeps six significant digits, so the stored text is
    // the short "0.1".
    settings.WriteSettingFloat("Import3ds", "XOffset", 0.1f);
    EXPECT_EQ(settings.Store().Read("Import3ds", "XOffset"), "0.1");
}

TEST(Settings, UnreadableValuesGiveTheDefault) {
    // The float default is 7 and the bool default is true, so a fallback shows. "12abc" gives 12
    // because the leading number counts. "abc" and "" give the float default, but false for the
    // bool: a key that exists without a number is not treated like a missing key.
    struct Case {
        const char* stored;
        float expectedFloat;
        bool expectedBool;
    } cases[] = {
        {"abc", 7.0f, false}, {"12abc", 12.0f, true}, {"7", 7.0f, true},
        {"0", 0.0f, false},   {"  -3", -3.0f, true},  {"", 7.0f, false},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.WriteSettingString("S", "K", c.stored);
        EXPECT_FLOAT_EQ(settings.ReadSettingFloat("S", "K", 7.0f), c.expectedFloat) << c.stored;
        EXPECT_EQ(settings.ReadSettingBool("S", "K", true), c.expectedBool) << c.stored;
    }
    Settings empty;
    EXPECT_FLOAT_EQ(empty.ReadSettingFloat("S", "Missing", 7.0f), 7.0f);
    EXPECT_TRUE(empty.ReadSettingBool("S", "Missing", true));
    EXPECT_EQ(empty.ReadSettingString("S", "Missing", "\\"), "\\");
}

// A stored value that is not a finite decimal number would be repeated by every later import.
TEST(Settings, NonFiniteOrHexadecimalFloatsGiveTheDefault) {
    // "-1e39" fits a double but not a float, whose largest magnitude is about 3.4e38, so the range
    // has to be judged as a float. "0x10" is here because the C number parsers would accept it as
    // 16.
    for (const char* stored :
         {"nan", "-nan", "inf", "-inf", "infinity", "1e999", "-1e39", "0x10", " -0X1p3", ""}) {
        Settings settings;
        settings.WriteSettingString("S", "K", stored);
        EXPECT_FLOAT_EQ(settings.ReadSettingFloat("S", "K", 7.0f), 7.0f) << stored;
    }
}

TEST(Settings, LongStringsAreCutTo259Characters) {
    Settings settings;
    settings.WriteSettingString("Paths", "LevelLoadPath", std::string(400, 'x'));
    EXPECT_EQ(settings.ReadSettingString("Paths", "LevelLoadPath", "").size(), 259u);
}

TEST(Settings, WindowPositionsRoundTripAndDamagedOnesAreMissing) {
    Settings settings;
    // A negative left is a valid position, as on a monitor to the left of the main one.
    settings.WriteWindowPosition("MainWindow", {-1200, 35});
    auto position = settings.ReadWindowPosition("MainWindow");
    ASSERT_TRUE(position);
    EXPECT_EQ(position->left, -1200);
    EXPECT_EQ(position->top, 35);

    // Three well-formed numbers are not enough: "1,2,3" and "-1200,35,0" are refused too, so a
    // position is not accepted on its shape alone.
    for (const char* damaged : {"", "1,2", "1,2,3", "-1200,35,0", "x", "1,2,3,4", "99999999999,1,1",
                                "-1200,36,1095779369"}) {
        settings.WriteSettingString("WindowPosition", "StartupWindow", damaged);
        EXPECT_FALSE(settings.ReadWindowPosition("StartupWindow")) << damaged;
    }
}

TEST(IniSettingsStore, SurvivesAFileWithGarbageAndKeepsOtherKeys) {
    test::TempDir dir;
    std::string path = dir.Write("Ardunel.ini", std::string("\x01\x02garbage\n[Paths\nkey\n"
                                                            "[Import3ds]\nScale=abc\n=x\n"
                                                            "ReplaceMeshes=5\n") +
                                                    std::string(5000, 'z') + "\n");
    Settings settings(std::make_unique<IniSettingsStore>(path));
    EXPECT_FLOAT_EQ(settings.ReadSettingFloat("Import3ds", "Scale", 1.0f), 1.0f);
    EXPECT_TRUE(settings.ReadSettingBool("Import3ds", "ReplaceMeshes", false));
    EXPECT_FALSE(settings.ReadWindowPosition("MainWindow"));

    // The first Settings is still alive when the second one opens the file, so a write must reach
    // the disk at once and not when the store is destroyed.
    settings.WriteSettingString("Paths", "3dsImportPath", "/models/a.3ds");
    settings.WriteSettingFloat("Import3ds", "XOffset", 2.5f);
    Settings reread(std::make_unique<IniSettingsStore>(path));
    EXPECT_EQ(reread.ReadSettingString("Paths", "3dsImportPath", ""), "/models/a.3ds");
    EXPECT_FLOAT_EQ(reread.ReadSettingFloat("Import3ds", "XOffset", 0), 2.5f);
    EXPECT_TRUE(reread.ReadSettingBool("Import3ds", "ReplaceMeshes", false));
}

TEST(IniSettingsStore, MissingFileGivesDefaultsAndIsCreatedOnWrite) {
    test::TempDir dir;
    Settings settings(std::make_unique<IniSettingsStore>(dir.File("Ardunel.ini")));
    EXPECT_EQ(settings.ReadSettingString("Paths", "BmpImportPath", "\\"), "\\");
    settings.WriteSettingBool("Import3ds", "ReplaceInstances", true);
    EXPECT_NE(test::ReadFileText(dir.File("Ardunel.ini")).find("ReplaceInstances"),
              std::string::npos);
}

TEST(Settings, GameSettingsComeFromSectionGame) {
    Settings settings;
    settings.Store().Write("Game", "Installed Directory", "/games/kestrune/");
    EXPECT_EQ(settings.ReadGameSetting("Installed Directory"), "/games/kestrune/");
    EXPECT_EQ(settings.ReadGameSetting("Patch Dir"), "");
}

} // namespace
} // namespace ardunel
