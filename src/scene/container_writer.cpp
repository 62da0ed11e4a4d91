/*
 * Builds a container file in one growing buffer whose header and directory are filled in last.
 * RegisterName counts the names, and Open numbers them, serialises the name table and reserves
 * zeroed space at the front. Each BeginSection then records the current end of the buffer as the
 * section's offset, the caller appends the content through Out, and EndSection derives the size.
 * Finish appends the name table and patches the reserved space, so all names must be registered
 * before Open.
 */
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
    // The map's order gives the ids, so the table is sorted by name and the ids rise by one from
    // entry to entry.
    for (auto& [name, slot] : names_) {
        slot.id = id++;
        table.U32(slot.id);
        table.U32(static_cast<uint32_t>(name.size() + 1));
        table.U32(slot.uses);
        table.CString(name);
    }
    nameTable_ = std::move(table.Bytes());

    capacity_ = capacity;
    entries_.clear();
    entries_.reserve(capacity);
    out_.Bytes().reserve(expectedSize + nameTable_.size());
    out_.Zeros(container::kHeaderSize + capacity * container::kEntrySize);
}

uint32_t ContainerWriter::NameId(std::string_view name) const {
    auto found = names_.find(name);
    // 0 stands for a name that was not registered, and is also what a registered name yields
    // before Open.
    return found != names_.end() ? found->second.id : 0;
}

uint32_t ContainerWriter::BeginSection(std::string_view name, uint32_t kind) {
    Entry& entry = entries_.emplace_back();
    entry.nameId = NameId(name);
    entry.offset = static_cast<uint32_t>(out_.Size());
    entry.kind = kind;
    entry.selfReference = container::ReferenceOf(static_cast<uint32_t>(entries_.size() - 1));
    return entry.selfReference;
}

void ContainerWriter::EndSection() {
    if (entries_.empty())
        return;
    Entry& entry = entries_.back();
    // Everything appended since BeginSection counts: a section begun at 200 with the buffer now at
    // 260 has size 60.
    entry.size = static_cast<uint32_t>(out_.Size() - entry.offset);
}

uint32_t ContainerWriter::OffsetOf(uint32_t reference) const {
    // The reference must come from BeginSection, as the index is not checked.
    return entries_[container::IndexOf(reference)].offset;
}

std::optional<std::vector<uint8_t>> ContainerWriter::Finish() {
    // The directory was reserved when the writer opened and its size is fixed since: a section
    // begun beyond it would have no entry, and a slot left over would name no section.
    if (entries_.size() != capacity_) {
        diagnostics_.Print("The directory has room for %zu sections, but %zu were begun\n",
                           capacity_, entries_.size());
        return std::nullopt;
    }

    // Taken before the append, while the buffer's end is still where the name table will start.
    auto nameTableOffset = static_cast<uint32_t>(out_.Size());
    out_.Raw(nameTable_);

    // Header and directory were reserved as zeros; only the fields that are not 0 are filled.
    for (size_t i = 0; i < capacity_; ++i) {
        const Entry& entry = entries_[i];
        size_t slot = container::kHeaderSize + i * container::kEntrySize;
        out_.Patch32(slot + container::kEntryNameId, entry.nameId);
        out_.Patch32(slot + container::kEntryOffset, entry.offset);
        out_.Patch32(slot + container::kEntrySizeField, entry.size);
        out_.Patch32(slot + container::kEntryKind, entry.kind);
        out_.Patch32(slot + container::kEntrySelfReference, entry.selfReference);
    }

    out_.Patch32(container::kHeaderMagic, container::kMagic);
    // The name table is already in the buffer, so this is the size of the whole file.
    out_.Patch32(container::kHeaderFileSize, static_cast<uint32_t>(out_.Size()));
    out_.Patch32(container::kHeaderEntryCount, static_cast<uint32_t>(capacity_));
    out_.Patch32(container::kHeaderNameCount, static_cast<uint32_t>(names_.size()));
    out_.Patch32(container::kHeaderNameTableSize, static_cast<uint32_t>(nameTable_.size()));
    out_.Patch32(container::kHeaderNameTableOffset, nameTableOffset);
    out_.Patch32(container::kHeaderConstant12, 12);
    out_.Patch32(container::kHeaderConstant10, 10);
    return std::move(out_.Bytes());
}

} // namespace ardunel
