#include "base/byte_writer.h"
#include "level/save_journal.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <zlib.h>

namespace ardunel {
namespace {

// What the import of a model with two new textures leaves to do once it has committed.
SaveJournal ImportJournal() {
    SaveJournal journal;
    journal.moves = {{"/levels/.sample.grf.ardunel-new", "/levels/sample.grf"},
                     {"/levels/.sample.scn.ardunel-new", "/levels/sample.scn"},
                     {"/levels/.sample-130.pid.ardunel-new", "/levels/sample-130.pid"}};
    journal.patched = {
        {"/game/sample-130.swp",
         0x40000,
         1'797'405'540'241'280'430,
         0x60000,
         0xCAFEF00D,
         {{0x20000, std::vector<uint8_t>(300, 0x5A)}, {0x30000, {1, 2, 3}}, {7, {}}}},
        {"/levels/sample-130.spz", 4096, -1, 4096, 0, {{0, {0x00, 0x00, 0x06, 0x00}}}}};
    journal.timeFrom = "/levels/sample-130.spz";
    journal.timeTo = "/game/sample-130.swp";
    journal.backupUnfinished = "/levels/.ardunel-backups/.sample-20261216T041429Z.ardunel-new";
    journal.backupDirectory = "/levels/.ardunel-backups/sample-20261216T041429Z";
    return journal;
}

// Offsets and sizes beyond 4 GiB, names with bytes outside ASCII.
SaveJournal WideJournal() {
    SaveJournal journal;
    journal.moves = {{"/l/.\xc3\xa9t\xc3\xa9.grf.ardunel-new", "/l/\xc3\xa9t\xc3\xa9.grf"}};
    journal.patched = {{"/l/big-130.swp",
                        0xFFFF'FFFF'0001ull,
                        0,
                        0x1'2345'6789'0000ull,
                        0xFFFFFFFF,
                        {{0xFFFF'FFFF'0000ull, {9}}}}};
    return journal;
}

TEST(SaveJournal, EncodedJournalsDecodeToThemselves) {
    for (const SaveJournal& journal : {SaveJournal{}, ImportJournal(), WideJournal()}) {
        std::optional<SaveJournal> decoded = DecodeSaveJournal(EncodeSaveJournal(journal));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, journal);
    }
}

// A journal whose writing was cut short, or that was damaged on the disk, must never be taken
// for a committed save: every shortened copy and every single changed bit is refused.
TEST(SaveJournal, CutOrDamagedJournalsAreRefused) {
    const std::vector<uint8_t> bytes = EncodeSaveJournal(ImportJournal());
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(DecodeSaveJournal(std::span(bytes).first(length))) << "cut to " << length;
    for (size_t bit = 0; bit < bytes.size() * 8; ++bit) {
        std::vector<uint8_t> damaged = bytes;
        damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        EXPECT_FALSE(DecodeSaveJournal(damaged)) << "bit " << bit;
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(DecodeSaveJournal(longer));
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
TEST(SaveJournal, CountsBeyondTheDataAreRefusedEvenWithAGoodChecksum) {
    auto start = [](std::string_view magic = "ARDUNEL-SAVE-JOURNAL-2") {
        ByteWriter out;
        out.Raw(magic);
        return out;
    };
    struct Case {
        const char* what;
        ByteWriter body;
    };
    std::vector<Case> cases;
    {
        ByteWriter out = start("ARDUNEL-SAVE-JOURNAL-1");
        out.Zeros(24);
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
        out.U32(0xFFFFFFF0); // the first name's length
        out.Zeros(16);
        cases.push_back({"name length", out});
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
        out.U32(0);
        out.U32(1);
        out.U32(0);          // path
        out.Zeros(28);       // sizes, time, checksum
        out.U32(0x7FFFFFFF); // patches
        out.Zeros(8);
        cases.push_back({"patches", out});
    }
    {
        ByteWriter out = start();
        out.U32(0);
        out.U32(1);
        out.U32(0);
        out.Zeros(28);
        out.U32(1);
        out.Zeros(8);        // offset
        out.U32(0xFFFFFFFF); // patch length
        out.Zeros(8);
        cases.push_back({"patch length", out});
    }
    {
        ByteWriter out = start();
        out.Zeros(24);
        out.U8(0);
        cases.push_back({"a byte after the backup's names", out});
    }
    for (const Case& c : cases)
        EXPECT_FALSE(DecodeSaveJournal(Sealed(c.body))) << c.what;

    ByteWriter empty = start();
    empty.Zeros(24);
    EXPECT_EQ(DecodeSaveJournal(Sealed(empty)), SaveJournal{});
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

// Writes the seed corpus of fuzz/fuzz_save_journal.cpp. Run by hand when the journal changes:
//   level_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteSeedCorpus*'
TEST(SaveJournal, DISABLED_WriteSeedCorpus) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(test::SourceDir()) / "fuzz" / "corpus" / "fuzz_save_journal";
    fs::create_directories(dir);
    const std::pair<const char*, SaveJournal> seeds[] = {
        {"empty", SaveJournal{}}, {"import", ImportJournal()}, {"wide", WideJournal()}};
    for (const auto& [name, journal] : seeds) {
        test::TempDir scratch;
        fs::copy_file(scratch.Write(name, EncodeSaveJournal(journal)), dir / name,
                      fs::copy_options::overwrite_existing);
    }
}

} // namespace
} // namespace ardunel
