#include "formats/container/container_writer.h"

#include "formats/container/container_layout.h"
#include "model/value.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ardunel {

namespace {

// A writer with a sink hands its bytes over once it holds this many.
constexpr size_t kHandOverSize = size_t{4} << 20;

} // namespace

void ContainerWriter::ReserveNames(size_t count) {
    names_.reserve(count);
    index_.reserve(count);
}

void ContainerWriter::RegisterName(std::string_view name) {
    auto found = index_.find(name);
    if (found == index_.end()) {
        names_.push_back({name.data(), static_cast<uint32_t>(name.size()), 0});
        found = index_.insert(static_cast<uint32_t>(names_.size() - 1)).first;
    }
    ++names_[*found].uses;
}

void ContainerWriter::Open(size_t capacity, size_t expectedSize) {
    diagnostics_.Print("Writing name table\n");
    // The table's bytes are laid out only at the end of the file, straight into it: a copy
    // held from here on would cost as much memory as the table, most of a large level's file.
    std::sort(names_.begin(), names_.end(), [](const Name& left, const Name& right) {
        return ByteWiseLess{}(left.Text(), right.Text());
    });
    // The positions changed: the index is built again, sized once.
    index_ = NameIndex(0, NameHash{&names_}, NameEqual{&names_});
    index_.reserve(names_.size());
    nameTableSize_ = 0;
    for (size_t i = 0; i < names_.size(); ++i) {
        index_.insert(static_cast<uint32_t>(i));
        nameTableSize_ += kRecordSize<NameEntryHead> + names_[i].size + 1;
    }
    numbered_ = true;

    capacity_ = capacity;
    entries_.clear();
    entries_.reserve(capacity);
    size_t directorySize = container::kHeaderSize + capacity * container::kEntrySize;
    if (sink_ != nullptr)
        expectedSize = std::min(expectedSize, directorySize + 2 * kHandOverSize);
    else
        expectedSize += nameTableSize_;
    out_.Bytes().reserve(expectedSize);
    out_.Zeros(directorySize);
}

uint32_t ContainerWriter::NameId(std::string_view name) const {
    if (!numbered_)
        return 0;
    auto found = index_.find(name);
    return found != index_.end() ? container::kFirstNameId + *found : 0;
}

uint32_t ContainerWriter::BeginSection(std::string_view name, uint32_t kind) {
    DirectoryEntry& entry = entries_.emplace_back();
    entry.nameId = NameId(name);
    entry.offset = static_cast<uint32_t>(End());
    entry.kind = kind;
    entry.selfReference = container::ReferenceOf(static_cast<uint32_t>(entries_.size() - 1));
    return entry.selfReference;
}

void ContainerWriter::EndSection() {
    if (entries_.empty())
        return;
    DirectoryEntry& entry = entries_.back();
    entry.size = static_cast<uint32_t>(End() - entry.offset);
    if (sink_ != nullptr && out_.Size() >= kHandOverSize)
        HandOver();
}

void ContainerWriter::HandOver() {
    sinkFailed_ = sinkFailed_ || !sink_->Append(out_.Bytes());
    handedOver_ += out_.Size();
    out_.Bytes().clear();
}

uint32_t ContainerWriter::OffsetOf(uint32_t reference) const {
    return entries_[container::IndexOf(reference)].offset;
}

void ContainerWriter::Patch(uint64_t offset, std::span<const uint8_t> data) {
    if (offset < handedOver_) {
        size_t before = static_cast<size_t>(std::min<uint64_t>(data.size(), handedOver_ - offset));
        sinkFailed_ = sinkFailed_ || !sink_->WriteAt(offset, data.first(before));
        data = data.subspan(before);
        offset += before;
    }
    if (!data.empty())
        std::memcpy(out_.Bytes().data() + (offset - handedOver_), data.data(), data.size());
}

bool ContainerWriter::CompleteFile() {
    // The directory was reserved when the writer opened and its size is fixed since: a section
    // begun beyond it would have no entry, and a slot left over would name no section.
    if (entries_.size() != capacity_) {
        diagnostics_.Print("The directory has room for %zu sections, but %zu were begun\n",
                           capacity_, entries_.size());
        return false;
    }

    index_ = NameIndex(0, NameHash{&names_}, NameEqual{&names_});
    auto nameTableOffset = static_cast<uint32_t>(End());
    AppendNameTable();
    auto fileSize = static_cast<uint32_t>(End());

    // Header and directory were reserved as zeros and are filled in now that they are known.
    // The directory goes out in pieces, so that a writer with a sink never holds all of it.
    ByteWriter piece;
    constexpr size_t kEntriesPerPiece = 4096;
    for (size_t first = 0; first < capacity_; first += kEntriesPerPiece) {
        size_t count = std::min(kEntriesPerPiece, capacity_ - first);
        piece.Bytes().assign(count * container::kEntrySize, 0);
        for (size_t i = 0; i < count; ++i)
            StoreRecord(piece.Bytes().data() + i * container::kEntrySize, entries_[first + i]);
        Patch(container::kHeaderSize + first * container::kEntrySize, piece.Bytes());
    }

    std::array<uint8_t, container::kHeaderSize> header;
    StoreRecord(header.data(),
                ContainerHeader{.magic = container::kMagic,
                                .fileSize = fileSize,
                                .entryCount = static_cast<uint32_t>(capacity_),
                                .nameCount = static_cast<uint32_t>(names_.size()),
                                .nameTableSize = static_cast<uint32_t>(nameTableSize_),
                                .nameTableOffset = nameTableOffset});
    Patch(0, header);
    return true;
}

void ContainerWriter::AppendNameTable() {
    uint32_t id = container::kFirstNameId;
    for (const Name& name : names_) {
        WriteRecord(out_, NameEntryHead{.id = id++, .length = name.size + 1, .uses = name.uses});
        out_.CString(name.Text());
        if (sink_ != nullptr && out_.Size() >= kHandOverSize)
            HandOver();
    }
}

std::optional<std::vector<uint8_t>> ContainerWriter::Finish() {
    if (sink_ != nullptr || !CompleteFile())
        return std::nullopt;
    return std::move(out_.Bytes());
}

bool ContainerWriter::FinishToSink() {
    if (sink_ == nullptr || !CompleteFile())
        return false;
    HandOver();
    return !sinkFailed_;
}

} // namespace ardunel
