#include "formats/container/scene_writer.h"
#include "formats/container/value_table_records.h"

#include <absl/container/flat_hash_map.h>
#include <algorithm>

namespace ardunel {

namespace {

struct NameUse {
    uint32_t count = 0;
    uint32_t index = 0;
};

// Views of the values' own names: a level has a name for each of its hundreds of thousands of
// meshes, and a tree of copies would cost more than the table.
using NameMap = absl::flat_hash_map<std::string_view, NameUse>;

// Counts the values of each name, each value before its members, and numbers every value
// among those of its name.
uint32_t CountNames(Value& value, NameMap& names) {
    NameUse& use = names[value.name];
    value.nameOrdinal = static_cast<int32_t>(use.count++);
    uint32_t reached = 1;
    if (value.IsGroup()) {
        for (auto& member : value.children)
            reached += CountNames(*member, names);
    }
    return reached;
}

// Writes members before their group, numbering the records as they go.
void WriteValue(ByteWriter& out, Value& value, const NameMap& names, int32_t& counter) {
    if (value.IsGroup()) {
        for (auto& member : value.children)
            WriteValue(out, *member, names, counter);
    }
    value.tableIndex = counter++;
    WriteRecord(out, value_table::RecordHead{
                         .type = static_cast<uint16_t>(static_cast<uint32_t>(value.type)),
                         .tableIndex = value.tableIndex,
                         .nameIndex = names.at(value.name).index});
    switch (value.type) {
    case ValueType::Bool:
        out.U8(value.BoolValue() ? 1 : 0);
        break;
    case ValueType::Int:
    case ValueType::Float:
        out.U32(value.payload);
        break;
    case ValueType::String:
        out.CString(value.text);
        break;
    case ValueType::Group:
        out.U32(static_cast<uint32_t>(value.children.size()));
        for (const auto& member : value.children)
            WriteRecord(out, value_table::Member{static_cast<uint32_t>(member->tableIndex)});
        break;
    default: // a code without payload
        break;
    }
    WriteRecord(out, value_table::RecordTail{value.tableIndex});
}

} // namespace

void WriteValueTable(ContainerWriter& writer, const std::vector<Mesh*>& meshes) {
    std::vector<Value*> groups;
    for (Mesh* mesh : meshes) {
        if (mesh->values && mesh->values->IsGroup())
            groups.push_back(mesh->values.get());
    }

    NameMap names;
    // Usually one name per group, its mesh's, and a few shared by the members.
    names.reserve(groups.size() + 64);
    uint32_t valueCount = 0;
    for (Value* group : groups)
        valueCount += CountNames(*group, names);
    // The table lists the names in byte-wise order; a name's index is its place there.
    std::vector<NameMap::value_type*> ordered;
    ordered.reserve(names.size());
    for (auto& entry : names)
        ordered.push_back(&entry);
    std::sort(ordered.begin(), ordered.end(), [](const auto* left, const auto* right) {
        return ByteWiseLess{}(left->first, right->first);
    });

    ByteWriter& out = writer.Out();
    auto nameCount = static_cast<uint32_t>(names.size());
    WriteRecord(out, value_table::NameCounts{nameCount, nameCount});
    uint32_t index = 0;
    for (auto* entry : ordered) {
        auto& [name, use] = *entry;
        use.index = index++;
        out.CString(name);
        WriteRecord(out, value_table::NameTail{use.index, use.count});
    }
    WriteRecord(out, value_table::ValueCounts{valueCount, valueCount});

    int32_t counter = 0;
    for (Value* group : groups)
        WriteValue(out, *group, names, counter);
}

} // namespace ardunel
