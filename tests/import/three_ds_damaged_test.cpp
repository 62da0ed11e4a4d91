// Files that lib3ds cannot read, or reads and then fails on: each must cost one ERROR line
// naming the file, and the run must go on. lib3ds 1.3 crashes, loops or allocates without
// bound on several of them, which is why the loading happens in a child process.

#include "import/three_ds_convert.h"
#include "import/three_ds_load.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"
#include "three_ds_fixture.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ardunel::test {
namespace {

// lib3ds gives no reason of its own: the line says what is wrong with the file, or what became
// of the reader.
std::string NotLoadedLine(const std::string& path, const std::string& reason) {
    return "      ERROR: could not load 3DS file \"" + path + "\": " + reason + ". (skipping)\n";
}

bool IsNotLoadedLine(const std::string& line, const std::string& path) {
    const std::string head = "      ERROR: could not load 3DS file \"" + path + "\": ";
    return line.starts_with(head) && line.ends_with(". (skipping)\n") &&
           line.size() > head.size() + 13;
}

// Tight limits, so that hanging cases cost a second, not the default's many.
ChildLimits TestLimits() {
    ChildLimits limits;
    limits.extraAddressSpace = uint64_t{256} << 20;
    limits.cpuSeconds = 2;
    limits.wallMilliseconds = 1500;
    limits.maxOutputBytes = size_t{64} << 20;
    return limits;
}

void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> Sample() {
    return ThreeDsFileBytes(SampleFixture());
}

// A sample file changed by `change`, which gets the offset of the first chunk `chunk`.
std::vector<uint8_t> Damaged(uint16_t chunk,
                             const std::function<void(std::vector<uint8_t>&, size_t)>& change) {
    std::vector<uint8_t> bytes = Sample();
    std::optional<size_t> at = FindChunk(bytes, chunk);
    EXPECT_TRUE(at) << "chunk " << chunk;
    if (at)
        change(bytes, *at);
    return bytes;
}

struct BadFile {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
    // Whether lib3ds must fail on it. Some damage makes lib3ds write outside its buffers, and
    // what follows depends on the memory layout: the only promise there is that the parent
    // carries on.
    bool mustFail = true;
};

std::vector<BadFile> BadFiles() {
    return {
        {"empty", [] { return std::vector<uint8_t>{}; }},
        {"not a 3DS file",
         [] {
             std::string text = "This is a text file, not a model.\n";
             return std::vector<uint8_t>(text.begin(), text.end());
         }},
        {"cut in half (lib3ds would read on past the end)",
         [] {
             std::vector<uint8_t> bytes = Sample();
             bytes.resize(bytes.size() / 2);
             return bytes;
         }},
        {"main chunk longer than the file",
         [] {
             std::vector<uint8_t> bytes = Sample();
             PutU32(bytes, 2, 0x7FFFFFFF);
             return bytes;
         }},
        {"child chunk of size zero (lib3ds loops)",
         [] { return Damaged(0x4110, [](auto& b, size_t at) { PutU32(b, at + 2, 0); }); }},
        {"node that is its own parent (lib3ds recurses)",
         [] {
             FixtureFile file = SampleFixture();
             file.selfParentNode = 2;
             return ThreeDsFileBytes(file);
         }},
        {"key count of two billion (lib3ds allocates without bound)",
         [] {
             // A track chunk: 6 header bytes, flags u16, two u32, then the key count u32.
             return Damaged(0xB020,
                            [](auto& b, size_t at) { PutU32(b, at + 6 + 2 + 8, 0x7FFFFFF0); });
         }},
        {"material group naming a face past the list (lib3ds writes outside it)",
         [] {
             // 6 header bytes, the material's name and its zero, the face count, the first index.
             return Damaged(0x4130, [](auto& b, size_t at) {
                 size_t name = std::strlen(reinterpret_cast<const char*>(&b[at + 6])) + 1;
                 PutU16(b, at + 6 + name + 2, 60000);
             });
         },
         false},
        {"point count larger than the points stored",
         [] { return Damaged(0x4110, [](auto& b, size_t at) { PutU16(b, at + 6, 65535); }); },
         false},
    };
}

TEST(ThreeDsDamaged, EachDamagedFileCostsOneErrorLineAndNothingElse) {
    TempDir dir;
    ChildLimits limits = TestLimits();
    for (const BadFile& bad : BadFiles()) {
        SCOPED_TRACE(bad.name);
        std::string path = dir.Write("bad.3ds", bad.bytes());
        RecordingSink sink;
        bool converted = Convert3dsFile(path, sink.Sink(), &limits);
        if (bad.mustFail) {
            EXPECT_FALSE(converted);
        }
        if (!converted) {
            ASSERT_EQ(sink.lines.size(), 1u);
            EXPECT_TRUE(IsNotLoadedLine(sink.lines[0], path)) << sink.lines[0];
            EXPECT_TRUE(sink.meshes.empty());
            EXPECT_TRUE(sink.instances.empty() && sink.rejected.empty());
        }
    }
}

TEST(ThreeDsDamaged, FailuresAreToldApart) {
    TempDir dir;
    ChildLimits limits = TestLimits();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ThreeDsLoadError expected;
    };
    FixtureFile selfParent = SampleFixture();
    selfParent.selfParentNode = 2;
    const Case cases[] = {
        {"refused by lib3ds", {'X', 'X', 6, 0, 0, 0}, ThreeDsLoadError::NotLoadable},
        {"endless loop", Damaged(0x4110, [](auto& b, size_t at) { PutU32(b, at + 2, 0); }),
         ThreeDsLoadError::TimedOut},
        {"endless recursion", ThreeDsFileBytes(selfParent), ThreeDsLoadError::Crashed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Write("bad.3ds", c.bytes);
        EXPECT_EQ(LoadThreeDsModel(path, &limits).error, c.expected);
    }
}

TEST(ThreeDsDamaged, MissingOrUnreadableFilesAreNotLoaded) {
    TempDir dir;
    std::string missing = dir.File("missing.3ds");
    std::string directory = dir.Path() + "folder.3ds";
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    struct Case {
        std::string path;
        std::string line;
    };
    const Case cases[] = {
        {missing, NotLoadedLine(missing, "it does not exist")},
        // What is not a file is named for what it is.
        {directory, "      ERROR: \"" + directory + "\" is a directory, not a file. (skipping)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingSink sink;
        EXPECT_FALSE(Convert3dsFile(c.path, sink.Sink()));
        EXPECT_EQ(sink.lines, std::vector<std::string>{c.line});
    }
}

TEST(ThreeDsDamaged, ManyFailedLoadsLeaveTheRunAbleToLoad) {
    // lib3ds grows a process-wide buffer with every load that fails inside nested chunks and
    // aborts the process after a few dozen of them; the child processes keep that away from
    // the run. Here an object chunk too short to hold its own header fails two levels deep.
    TempDir dir;
    std::string bad =
        dir.Write("bad.3ds", Damaged(0x4000, [](auto& b, size_t at) { PutU32(b, at + 2, 5); }));
    std::string good = dir.File("good.3ds");
    ASSERT_TRUE(WriteThreeDsFile(SampleFixture(), good));
    for (int i = 0; i < 80; ++i)
        ASSERT_EQ(LoadThreeDsModel(bad).error, ThreeDsLoadError::NotLoadable) << i;
    ThreeDsLoadResult result = LoadThreeDsModel(good);
    ASSERT_TRUE(result.model);
    EXPECT_EQ(result.model->meshes.size(), 2u);
}

} // namespace
} // namespace ardunel::test
