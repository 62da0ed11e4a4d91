#pragma once

#include "formats/container/container.h"
#include "formats/container/container_records.h"
#include "formats/container/streams.h"
#include "model/scene.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ardunel {

// The state of one load: the stream, the name table and the data directory. The section readers
// (mesh records, value table) fetch their sections through it and report damage to it.
class SceneReader {
public:
    SceneReader(ByteStream& stream, LoadFailure& failure) : stream_(stream), failure_(failure) {}

    // For a read that skips most of the file: a smaller window, so that the sections skipped
    // are not read along with those wanted.
    void ReadSparsely() { windowSize_ = kSparseWindowSize; }

    // Reads header, name table and directory. False when the file is not a scene file or is
    // damaged (the failure says which).
    bool ReadTables(const Diagnostics& diagnostics);

    const std::vector<DirectoryEntry>& Entries() const { return entries_; }
    // The entry a reference names, or null when there is no such entry.
    const DirectoryEntry* EntryOf(uint32_t reference) const;
    // The text of a name id; empty when the id is unknown. Valid while the reader lives.
    std::string_view NameOf(uint32_t id) const;
    bool HasName(uint32_t id) const;
    // The text of a name id, or nothing when the id is unknown.
    std::optional<std::string_view> FindNameText(uint32_t id) const;

    // The bytes of a whole section, valid until the next read through the reader. Nothing,
    // with the file marked damaged, when it runs past the end.
    std::optional<std::span<const uint8_t>> SectionBytes(const DirectoryEntry& entry);
    // The first `size` bytes of a section, or fewer when the section is shorter; nothing, with the
    // file marked damaged, when the section runs past the end of the file.
    std::optional<std::span<const uint8_t>> SectionHead(const DirectoryEntry& entry, uint64_t size);
    // Reads a whole section as 32-bit words; its size must be a multiple of 4.
    bool ReadSectionWords(const DirectoryEntry& entry, std::vector<uint32_t>& words);
    // The bytes of a section that ReadSectionWords would accept, valid until the next read
    // through the reader; nothing when it would refuse the section.
    std::optional<std::span<const uint8_t>> SectionWordBytes(const DirectoryEntry& entry);
    // `size` bytes at `offset`, or fewer when the file ends before; valid until the next read
    // through the reader. Nothing when the offset lies past the end or the stream fails.
    std::optional<std::span<const uint8_t>> BytesUpTo(uint64_t offset, uint64_t size);

    // Marks the file damaged; returns false so that callers can `return Damaged(...)`.
    bool Damaged(std::string detail);

private:
    static constexpr uint64_t kWindowSize = uint64_t{1} << 20;
    static constexpr uint64_t kSparseWindowSize = uint64_t{64} << 10;

    // The text lies in the file when the stream holds it in memory, else in `nameTexts_`: a
    // level has a million names, and a string each would cost more than the texts.
    struct Name {
        uint32_t id = 0;
        uint32_t size = 0;
        uint64_t offset = 0;
    };

    bool ReadNameTable(uint32_t offset, uint32_t count);
    void IndexNames();
    const Name* FindName(uint32_t id) const;
    std::string_view TextOf(const Name& name) const;
    bool CountSection(const DirectoryEntry& entry);
    bool ReadDirectory(uint32_t count);
    std::optional<std::span<const uint8_t>> View(uint64_t offset, uint64_t size);

    ByteStream& stream_;
    LoadFailure& failure_;
    uint64_t fileSize_ = 0;
    uint64_t sectionBytesRead_ = 0;
    // Sorted by id, one entry per id. When the ids run without a gap, as the writers number
    // them, a name is found by its distance from the first.
    std::vector<Name> names_;
    std::vector<char> nameTexts_;
    bool namesDense_ = false;
    std::vector<DirectoryEntry> entries_;
    // The whole file when the stream holds it in memory. Otherwise sections are read through
    // `window_`, a block of the file read at once: the sections of a level lie one after
    // another, and a seek and a read per section cost far more than the bytes when meshes are
    // small. A section larger than half the window is read on its own into `large_`.
    std::span<const uint8_t> whole_;
    std::vector<uint8_t> window_;
    uint64_t windowSize_ = kWindowSize;
    uint64_t windowStart_ = 0;
    std::vector<uint8_t> large_;
};

// A view of 32-bit words as the little-endian bytes they were read from.
inline std::span<const uint8_t> BytesOf(const std::vector<uint32_t>& words) {
    return {reinterpret_cast<const uint8_t*>(words.data()), words.size() * 4};
}

// How much of each mesh a load reads.
enum class MeshParts {
    Everything,
    // The name and the materials; the geometry record is neither read nor decoded, and of the
    // mapping record only the reference to the material record is read.
    NameAndMaterials,
    // Everything decoded, but the geometry and mapping records as read are not kept: the meshes
    // are for reading, by checks and figures. Written back, their records would be rebuilt from
    // the decoded form.
    Decoded,
};

// The mesh whose record is the directory entry `entryIndex`, with its geometry, mapping and
// material records; null when the file is damaged.
std::unique_ptr<Mesh> ReadMesh(SceneReader& reader, size_t entryIndex,
                               MeshParts parts = MeshParts::Everything);

// The value trees of the value table section: the root values in record order, each owning its
// members. Nothing when the section is damaged.
std::optional<std::vector<std::unique_ptr<Value>>> ReadValueTable(SceneReader& reader,
                                                                  const DirectoryEntry& entry);
// Reads the value table section as ReadValueTable does and refuses exactly the sections it
// refuses, but keeps no value: for a read that only needs to know the table loads.
bool CheckValueTable(SceneReader& reader, const DirectoryEntry& entry);

} // namespace ardunel
