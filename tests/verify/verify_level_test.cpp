/*
 * Writes a small level to a temporary directory, runs VerifyLevel on it and compares the text in
 * the scripted window with what the user should read. A test fills the fixture's level and pid in
 * memory, calls Save to put them on disk, may then damage or remove files or change the paths in
 * files, and calls Run. The order matters: VerifyLevel is handed the level only as paths, so a
 * change to level or pid after Save has no effect until it is written again. Run returns the text
 * of its own run and leaves the error count in summary.
 */
#include "actions/context.h"
#include "actions/run_report.h"
#include "formats/container/container.h"
#include "formats/textures/pid_writer.h"
#include "formats/textures/texture_id.h"
#include "level/level_files.h"
#include "support/report_check.h"
#include "support/temp_dir.h"
#include "ui/scripted_user_interface.h"
#include "verify/verify_level.h"
#include "verify_fixtures.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace ardunel {
namespace {

using test::Group;
using test::Int;
using test::Str;

// The size of the texture pages that Save writes, 131072 bytes. The tests place entries relative
// to this end; as primaryUsed it is logged as 0.1MB.
constexpr uint32_t kBlock = 0x20000;

// Rows lie 512 bytes apart whatever the width, so an entry ends at offset + (height - 1) * 512 +
// width * bytes per pixel. The default 16 by 16 entry at offset 0 ends at 15 * 512 + 16 = 7696,
// well inside the pages. Palette 0 is the one that SetUp adds.
PidEntry TextureEntry(TextureId id, uint32_t offset = 0, uint32_t width = 16,
                      uint32_t height = 16) {
    PidEntry entry;
    entry.swpOffset = offset;
    entry.width = width;
    entry.height = height;
    entry.pitch = 512;
    entry.bitsPerPixel = 8;
    entry.paletteIndex = 0;
    entry.id = id;
    return entry;
}

// A level written to disk: a sky, a terrain placement and a player, each placed once, with a
// texture directory that holds their one texture.
struct VerifyLevelTest : testing::Test {
    test::TempDir dir;
    ScriptedUserInterface ui;
    // Built from ui, so it must stay declared after it: members are constructed in the order of
    // their declaration.
    AppContext ctx{ui};
    Scene level;
    PidDirectory pid;
    // What VerifyLevel is given. SetUp fills in the paths but leaves spzPath empty, which makes
    // this a level without compressed pages until a test sets it.
    LevelFiles files;
    // Set to false before Save to leave the SCN file out.
    bool writeScn = true;
    uint32_t swpSize = kBlock;

    void SetUp() override {
        // Run reads the log back from the window's text, so the window is opened before anything
        // is logged.
        ctx.log.SetWindowOpen(true);
        files.name = "level";
        files.scnPath = dir.File("level.scn");
        files.grfPath = dir.File("level.grf");
        files.pidPath = dir.File("level-130.pid");
        files.swpPath = dir.File("level-130.swp");
        // 0x400000 is 4194304 bytes, which the log shows as 4.2MB: its megabytes are millions of
        // bytes.
        pid.primarySize = 0x400000;
        pid.primaryUsed = kBlock;
        FindOrAddPalette(pid, std::vector<uint8_t>{1, 2, 3, 0});
        // The id is made from a diffuse level, a texture name and a bump map name. 1.0 is what a
        // mesh without a Diffuse value counts as, so the wood.bmp that AddMesh uses by default is
        // found in the directory.
        pid.entries.push_back(TextureEntry(MakeTextureId(1.0f, "wood.bmp", "")));
    }

    // Adds one triangle with one material, not yet placed. The level owns the mesh; the returned
    // pointer stays valid when more meshes are added, because the vector holds unique pointers and
    // only those move.
    Mesh* AddMesh(const std::string& name, std::unique_ptr<Value> values = nullptr,
                  const char* texture = "wood.bmp") {
        auto mesh = CreateMesh();
        mesh->name = name;
        mesh->vertices.resize(3);
        mesh->faces.push_back(Face{0, 1, 2, 0, 0});
        mesh->materials.push_back(Material{texture, "", ""});
        mesh->values = std::move(values);
        level.meshes.push_back(std::move(mesh));
        return level.meshes.back().get();
    }
    // The instance only points at the mesh, so several instances can share one, and the mesh must
    // be in the level for as long as the instance is.
    void AddInstance(const std::string& name, Mesh* mesh) {
        auto instance = std::make_unique<Instance>();
        instance->name = name;
        instance->mesh = mesh;
        level.instances.push_back(std::move(instance));
    }
    // Mesh and instance get the same name because a difference between the two is itself reported,
    // as Rock2 on mesh Rock is below.
    Mesh* Place(const std::string& name, std::unique_ptr<Value> values) {
        Mesh* mesh = AddMesh(name, std::move(values));
        AddInstance(name, mesh);
        return mesh;
    }
    // A player's values name other instances, here all "Limb", so the level must also place an
    // instance of that name or each reference is reported as missing. The verifier wants exactly
    // 13 numbered slots; another count provokes its error.
    static std::unique_ptr<Value> Player(const std::string& name, int slots = 13) {
        auto group = Group(name, Str("Class", "Player"), Str("Body", "Limb"), Str("Foot", "Limb"),
                           Str("Hand", "Limb"));
        for (int i = 0; i < slots; ++i) {
            char slot[8];
            // Gives A00 to A12 for 13 slots, the names that the verifier's message writes as
            // 'A%02d'.
            std::snprintf(slot, sizeof slot, "A%02d", i);
            group->children.push_back(Str(slot, "Limb"));
        }
        return group;
    }
    // Adds the least that verifies without findings. The order is relied on: tests reach the sky
    // as meshes[0] and as the first instance, and the land as meshes[1].
    void AddEssentials(int playerSlots = 13) {
        Place("Sky", Group("Sky", Str("Class", "CSky")));
        Place("Land", Group("Land", Str("Class", "TerrainPlacement"), Str("File", "land.ter")));
        Place("Hero", Player("Hero", playerSlots));
        Place("Limb", nullptr);
    }

    // Writes the level under the names that SetUp chose; the pages go to level-130.swp whatever
    // files.swpPath says. It returns void because ASSERT_TRUE needs that, and a failed write
    // leaves this function only.
    void Save() {
        ASSERT_TRUE(WriteGrf(level, files.grfPath, ctx.diagnostics));
        if (writeScn)
            dir.Write("level.scn", "scene");
        ASSERT_TRUE(WritePid(pid, files.pidPath));
        dir.Write("level-130.swp", std::string(swpSize, '\0'));
    }

    // The result of the latest Run; the next one replaces it.
    VerificationSummary summary;
    // What the run logged. Its JSON report is checked against the log every time, so that each
    // level of these tests shows that the report lists what the user reads.
    std::string Run() {
        // The window keeps the text of earlier runs, so the length is noted first and only what
        // follows is returned. This, with the clearing of the problems, lets a test call Run
        // several times.
        size_t before = ui.WindowTextPlain().size();
        ctx.problems.Clear();
        summary = VerifyLevel(files, ctx.supportLists, ctx.report, ctx.diagnostics);
        std::string logged = ui.WindowTextPlain().substr(before);
        RunReport report{"verify", &files, summary.figures, &ctx.problems, 0, "nothing changed"};
        // With exceptions turned off, malformed JSON comes back as a discarded value for
        // ReportMismatches to look at instead of a throw that would end the test.
        auto json = nlohmann::json::parse(ReportJson(report), nullptr, false);
        // An ASSERT macro cannot be used in a function that returns a string; ADD_FAILURE marks
        // the test as failed and lets the loop show each mismatch.
        for (const std::string& mismatch : test::ReportMismatches(json, logged))
            ADD_FAILURE() << mismatch << "\n" << logged;
        return logged;
    }
    // The text before the first check, built from the current paths, so it also fits a test that
    // has changed files. An empty path shows as "".
    std::string Heading() const {
        return "\nLoading level for verification...\nVerifying level...\n    Name: \"level\"\n"
               "    SCN: \"" +
               files.scnPath + "\"\n    GRF: \"" + files.grfPath + "\"\n    PID: \"" +
               files.pidPath + "\"\n    SWP: \"" + files.swpPath + "\"\n    SPZ: \"" +
               files.spzPath + "\"\n";
    }
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(VerifyLevelTest, CleanLevelGivesOnlyTheHeadings) {
    AddEssentials();
    Save();
    // The whole text is compared, so any additional finding, and any change of order or wording,
    // fails here.
    EXPECT_EQ(Run(), Heading() + "  Verifying instances...\n"
                                 "  Verifying meshes...\n"
                                 "  Verifying values...\n"
                                 "  Verifying PID...\n"
                                 "    Used 0.1MB of 4.2MB available primary texture space\n"
                                 "    Used 1 of 98 available palettes\n"
                                 "  Verifying SWP and SPZ...\n"
                                 "Finished verification.\n");
    EXPECT_EQ(summary.errorLines, 0);
}

// One level with a fault for nearly each stage, compared as a whole to pin down the order: files,
// names, instances, meshes, values, directory, pages.
TEST_F(VerifyLevelTest, FindingsComeInTheOrderOfTheChecks) {
    writeScn = false;
    files.swpPath = dir.File("other-130.swp");
    // Twelve slots, A00 to A11, are one short of the 13 required.
    AddEssentials(12);
    Mesh* rock = AddMesh("Rock");
    AddInstance("Rock2", rock);
    AddMesh("Unused", nullptr, "moss.bmp");
    // meshes[1] is the land. No instance is called Ghost, so this reference dangles.
    level.meshes[1]->values->children.push_back(Str("Owner", "Ghost"));
    pid.entries[0].occlusion = 1;
    pid.entries.push_back(TextureEntry(1234, kBlock - 15 * 512 - 15)); // one byte too long
    Save();
    // Save has written the pages under their usual name; they are moved to where files.swpPath
    // points, so that the names differ but the file is still found.
    std::rename(dir.File("level-130.swp").c_str(), files.swpPath.c_str());

    EXPECT_EQ(Run(), Heading() + "ERROR: SCN not found at \"" + files.scnPath +
                         "\"\n"
                         "ERROR: GRF, PID and SWP names don't match.\n"
                         "  Verifying instances...\n"
                         "Instance name Rock2 does not match its mesh name Rock\n"
                         "  Verifying meshes...\n"
                         "NOTE: Mesh Unused is not used\n"
                         "  Verifying values...\n"
                         "WARNING: Missing instance \"Ghost\", used in \"Land\", value Owner\n"
                         "ERROR: Value 'A%02d' must occur at exactly 13 times in Player \"Hero\".\n"
                         "  Verifying PID...\n"
                         "    Used 0.1MB of 4.2MB available primary texture space\n"
                         "    Used 1 of 98 available palettes\n"
                         "WARNING: Unexpected PID occlusion value in entry 0.\n"
                         "WARNING: PID might be missing texture \"moss.bmp\" in mesh Unused\n"
                         "  Verifying SWP and SPZ...\n"
                         "ERROR: 1 PID entries extended past end of SWP\n"
                         "    NOTE: Entry 1 (id 0x000004D2) runs 1 byte past the end of SWP.\n"
                         "Finished verification.\n");
    // Counts the ERROR lines alone: SCN, names, player slots and pages. The WARNING and NOTE lines
    // are left out.
    EXPECT_EQ(summary.errorLines, 4);
}

TEST_F(VerifyLevelTest, MissingGeometryFileEndsTheRun) {
    AddEssentials();
    Save();
    std::remove(files.grfPath.c_str());
    // The directory is gone too, yet only the GRF is reported: the run stops there, without even
    // the closing line.
    std::remove(files.pidPath.c_str());
    EXPECT_EQ(Run(), Heading() + "ERROR: GRF not found at \"" + files.grfPath + "\"\n");
    EXPECT_EQ(summary.errorLines, 1);
}

// The checks that need the geometry would only report an empty level; the texture files are
// still checked.
TEST_F(VerifyLevelTest, UnreadableGeometryFileIsOneErrorAndTheTextureFilesAreStillChecked) {
    AddEssentials();
    Save();
    // Replaces the GRF that Save wrote with 100 bytes that are no geometry, so the file exists and
    // opens but cannot be loaded.
    dir.Write("level.grf", std::string(100, 'x'));
    std::string log = Run();
    EXPECT_TRUE(Contains(log, "    SPZ: \"\"\nERROR: Could not load GRF \"" + files.grfPath +
                                  "\": it is not a geometry file"))
        << log;
    EXPECT_FALSE(Contains(log, "No class CSky found")) << log;
    EXPECT_FALSE(Contains(log, "Verifying instances")) << log;
    EXPECT_TRUE(Contains(log, "  Verifying PID...\n"));
    EXPECT_TRUE(log.ends_with("  Verifying SWP and SPZ...\nFinished verification.\n")) << log;
    EXPECT_EQ(summary.errorLines, 1);
}

// The names are compared without regard to case and before the suffix, so "level.grf" goes with
// "LEVEL-130.PID". An absent SWP path is not a mismatch, an absent PID path is.
TEST_F(VerifyLevelTest, LevelNamesOfTheFilesMustMatch) {
    AddEssentials();
    Save();
    struct Case {
        const char* what;
        std::function<void(LevelFiles&)> change;
        bool reported;
    };
    const Case cases[] = {
        {"same names", [](LevelFiles&) {}, false},
        {"no texture pages", [](LevelFiles& f) { f.swpPath.clear(); }, false},
        {"no texture directory", [](LevelFiles& f) { f.pidPath.clear(); }, true},
        {"pages of another level", [](LevelFiles& f) { f.swpPath = "/x/other-130.swp"; }, true},
        {"directory of another level", [](LevelFiles& f) { f.pidPath = "/x/other-130.pid"; }, true},
        {"upper-case file names", [](LevelFiles& f) { f.pidPath = "/x/LEVEL-130.PID"; }, false},
    };
    const std::string message = "ERROR: GRF, PID and SWP names don't match.\n";
    for (const Case& c : cases) {
        // The changed paths mostly lead to no file, so a run may log other errors as well; only
        // the message about names is looked at. The paths are put back before the next case.
        LevelFiles original = files;
        c.change(files);
        std::string log = Run();
        files = original;
        size_t first = log.find(message);
        EXPECT_EQ(first != std::string::npos, c.reported) << c.what;
        if (first != std::string::npos) {
            // Searching on from just after the first match shows that the message is not repeated.
            EXPECT_EQ(log.find(message, first + 1), std::string::npos) << c.what << ": once";
        }
    }
}

TEST_F(VerifyLevelTest, OnlyMeshesInUseHaveTheirValuesChecked) {
    AddEssentials();
    // The sky is not placed: its class does not count, but its texture is still checked.
    level.instances.erase(level.instances.begin());
    level.meshes[0]->materials[0].texture = "clouds.bmp";
    // A second player placed twice counts once.
    Mesh* twin = AddMesh("Twin", Player("Twin"));
    AddInstance("Twin-1", twin);
    AddInstance("Twin-2", twin);
    Save();
    std::string log = Run();
    EXPECT_TRUE(Contains(log, "NOTE: Mesh Sky is not used\n"));
    EXPECT_TRUE(Contains(log, "ERROR: No class CSky found\n"));
    EXPECT_TRUE(Contains(log, "WARNING: Multiple classes Player found\n"));
    EXPECT_TRUE(
        Contains(log, "WARNING: PID might be missing texture \"clouds.bmp\" in mesh Sky\n"));
}

TEST_F(VerifyLevelTest, TexturesMissingFromTheDirectory) {
    AddEssentials();
    // The Diffuse value is part of the texture id, so the directory entry for this wall must be
    // made with 0.5 and not with the usual 1.0.
    Mesh* wall = Place("Wall", Group("Wall", Int("Diffuse", 0x3F000000))); // 0.5 as bits
    // In turn: found, as ids ignore the case of the name; missing, as the bump map changes the id;
    // no texture, so nothing to look up; two on the ignore list, which share a single NOTE; and
    // one that the list does not cover, as its match does take case into account.
    wall->materials = {{"stone.bmp", "", ""},  {"stone.bmp", "", "bump.bmp"},
                       {"", "", ""},           {"Known1.bmp", "", ""},
                       {"Known2.bmp", "", ""}, {"known1.bmp", "", ""}};
    pid.entries.push_back(TextureEntry(MakeTextureId(0.5f, "Stone.BMP", "")));
    ctx.supportLists.ignoreTextures = {"Known1.bmp", "Known2.bmp"};
    Save();
    std::string log = Run();
    EXPECT_TRUE(Contains(log, "    Used 1 of 98 available palettes\n"
                              "WARNING: PID might be missing texture \"stone.bmp\" (bumpmap "
                              "\"bump.bmp\") in mesh Wall\n"
                              "NOTE: Some textures known to cause verification problems were "
                              "ignored. (see file \"Ardunel.ignoretextures.txt\")\n"
                              "WARNING: PID might be missing texture \"known1.bmp\" in mesh Wall\n"
                              "  Verifying SWP"))
        << log;
}

TEST_F(VerifyLevelTest, OcclusionValuesOtherThanNoneAndOccludingAreReported) {
    AddEssentials();
    // SetUp's entry is number 0, so these are entries 1 to 5. The first two values are accepted;
    // 1, 0x01000000 and 0x02000001 are reported as entries 3, 4 and 5, the last because a stray
    // bit spoils an otherwise accepted value.
    for (uint32_t occlusion : {0u, 0x02000000u, 1u, 0x01000000u, 0x02000001u})
        pid.entries.emplace_back(TextureEntry(99)).occlusion = occlusion;
    Save();
    std::string log = Run();
    EXPECT_TRUE(Contains(log, "palettes\n"
                              "WARNING: Unexpected PID occlusion value in entry 3.\n"
                              "WARNING: Unexpected PID occlusion value in entry 4.\n"
                              "WARNING: Unexpected PID occlusion value in entry 5.\n"
                              "  Verifying SWP"))
        << log;
}

// Palettes past the 98 whose tags the game tells apart show the wrong colours: a WARNING, not a
// count among the headings.
TEST_F(VerifyLevelTest, PalettesPastTheirPairsAreAWarning) {
    AddEssentials();
    // The copies are pushed straight into the list, 98 of them after the one from SetUp, which
    // makes 99, one past the limit.
    while (pid.palettes.size() < 99)
        pid.palettes.push_back(pid.palettes.front());
    Save();
    std::string log = Run();
    EXPECT_TRUE(Contains(log, "WARNING: Used 99 of 98 available palettes: the palettes past 98 "
                              "repeat the tags of earlier ones"))
        << log;
    EXPECT_FALSE(Contains(log, "    Used 99 of 98")) << log;
}

TEST_F(VerifyLevelTest, WithoutATextureDirectoryTexturesAreNotChecked) {
    AddEssentials();
    Place("Fire", Group("Fire", Str("Class", "CInstance"), Str("Anim00", "flame.bmp")));
    pid.entries.push_back(TextureEntry(1, 0x7FFFFFFF)); // would reach past the pages
    Save();
    // Overwrites the directory that Save wrote with 40 zero bytes. The file is there but
    // unreadable, so its heading is left out, values that name textures get a NOTE, and the page
    // checks run with no entries to report.
    dir.Write("level-130.pid", std::string(40, '\0'));
    std::string log = Run();
    EXPECT_TRUE(Contains(log, "NOTE: No PID, couldn't check if texture \"flame.bmp\" exists, used "
                              "in CInstance \"Fire\", value Anim00\n"));
    EXPECT_TRUE(Contains(log, "ERROR: PID \"" + files.pidPath +
                                  "\" cannot be read as a texture directory; the level's textures "
                                  "were not checked.\n"))
        << log;
    EXPECT_FALSE(Contains(log, "Verifying PID"));
    EXPECT_TRUE(Contains(log, "  Verifying SWP and SPZ...\nFinished verification.\n")) << log;
}

// The end of an entry is the end of its last row, not a full pitch further. Each case adds one
// entry as number 1, after SetUp's, and compares everything from the heading of the page checks
// on.
TEST_F(VerifyLevelTest, EntriesAreCheckedAgainstTheEndOfThePages) {
    AddEssentials();
    Save();
    struct Case {
        const char* what;
        PidEntry entry;
        std::optional<std::string> spz; // its content, or no compressed pages
        std::string expected;           // after the heading of the page checks
    };
    // An SPZ begins with the size of the unpacked pages, four bytes with the lowest first: 0x20000
    // gives 00 00 02 00. The final letter stands in for the packed data.
    auto spzOf = [](uint32_t size) {
        return std::string{static_cast<char>(size), static_cast<char>(size >> 8),
                           static_cast<char>(size >> 16), static_cast<char>(size >> 24), 'z'};
    };
    // A row of 16 pixels takes 32 bytes at 16 bits each, so starting 31 bytes before the end on
    // the last row runs one byte over. Counted as 8 bits per pixel it would fit.
    PidEntry wide16 = TextureEntry(7, kBlock - 15 * 512 - 31);
    wide16.bitsPerPixel = 16;
    // Starts exactly at the end but covers no bytes, so it is not past it.
    PidEntry noRows = TextureEntry(7, kBlock, 16, 0);
    // 0xFFFFFF00 + 512 is 4294967552, which 32 bits cannot hold: it would wrap to 256 and seem to
    // fit. Less the 131072 bytes of pages, that leaves the 4294836480 bytes expected below.
    PidEntry wraps = TextureEntry(7, 0xFFFFFF00, 512, 1); // ends past 4 GB
    // A smaller level of the texture the materials name.
    const TextureId wood = MakeTextureId(1.0f, "wood.bmp", "");
    char woodId[16];
    std::snprintf(woodId, sizeof woodId, "0x%08X", wood);
    // The count's line stays as other tools read it; each entry is named on a line after it.
    const std::string pastOne = "    NOTE: Entry 1 (id 0x00000007) runs 1 byte past the end of ";
    // Where an SPZ records a size, that size is the limit and the messages say SPZ: with kBlock -
    // 1 recorded, an entry that just fits the SWP is one byte over. An SPZ too short to record one
    // falls back to the SWP's size. A recorded zero gives the size warning but no errors about
    // entries.
    const Case cases[] = {
        {"ends at the end", TextureEntry(7, kBlock - 15 * 512 - 16), std::nullopt, ""},
        {"one byte past", TextureEntry(wood, kBlock - 15 * 512 - 15), std::nullopt,
         "ERROR: 1 PID entries extended past end of SWP\n"
         "    NOTE: Entry 1 \"wood.bmp\" (id " +
             std::string(woodId) + ") runs 1 byte past the end of SWP.\n"},
        {"two bytes per pixel", wide16, std::nullopt,
         "ERROR: 1 PID entries extended past end of SWP\n" + pastOne + "SWP.\n"},
        {"no rows", noRows, std::nullopt, ""},
        {"past 4 GB", wraps, std::nullopt,
         "ERROR: 1 PID entries extended past end of SWP\n"
         "    NOTE: Entry 1 (id 0x00000007) runs 4294836480 bytes past the end of SWP.\n"},
        {"compressed pages of the same size", TextureEntry(7, kBlock - 15 * 512 - 16),
         spzOf(kBlock), ""},
        {"compressed pages record less", TextureEntry(7, kBlock - 15 * 512 - 16), spzOf(kBlock - 1),
         "WARNING: SWP file will be overwritten.\n"
         "         (Size at beginning of SPZ does not match size of SWP file)\n"
         "ERROR: 1 PID entries extended past end of SPZ\n" +
             pastOne + "SPZ.\n"},
        {"compressed pages record nothing", TextureEntry(7, kBlock - 15 * 512 - 15),
         std::string("zz"),
         "WARNING: SPZ file is shorter than 4 bytes and records no SWP size.\n"
         "         (PID entries are checked against the size of the SWP file)\n"
         "ERROR: 1 PID entries extended past end of SWP\n" +
             pastOne + "SWP.\n"},
        {"compressed pages record zero", TextureEntry(7, kBlock), spzOf(0),
         "WARNING: SWP file will be overwritten.\n"
         "         (Size at beginning of SPZ does not match size of SWP file)\n"},
    };
    // Each case starts again from this copy, so that its entry is always number 1 and earlier ones
    // do not pile up.
    PidDirectory base = pid;
    for (const Case& c : cases) {
        pid = base;
        pid.entries.push_back(c.entry);
        ASSERT_TRUE(WritePid(pid, files.pidPath));
        files.spzPath.clear();
        // Removes the SPZ of the case before, since only some cases write their own.
        std::remove(dir.File("level-130.spz").c_str());
        if (c.spz)
            files.spzPath = dir.Write("level-130.spz", *c.spz);
        std::string log = Run();
        size_t heading = log.find("  Verifying SWP and SPZ...\n");
        ASSERT_NE(heading, std::string::npos) << c.what;
        EXPECT_EQ(log.substr(heading),
                  "  Verifying SWP and SPZ...\n" + c.expected + "Finished verification.\n")
            << c.what;
        // Run clears the problems at its start, so these belong to this case alone. The record
        // carries a texture name only where the entry's id matches a texture that a material
        // names.
        for (const ProblemRecord& record : ctx.problems.Listed())
            if (record.code == ProblemCode::VerifyPidEntryPastEnd) {
                EXPECT_EQ(record.name, c.entry.id == wood ? "wood.bmp" : "") << c.what;
                EXPECT_EQ(record.kind, c.entry.id == wood ? ObjectKind::Texture : ObjectKind::None);
            }
    }
}

// The entry far past the end would be reported if the pages were measured, so its absence shows
// that the check was skipped. A path to a missing file still gets the heading; an empty path gets
// an error and no heading.
TEST_F(VerifyLevelTest, PagesThatCannotBeOpenedAreNotChecked) {
    AddEssentials();
    pid.entries.push_back(TextureEntry(1, 0x7FFFFFFF));
    Save();
    std::remove(files.swpPath.c_str());
    std::string log = Run();
    EXPECT_TRUE(Contains(log, "ERROR: SWP not found at \"" + files.swpPath + "\"\n"));
    EXPECT_TRUE(log.ends_with("  Verifying SWP and SPZ...\nFinished verification.\n")) << log;

    files.swpPath.clear();
    log = Run();
    EXPECT_FALSE(Contains(log, "Verifying SWP"));
    EXPECT_TRUE(Contains(log, "ERROR: SWP not found beside \"" + files.pidPath +
                                  "\"; the texture pages were not checked.\n"))
        << log;
}

// The pages of a level that comes with an SPZ lie in the installation directory; without it
// they cannot be checked, and the run must not look clean.
TEST_F(VerifyLevelTest, AnSpzLevelWithoutTheInstallationDirectoryIsAnError) {
    AddEssentials();
    Save();
    files.spzPath = dir.File("level-130.spz");
    dir.Write("level-130.spz", std::string(8, '\0'));
    // The pages that Save wrote are still on disk; it is the empty path beside a set spzPath that
    // selects this message.
    files.swpPath.clear();
    std::string log = Run();
    EXPECT_TRUE(Contains(log, "ERROR: The level's texture pages (SWP) are in the game's "
                              "installation directory, which was not given: use --installed-dir "
                              "on the command line, or set \"Installed Directory\" in section "
                              "[Game] of Ardunel.ini; the texture pages were not checked.\n"))
        << log;
    EXPECT_EQ(summary.errorLines, 1);
}

} // namespace
} // namespace ardunel
