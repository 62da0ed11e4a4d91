#include "base/byte_writer.h"
#include "level/save_journal.h"
#include "support/sample_journals.h"
#include "support/temp_dir.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <zlib.h>

namespace ardunel {
namespace {

using test::ImportJournal;
using test::kJournalFolder;
using test::WideJournal;
constexpr const char* kFolder = kJournalFolder;

JournalFile Named(LevelFileRole role, std::string path, std::string linkTarget = {}) {
    return {role, std::move(path), std::move(linkTarget)};
}

// A body with a correct checksum after it, as a journal written by a faulty program would be.
std::vector<uint8_t> Sealed(const ByteWriter& body) {
    std::vector<uint8_t> bytes = body.Bytes();
    uint32_t sum =
        static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), uInt(bytes.size())));
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(sum >> shift));
    return bytes;
}

// Counts and lengths are checked against the bytes that remain before anything is allocated.
TEST(SaveJournal, EncodedJournalsDecodeToThemselves) {
    for (const SaveJournal& journal : {SaveJournal{}, ImportJournal(), WideJournal()}) {
        std::optional<SaveJournal> decoded =
            DecodeSaveJournal(EncodeSaveJournal(journal, kFolder), kFolder);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, journal);
    }
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The paths of the level's folder are stored relative to it, so a folder copied or moved with
// a journal in it reads as the folder it is now; paths elsewhere stay as they are.
TEST(SaveJournal, PathsInTheFolderFollowIt) {
    const std::vector<uint8_t> bytes = EncodeSaveJournal(ImportJournal(), kFolder);
    EXPECT_EQ(Text(bytes).find("/levels/"), std::string::npos);
    EXPECT_NE(Text(bytes).find("/game/sample-130.swp"), std::string::npos);
    EXPECT_NE(Text(bytes).find("/models/real.grf"), std::string::npos);

    std::optional<SaveJournal> moved = DecodeSaveJournal(bytes, "/home/me/copy");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->moves[1].file.path, "/home/me/copy/sample.scn");
    EXPECT_EQ(moved->moves[2].file.path, "/home/me/copy/sub/sample-130.pid");
    EXPECT_EQ(moved->moves[0].file.Target(), "/models/real.grf");
    EXPECT_EQ(moved->patched[0].file.path, "/game/sample-130.swp");
    EXPECT_EQ(moved->backupDirectory, "/home/me/copy/.ardunel-backups/sample-20261216T041429Z");
}

// A relative path that climbs out of the folder, or an absolute path into it (which the writer
// never stores), is not a journal this program wrote.
TEST(SaveJournal, PathsLeavingTheFolderAreRefused) {
    for (const char* stored :
         {"../elsewhere.grf", "a/../../b.grf", "./a.grf", "a//b.grf", "a/", "/levels/a.grf"}) {
        SaveJournal journal;
        journal.moves = {{Named(LevelFileRole::Geometry, "/x.grf"), 1, false, 0, 0}};
        std::vector<uint8_t> bytes = EncodeSaveJournal(journal, "/other");
        // The path is the only text in the journal; swap it and seal the bytes again.
        std::string text = Text(bytes);
        const size_t at = text.find("/x.grf");
        ASSERT_NE(at, std::string::npos);
        ByteWriter body;
        body.Raw(std::string_view(text).substr(0, at - 4));
        body.U32(static_cast<uint32_t>(std::strlen(stored)));
        body.Raw(std::string_view(stored));
        body.Raw(std::string_view(text).substr(at + 6, text.size() - 4 - at - 6));
        const std::vector<uint8_t> sealed = Sealed(body);
        EXPECT_FALSE(DecodeSaveJournal(sealed, kFolder)) << stored;
    }
}

// A journal whose writing was cut short, or that was damaged on the disk, must never be taken
// for a committed save: every shortened copy and every single changed bit is refused.
TEST(SaveJournal, CutOrDamagedJournalsAreRefused) {
    const std::vector<uint8_t> bytes = EncodeSaveJournal(ImportJournal(), kFolder);
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(DecodeSaveJournal(std::span(bytes).first(length), kFolder))
            << "cut to " << length;
    for (size_t bit = 0; bit < bytes.size() * 8; ++bit) {
        std::vector<uint8_t> damaged = bytes;
        damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        EXPECT_FALSE(DecodeSaveJournal(damaged, kFolder)) << "bit " << bit;
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(DecodeSaveJournal(longer, kFolder));
}

TEST(SaveJournal, CountsBeyondTheDataAreRefusedEvenWithAGoodChecksum) {
    auto start = [](std::string_view magic = "ARDUNEL-SAVE-JOURNAL-3") {
        ByteWriter out;
        out.Raw(magic);
        return out;
    };
    // No time to pass on (two files of no role), no backup.
    auto endWithNothing = [](ByteWriter& out) {
        out.U8(0xFF);
        out.U8(0xFF);
        out.Zeros(8);
    };
    // A file changed in place, up to its count of writes.
    auto patchedFile = [](ByteWriter& out) {
        out.U32(0); // moves
        out.U32(1);
        out.U8(3); // the texture pages
        out.U32(1);
        out.Raw(std::string_view("p"));
        out.U32(0);    // no link
        out.Zeros(28); // sizes, time, checksum
    };
    struct Case {
        const char* what;
        ByteWriter body;
    };
    std::vector<Case> cases;
    {
        ByteWriter out = start("ARDUNEL-SAVE-JOURNAL-2");
        out.Zeros(8);
        endWithNothing(out);
        cases.push_back({"another version", out});
    }
    {
        ByteWriter out = start();
        out.U32(0xFFFFFFFF);
        out.Zeros(12);
        cases.push_back({"moves", out});
    }
    {
        ByteWriter out = start();
        out.U32(1);
        out.U8(1);
        out.U32(0xFFFFFFF0); // the first name's length
        out.Zeros(40);
        cases.push_back({"name length", out});
    }
    {
        ByteWriter out = start();
        out.U32(1);
        out.U8(9); // no role of a level file
        out.U32(1);
        out.Raw(std::string_view("p"));
        out.Zeros(29);
        out.U32(0);
        endWithNothing(out);
        cases.push_back({"role", out});
    }
    {
        ByteWriter out = start();
        out.U32(0);
        out.U32(0x10000000);
        out.Zeros(8);
        cases.push_back({"patched files", out});
    }
    {
        ByteWriter out = start();
        patchedFile(out);
        out.U32(0x7FFFFFFF); // patches
        out.Zeros(8);
        cases.push_back({"patches", out});
    }
    {
        ByteWriter out = start();
        patchedFile(out);
        out.U32(1);
        out.Zeros(8);        // offset
        out.U32(0xFFFFFFFF); // patch length
        out.Zeros(8);
        cases.push_back({"patch length", out});
    }
    {
        ByteWriter out = start();
        out.Zeros(8);
        endWithNothing(out);
        out.U8(0);
        cases.push_back({"a byte after the backup's names", out});
    }
    for (const Case& c : cases)
        EXPECT_FALSE(DecodeSaveJournal(Sealed(c.body), kFolder)) << c.what;

    ByteWriter empty = start();
    empty.Zeros(8);
    endWithNothing(empty);
    EXPECT_EQ(DecodeSaveJournal(Sealed(empty), kFolder), SaveJournal{});
}

// The checksum of what a file gains at its end is taken from the writes without making those
// bytes; it must equal the checksum of the bytes the file ends up holding, writes cut at either
// end, gaps of zeros and later writes over earlier ones included.
TEST(SaveJournal, GrowthChecksumIsThatOfTheBytesWritten) {
    struct Case {
        const char* what;
        std::vector<FilePatch> patches;
        uint64_t from, to;
    };
    const std::vector<uint8_t> page(5000, 0xA7);
    const std::vector<Case> cases = {
        {"nothing written", {}, 100, 9000},
        {"nothing grown", {{0, {1, 2}}}, 50, 50},
        {"gaps of zeros", {{200, {1, 2, 3}}, {5000, page}}, 100, 12000},
        {"out of order", {{5000, page}, {200, {1, 2, 3}}}, 100, 12000},
        {"cut at both ends", {{50, page}}, 100, 3000},
        {"a write before the end is left out", {{0, {9, 9}}, {100, {1}}}, 100, 101},
        {"later writes cover earlier ones", {{100, page}, {150, {1, 2, 3}}, {120, {4}}}, 100, 6000},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.to - c.from, 0);
        for (const FilePatch& patch : c.patches)
            for (size_t i = 0; i < patch.bytes.size(); ++i)
                if (patch.offset + i >= c.from && patch.offset + i < c.to)
                    bytes[patch.offset + i - c.from] = patch.bytes[i];
        const auto expected = static_cast<uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
        EXPECT_EQ(GrowthChecksum(c.patches, c.from, c.to), expected) << c.what;
    }
}

} // namespace
} // namespace ardunel
