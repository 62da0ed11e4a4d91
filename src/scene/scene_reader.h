#pragma once

#include "scene/container.h"
#include "scene/scene.h"
#include "scene/streams.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace ardunel {

// One data-directory entry, as far as the reader uses it.
struct DirectoryEntry {
    uint32_t nameId = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t kind = 0;
};

// The state of one load: the stream, the name table and the data directory. The section readers
// (mesh records, value table) fetch their sections through it and report damage to it.
class SceneReader {
public:
    SceneReader(ByteStream& stream, LoadFailure& failure) : stream_(stream), failure_(failure) {}

    // Reads header, name table and directory. False when the file is not a scene file or is
    // damaged (the failure says which).
    bool ReadTables(const Diagnostics& diagnostics);

    const std::vector<DirectoryEntry>& Entries() const { return entries_; }
    // The entry a reference names, or null when there is no such entry.
    const DirectoryEntry* EntryOf(uint32_t reference) const;
    // The text of a name id; empty when the id is unknown.
    const std::string& NameOf(uint32_t id) const;
    bool HasName(uint32_t id) const;

    // Reads a whole section. False, with the file marked damaged, when it runs past the end.
    bool ReadSection(const DirectoryEntry& entry, std::vector<uint8_t>& bytes);
    // Reads a whole section as 32-bit words; its size must be a multiple of 4.
    bool ReadSectionWords(const DirectoryEntry& entry, std::vector<uint32_t>& words);
    // Reads `size` bytes at `offset`, or fewer when the file ends before.
    bool ReadUpTo(uint64_t offset, uint64_t size, std::vector<uint8_t>& bytes);

    // Marks the file damaged; returns false so that callers can `return Damaged(...)`.
    bool Damaged(std::string detail);

private:
    bool ReadNameTable(uint32_t offset, uint32_t count);
    bool CountSection(const DirectoryEntry& entry);
    bool ReadDirectory(uint32_t count);

    ByteStream& stream_;
    LoadFailure& failure_;
    uint64_t fileSize_ = 0;
    uint64_t sectionBytesRead_ = 0;
    std::unordered_map<uint32_t, std::string> names_;
    std::vector<DirectoryEntry> entries_;
};

// A view of 32-bit words as the little-endian bytes they were read from.
inline std::span<const uint8_t> BytesOf(const std::vector<uint32_t>& words) {
    return {reinterpret_cast<const uint8_t*>(words.data()), words.size() * 4};
}

// The mesh whose record is the directory entry `entryIndex`, with its geometry, mapping and
// material records; null when the file is damaged.
std::unique_ptr<Mesh> ReadMesh(SceneReader& reader, size_t entryIndex);

// The value trees of the value table section: the root values in record order, each owning its
// members. Nothing when the section is damaged.
std::optional<std::vector<std::unique_ptr<Value>>> ReadValueTable(SceneReader& reader,
                                                                  const DirectoryEntry& entry);

} // namespace ardunel
