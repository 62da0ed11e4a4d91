#include "scene/container_writer.h"

#include "scene/container_layout.h"

namespace ardunel {

void ContainerWriter::RegisterName(std::string_view name) {
    auto found = names_.find(name);
    if (found == names_.end())
        found = names_.emplace(std::string(name), NameSlot{}).first;
    ++found->second.uses;
}

void ContainerWriter::Open(size_t capacity, size_t expectedSize) {
    diagnostics_.Print("Writing name table\n");
    ByteWriter table;
    uint32_t id = container::kFirstNameId;
    for (auto& [name, slot] : names_) {
        slot.id = id++;
        table.U32(slot.id);
        table.U32(static_cast<uint32_t>(name.size() + 1));
        table.U32(slot.uses);
        table.CString(name);
    }
    nameTable_ = std::move(table.Bytes());

    capacity_ = capacity;
    entries_.assign(capacity, Entry{});
    out_.Bytes().reserve(expectedSize + nameTable_.size());
    out_.Zeros(container::kHeaderSize + capacity * container::kEntrySize);
}

uint32_t ContainerWriter::NameId(std::string_view name) const {
    auto found = names_.find(name);
    return found != names_.end() ? found->second.id : 0;
}

uint32_t ContainerWriter::BeginSection(std::string_view name, uint32_t kind) {
    if (sectionCount_ == entries_.size())
        entries_.emplace_back();
    Entry& entry = entries_[sectionCount_];
    entry.nameId = NameId(name);
    entry.offset = static_cast<uint32_t>(out_.Size());
    entry.kind = kind;
    entry.selfReference = container::ReferenceOf(static_cast<uint32_t>(sectionCount_));
    return entry.selfReference;
}

void ContainerWriter::EndSection() {
    Entry& entry = entries_[sectionCount_];
    entry.size = static_cast<uint32_t>(out_.Size() - entry.offset);
    ++sectionCount_;
}

uint32_t ContainerWriter::OffsetOf(uint32_t reference) const {
    return entries_[container::IndexOf(reference)].offset;
}

std::vector<uint8_t> ContainerWriter::Finish() {
    auto nameTableOffset = static_cast<uint32_t>(out_.Size());
    out_.Raw(nameTable_);

    // The directory was reserved when the writer opened; its size is fixed by then, and a
    // section begun beyond it would have no room.
    size_t at = container::kHeaderSize;
    for (size_t i = 0; i < capacity_; ++i) {
        const Entry& entry = entries_[i];
        ByteWriter slot;
        slot.U32(entry.nameId);
        slot.U32(0);
        slot.U32(entry.offset);
        slot.U32(entry.size);
        slot.U32(0);
        slot.U32(0);
        slot.U32(entry.kind);
        slot.U32(entry.selfReference);
        std::copy(slot.Bytes().begin(), slot.Bytes().end(), out_.Bytes().begin() + at);
        at += container::kEntrySize;
    }

    ByteWriter header;
    header.U32(container::kMagic);
    header.U32(static_cast<uint32_t>(out_.Size()));
    header.U32(static_cast<uint32_t>(capacity_));
    header.U32(static_cast<uint32_t>(names_.size()));
    header.U32(static_cast<uint32_t>(nameTable_.size()));
    header.U32(nameTableOffset);
    header.U32(0);
    header.U32(12);
    header.U32(10);
    header.Zeros(container::kHeaderSize - header.Size());
    std::copy(header.Bytes().begin(), header.Bytes().end(), out_.Bytes().begin());
    return std::move(out_.Bytes());
}

} // namespace ardunel
