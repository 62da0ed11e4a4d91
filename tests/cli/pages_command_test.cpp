/*
 * Runs the pages subcommand on a small level built for each case and checks the page pictures,
 * pages.json, index.html, the printed totals and the exit code. PagesLevel writes the level's
 * files and keeps the same directory and names in memory, so the tests can work out what to expect
 * without reading the command's output. Pictures are compared with PageReference drawings made
 * from that directory and the page bytes on disk. The later tests cover output that exists
 * already, unusable input or output paths, and entries that cannot be drawn whole.
 */
#include "cli_runner.h"
#include "formats/textures/pid_reader.h"
#include "formats/textures/texture_id.h"
#include "formats/textures/texture_page_picture.h"
#include "support/page_reference.h"
#include "support/texture_level.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

namespace ardunel {
namespace {

using nlohmann::json;

// A block is 256 rows of 512 bytes and holds two 256 x 256 pages side by side. Offset 256 + 64 is
// therefore page 1, column 64, and kBlock + 128 is page 2, column 128.
constexpr uint32_t kBlock = 0x20000;
// Has three characters that HTML must escape: <, & and the double quote.
constexpr const char* kOddName = "a<b&c\".bmp";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Makes a square texture with one byte per pixel. The pitch of 512 is the step from one row to the
// next across both pages of a block, not the texture's own width.
PidEntry Entry(uint32_t offset, uint32_t side, int32_t palette, TextureId id) {
    PidEntry entry;
    entry.swpOffset = offset;
    entry.width = entry.height = side;
    entry.pitch = 512;
    entry.bitsPerPixel = 8;
    entry.paletteIndex = palette;
    entry.id = id;
    return entry;
}

// 256 colours of four bytes each. The cast wraps values modulo 256, and the seed shifts each byte
// by 29, so palettes 1 and 2 differ everywhere and a texture drawn with the wrong one shows up in
// the comparison.
PidPalette Palette(uint32_t seed) {
    PidPalette palette;
    palette.count = 256;
    for (uint32_t i = 0; i < 1024; ++i)
        palette.colours.push_back(static_cast<uint8_t>(i * 11 + seed * 29));
    return palette;
}

// A level of two blocks of pages: "wall.bmp" with a smaller level on the second page, a texture
// named with characters HTML must escape, and one no material names. A material names
// "broken.bmp" too; `extra`, when given, is added as entry 4 with its id.
struct PagesLevel {
    std::unique_ptr<test::TextureLevel> level;
    // What the tests calculate from; it has to match the directory given to the level, in the
    // order of its entries too.
    PidDirectory directory;
    std::map<TextureId, std::string> names;
    // The id of "broken.bmp". It is in `names` in each level, but has an entry only when `extra`
    // is given.
    TextureId broken = 0;

    explicit PagesLevel(std::optional<PidEntry> extra = std::nullopt, size_t swpSize = 2 * kBlock) {
        auto mesh = test::TexturedMesh(
            "a", {{"wall.bmp", "", ""}, {kOddName, "", ""}, {"broken.bmp", "", ""}});
        // The ids are taken from the mesh here because it is moved into the level further down.
        const TextureId wall = MaterialTextureId(*mesh, mesh->materials[0]);
        const TextureId odd = MaterialTextureId(*mesh, mesh->materials[1]);
        broken = MaterialTextureId(*mesh, mesh->materials[2]);
        names = {{wall, "wall.bmp"}, {odd, kOddName}, {77, ""}, {broken, "broken.bmp"}};
        directory.palettes = {Palette(1), Palette(2)};
        // Entries 0 and 1 share the id of "wall.bmp", which makes the second its mip level 1.
        // Entry 2 starts at row 64, just below the 64 rows of entry 0, so the two do not overlap
        // on page 0.
        directory.entries = {Entry(0, 64, 0, wall), Entry(256 + 64, 32, 0, wall),
                             Entry(64 * 512, 16, 1, odd), Entry(kBlock + 128, 8, 1, 77)};
        directory.entries[1].mipInfo = pid::MipInfo(0, 32, 32);
        if (extra) {
            directory.entries.push_back(*extra);
            // Callers cannot know this id before the mesh exists, so whatever id they passed is
            // replaced.
            directory.entries.back().id = broken;
        }
        test::TextureLevel::Options options;
        options.directory = directory;
        options.swpSize = swpSize;
        options.withSpz = false;
        // Filled with push_back because unique_ptr cannot be copied out of an initializer list.
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(std::move(mesh));
        level = std::make_unique<test::TextureLevel>(std::move(meshes), options);
    }

    std::string Dir() const { return level->Dir().Path(); }
    // An empty name gives the output directory itself, which the tests use to ask whether it was
    // made.
    std::string Out(const std::string& name) const { return level->Dir().File("out/" + name); }
};

TEST(PagesCommand, EachPagePictureIsThePageAsThePidAndSwpHoldIt) {
    PagesLevel level;
    auto result = test::RunCli(level.Dir(), "pages level.scn -o out");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::vector<uint8_t> swp = test::ReadFileBytes(level.level->Files().swpPath);
    for (int64_t page = 0; page < 4; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        auto picture =
            DecodeImage(test::ReadFileBytes(level.Out("page-00" + std::to_string(page) + ".png")));
        ASSERT_TRUE(picture);
        RgbaImage expected = test::PageReference::Draw(level.directory, swp, page, true, kFreeDark,
                                                       kFreeLight, kOutlineColour);
        EXPECT_EQ(test::FirstDifference(*picture, expected), -1);
    }
    // Two blocks make four pages, numbered from 0, so a fifth picture would be one too many.
    EXPECT_FALSE(std::filesystem::exists(level.Out("page-004.png")));
    // 64 x 64 and 16 x 16 on page 0, 32 x 32 on page 1, 8 x 8 on page 2.
    EXPECT_TRUE(Contains(result.output, "page-000.png: 4352 bytes used, 61184 free, 6.6% full\n"))
        << result.output;
    EXPECT_TRUE(Contains(result.output, "page-001.png: 1024 bytes used, 64512 free, 1.6% full\n"));
    EXPECT_TRUE(Contains(result.output, "page-003.png: 0 bytes used, 65536 free, 0.0% full\n"));
    EXPECT_TRUE(
        Contains(result.output, "Total: 4 pages, 5440 bytes used, 256704 free, 2.1% full\n"));
}

TEST(PagesCommand, TheIndexListsEveryTextureLevelOnceWithItsPageAndPlace) {
    PagesLevel level;
    auto result = test::RunCli(level.Dir(), "pages level.scn -o out");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    json index = json::parse(test::ReadFileText(level.Out("pages.json")));

    // Each entry as the layout places it, by (id, mip level).
    std::map<std::pair<TextureId, int>, std::tuple<int64_t, int, int, uint32_t>> expected;
    // Counts the entries met so far for each id. The first "wall.bmp" entry becomes level 0 and
    // the second level 1, which relies on the layout listing them in that order.
    std::map<TextureId, int> levels;
    TexturePagesResult laidOut = LayOutTexturePages(level.directory, 2 * kBlock);
    ASSERT_TRUE(laidOut.layout);
    for (const PagedEntry& placed : laidOut.layout->entries) {
        const PidEntry& entry = level.directory.entries[placed.entry];
        expected[{entry.id, levels[entry.id]++}] = {placed.page, placed.x, placed.y, entry.width};
    }

    std::set<std::pair<TextureId, int>> listed;
    ASSERT_EQ(index["pages"].size(), 4u);
    for (const json& page : index["pages"]) {
        const int64_t number = page["page"];
        EXPECT_EQ(page["file"], "page-00" + std::to_string(number) + ".png");
        EXPECT_EQ(page["width"], 256);
        for (const json& texture : page["textures"]) {
            std::pair<TextureId, int> key{texture["id"], texture["mipLevel"]};
            SCOPED_TRACE("texture " + std::to_string(key.first) + " level " +
                         std::to_string(key.second));
            EXPECT_TRUE(listed.insert(key).second) << "listed twice";
            // Must come before expected[key], which would add an empty place for an unknown key
            // and upset the size comparison after the loop.
            ASSERT_TRUE(expected.contains(key));
            auto [page0, x, y, width] = expected[key];
            EXPECT_EQ(number, page0);
            EXPECT_EQ(texture["x"], x);
            EXPECT_EQ(texture["y"], y);
            EXPECT_EQ(texture["width"], width);
            EXPECT_EQ(texture["name"], level.names[key.first]);
        }
    }
    // Each listed key is known and appears once, so equal counts mean that no entry was left out.
    EXPECT_EQ(listed.size(), expected.size());
    // The index holds the unrounded value, about 6.64, where the printed text and the HTML show
    // 6.6%.
    EXPECT_DOUBLE_EQ(index["pages"][0]["fillPercent"].get<double>(), 100.0 * 4352 / 65536);
    EXPECT_EQ(index["total"]["usedBytes"], 5440);

    const std::string html = test::ReadFileText(level.Out("index.html"));
    EXPECT_TRUE(Contains(html, "a&lt;b&amp;c&quot;.bmp")) << html;
    // The raw name must not appear anywhere in the page, attributes included.
    EXPECT_FALSE(Contains(html, kOddName));
    for (const char* shown : {"<img src=\"page-000.png\"", "<img src=\"page-003.png\"",
                              "page-000.png: 6.6% full", "wall.bmp (mip level 1)"})
        EXPECT_TRUE(Contains(html, shown)) << shown;
}

TEST(PagesCommand, ExistingOutputIsReplacedOnlyWithForce) {
    struct Case {
        const char* flags;
        int exitCode;
        bool replaced;
    };
    const Case cases[] = {{"", 4, false}, {"--force", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        PagesLevel level;
        // Just one of the output files exists beforehand. That page-000.png is missing after a
        // refusal shows that the conflict is found before the first picture is written.
        level.level->Dir().Write("out/index.html", "keep me");
        auto result = test::RunCli(level.Dir(), std::string("pages level.scn -o out ") + c.flags);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_EQ(test::ReadFileText(level.Out("index.html")) != "keep me", c.replaced);
        // Nothing at all is written while a file is kept.
        EXPECT_EQ(std::filesystem::exists(level.Out("page-000.png")), c.replaced);
        if (!c.replaced) {
            EXPECT_TRUE(Contains(result.output, "out/index.html\" exists already: use --force"))
                << result.output;
        }
    }
}

TEST(PagesCommand, ProblemsEndWithAMessageAndNothingWritten) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas capture nothing. They change the level's files
        // on disk and leave the PagesLevel object as it is.
        void (*damage)(const PagesLevel&);
        const char* arguments;
        int exitCode;
        const char* message;
    };
    // Missing input ends with 4; a damaged directory file or an unusable output path ends with 1.
    const Case cases[] = {
        {"missing level", [](const PagesLevel&) {}, "pages nothing.scn -o out", 4,
         "does not exist, cannot load level"},
        {"missing directory",
         [](const PagesLevel& l) { std::filesystem::remove(l.level->Files().pidPath); },
         "pages level.scn -o out", 4, "does not exist, cannot load level"},
        {"damaged directory",
         [](const PagesLevel& l) { std::filesystem::resize_file(l.level->Files().pidPath, 40); },
         "pages level.scn -o out", 1, "is not a texture directory"},
        {"output under a file", [](const PagesLevel&) {}, "pages level.scn -o level.scn/out", 1,
         "cannot make the directory \"level.scn/out\""},
        {"output is a file", [](const PagesLevel&) {}, "pages level.scn -o level.grf", 1,
         "\"level.grf\" exists and is not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PagesLevel level;
        c.damage(level);
        // Taken after the damage, so that the comparison at the end sees changes made by the run
        // alone.
        test::FileSnapshot before = level.level->Snapshot();
        auto result = test::RunCli(level.Dir(), c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE(Contains(result.output, c.message)) << result.output;
        EXPECT_FALSE(std::filesystem::exists(level.Out("")));
        EXPECT_EQ(level.level->Snapshot(), before);
    }
}

std::string Hex(TextureId id) {
    // "0x", eight digits and the closing null need 11 characters. Id 77 becomes "0x0000004D".
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", id);
    return text;
}

// An entry that cannot be drawn whole is listed, in the output and the index, and what exists of
// it is outlined in red; every other page is drawn as it is, and the run fails after writing it.
TEST(PagesCommand, DamagedEntriesAreListedAndMarkedAndTheRestIsDrawn) {
    struct Pixel {
        int64_t page;
        int x;
        int y;
    };
    struct Case {
        const char* what;
        std::optional<PidEntry> extra; // entry 4, "broken.bmp"
        size_t swpSize;
        int64_t pages;
        // Index into the directory's entries, used both for the expected message and to remove the
        // entry from the reference.
        size_t damagedEntry;
        bool named;
        std::string reason;
        // Empty when no part of the entry can be marked; the index then gives null as its page.
        std::optional<Pixel> red; // on the outline of what exists of the entry
    };
    PidEntry badPitch = Entry(0x100, 64, 0, 0);
    badPitch.pitch = 32;
    // One byte past: the offset is row 240, column 496 of block 1, and the last row ends at
    // 262144, against 262143 bytes of pages. Cut short: entry 3 ends 128 + 7 * 512 + 8 = 3720
    // bytes into the block that is gone. The red pixel is at y 8 although the entry fills rows 240
    // to 255 of the file, because pictures have the file's last row at the top.
    const Case cases[] = {
        // The last 16 rows and columns of page 3; the pages end one byte before its end.
        {"one byte past", Entry(kBlock + 240 * 512 + 496, 16, 0, 0), 2 * kBlock - 1, 4, 4, true,
         "runs 1 byte past the end of the pages", Pixel{3, 240, 8}},
        // Entry 3 lies in the block that is cut off.
        {"pages cut short", std::nullopt, kBlock, 2, 3, false,
         "runs 3720 bytes past the end of the pages", std::nullopt},
        {"pitch below width", badPitch, 2 * kBlock, 4, 4, true,
         "has sides 64 x 64 and pitch 32, which no texture has", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PagesLevel level(c.extra, c.swpSize);
        auto result = test::RunCli(level.Dir(), "pages level.scn -o out");
        EXPECT_EQ(result.exitCode, 1) << result.output;
        const PidEntry& damaged = level.directory.entries[c.damagedEntry];
        const std::string line = "  Entry " + std::to_string(c.damagedEntry) + " " +
                                 (c.named ? "\"broken.bmp\" " : "") + "(id " + Hex(damaged.id) +
                                 "): " + c.reason;
        // The entry's line has to follow the count directly on standard output, while the summary
        // goes to standard error.
        EXPECT_TRUE(Contains(result.out, "Damaged texture entries: 1\n" + line)) << result.out;
        EXPECT_TRUE(Contains(result.err, "has 1 entry that cannot be drawn whole")) << result.err;

        json index = json::parse(test::ReadFileText(level.Out("pages.json")));
        ASSERT_EQ(index["pages"].size(), static_cast<size_t>(c.pages));
        ASSERT_EQ(index["damagedEntries"].size(), 1u);
        const json& listed = index["damagedEntries"][0];
        EXPECT_EQ(listed["entry"], c.damagedEntry);
        EXPECT_EQ(listed["id"], damaged.id);
        EXPECT_EQ(listed["name"], c.named ? "broken.bmp" : "");
        EXPECT_TRUE(listed["reason"].get<std::string>().starts_with(c.reason)) << listed;
        // Both branches are wrapped in json because a number and nullptr have no common type.
        EXPECT_EQ(listed["page"], c.red ? json(c.red->page) : json(nullptr));
        // Comparing ids is enough here, since no other entry shares the damaged one's id.
        for (const json& page : index["pages"])
            for (const json& texture : page["textures"])
                EXPECT_NE(texture["id"], damaged.id) << "the damaged entry listed as drawn";
        EXPECT_TRUE(Contains(test::ReadFileText(level.Out("index.html")),
                             "(id " + Hex(damaged.id) + "): " + c.reason));

        // Every other page is the page of the sound entries.
        PidDirectory sound = level.directory;
        // With the damaged entry taken out, the reference shows what the remaining pages look like
        // if it has no effect on them.
        sound.entries.erase(sound.entries.begin() + static_cast<ptrdiff_t>(c.damagedEntry));
        const std::vector<uint8_t> swp = test::ReadFileBytes(level.level->Files().swpPath);
        for (int64_t page = 0; page < c.pages; ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            auto picture = DecodeImage(
                test::ReadFileBytes(level.Out("page-00" + std::to_string(page) + ".png")));
            ASSERT_TRUE(picture);
            if (c.red && c.red->page == page) {
                // Four bytes per pixel in rows of 256: (8 * 256 + 240) * 4 = 9152 for the pixel at
                // (240, 8).
                const size_t at = (static_cast<size_t>(c.red->y) * 256 + c.red->x) * 4;
                EXPECT_TRUE(std::equal(kDamagedColour.begin(), kDamagedColour.end(),
                                       picture->rgba.begin() + static_cast<ptrdiff_t>(at)));
                // The reference draws no damage outline, so a full comparison of this page would
                // fail; the one red pixel stands for it.
                continue;
            }
            RgbaImage expected = test::PageReference::Draw(sound, swp, page, true, kFreeDark,
                                                           kFreeLight, kOutlineColour);
            EXPECT_EQ(test::FirstDifference(*picture, expected), -1);
        }
        // Pages count from 0, so the number equal to the count is the first that must not exist:
        // page-002.png when the pages are cut to one block.
        EXPECT_FALSE(
            std::filesystem::exists(level.Out("page-00" + std::to_string(c.pages) + ".png")));
    }
}

} // namespace
} // namespace ardunel
