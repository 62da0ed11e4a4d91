#pragma once

#include "base/byte_writer.h"
#include "formats/container/container_records.h"
#include "platform/diagnostics.h"

#include <absl/container/flat_hash_set.h>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ardunel {

// Where a container writer sends the bytes it has laid out, so that it need not hold the whole
// file: it appends them in order, and overwrites the header, the directory and the instance
// table once they are known.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool Append(std::span<const uint8_t> data) = 0;
    virtual bool WriteAt(uint64_t offset, std::span<const uint8_t> data) = 0;
};

// Lays out a file of the container format: header, directory, sections and the name table.
// Every name a section or record uses is registered first; `Open` then numbers the names in
// byte-wise order and reserves the header and directory, sections are appended one after
// another, and `Finish` appends the name table and fills in directory and header. The file is
// built in memory, or, given a sink, handed to it a few megabytes at a time.
class ContainerWriter {
public:
    explicit ContainerWriter(const Diagnostics& diagnostics, ByteSink* sink = nullptr)
        : diagnostics_(diagnostics), sink_(sink), index_(0, NameHash{&names_}, NameEqual{&names_}) {
    }
    // The name index refers to the writer's own list.
    ContainerWriter(const ContainerWriter&) = delete;
    ContainerWriter& operator=(const ContainerWriter&) = delete;

    // Room for `count` distinct names, so that the lists are not grown midway.
    void ReserveNames(size_t count);
    // Counts one use of the name. The writer keeps a view of the text, not a copy (a level has
    // a million names): it must stay in place, unchanged, until the writer is done.
    void RegisterName(std::string_view name);
    void Open(size_t capacity, size_t expectedSize = 0);
    // The id of a registered name; valid after Open.
    uint32_t NameId(std::string_view name) const;

    // Starts a section at the current end and returns its reference. The directory has a slot
    // for each of the `capacity` sections planned at Open, no more and no fewer.
    uint32_t BeginSection(std::string_view name, uint32_t kind);
    // Records the size of the section begun last.
    void EndSection();
    // The file offset of a section, by reference.
    uint32_t OffsetOf(uint32_t reference) const;
    // Overwrites bytes of the file laid out so far, at a file offset.
    void Patch(uint64_t offset, std::span<const uint8_t> data);

    // The end of the file so far; appends go here. Records are laid out with offsets into its
    // bytes, which hold the file from `Out().Size()` bytes before End() on.
    ByteWriter& Out() { return out_; }
    uint64_t End() const { return handedOver_ + out_.Size(); }
    const Diagnostics& Progress() const { return diagnostics_; }

    // Appends the name table and fills in directory and header. Nothing when the number of
    // sections begun differs from the capacity planned at Open, or when the writer has a sink
    // (FinishToSink is for that).
    std::optional<std::vector<uint8_t>> Finish();
    // The same for a writer with a sink: false when the sections do not match the directory or
    // the sink failed.
    bool FinishToSink();

private:
    // One distinct name. The file stores a name's length in 32 bits.
    struct Name {
        const char* text = nullptr;
        uint32_t size = 0;
        uint32_t uses = 0;

        std::string_view Text() const { return {text, size}; }
    };
    // The index holds positions in `names_` and is searched by text.
    struct NameHash {
        using is_transparent = void;
        const std::vector<Name>* names;
        size_t operator()(std::string_view name) const {
            return absl::Hash<std::string_view>{}(name);
        }
        size_t operator()(uint32_t position) const { return (*this)((*names)[position].Text()); }
    };
    struct NameEqual {
        using is_transparent = void;
        const std::vector<Name>* names;
        std::string_view TextOf(std::string_view name) const { return name; }
        std::string_view TextOf(uint32_t position) const { return (*names)[position].Text(); }
        template <typename Left, typename Right>
        bool operator()(const Left& left, const Right& right) const {
            return TextOf(left) == TextOf(right);
        }
    };
    using NameIndex = absl::flat_hash_set<uint32_t, NameHash, NameEqual>;

    bool CompleteFile();
    void AppendNameTable();
    void HandOver();

    const Diagnostics& diagnostics_;
    ByteSink* sink_ = nullptr;
    bool sinkFailed_ = false;
    // The distinct names, in the order registered until Open sorts them byte-wise: a name's id
    // then follows from its position. A few words per name, as a level holds a million.
    std::vector<Name> names_;
    bool numbered_ = false;
    size_t nameTableSize_ = 0;
    // Searched for every section and record that names something; let go before the name
    // table is laid out, when no more ids are asked for.
    NameIndex index_;
    std::vector<DirectoryEntry> entries_;
    size_t capacity_ = 0;
    ByteWriter out_;
    // Bytes given to the sink so far; `out_` holds what follows them.
    uint64_t handedOver_ = 0;
};

} // namespace ardunel
