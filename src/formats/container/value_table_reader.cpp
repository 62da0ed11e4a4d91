#include "base/byte_cursor.h"
#include "formats/container/scene_reader.h"
#include "formats/container/value_table_records.h"

#include <absl/container/flat_hash_map.h>

namespace ardunel {

namespace {

// Record numbers of the members of every group, flat: the members of record i are
// numbers[first[i]] up to numbers[first[i + 1]].
struct MemberLists {
    std::vector<uint32_t> numbers;
    std::vector<uint32_t> first;

    size_t Begin(size_t record) const { return first[record]; }
    size_t End(size_t record) const { return first[record + 1]; }
};

bool ReadPayload(ByteCursor& cursor, Value& value, MemberLists& members) {
    switch (value.type) {
    case ValueType::Bool:
        value.SetBool(cursor.U8() != 0);
        break;
    case ValueType::Int:
    case ValueType::Float:
        value.payload = cursor.U32();
        break;
    case ValueType::String:
        value.text = cursor.CString();
        break;
    case ValueType::Group: {
        uint32_t count = cursor.U32();
        if (!cursor.CanRead(count, value_table::kMemberSize))
            return false;
        for (uint32_t i = 0; i < count; ++i)
            members.numbers.push_back(TakeRecord<value_table::Member>(cursor).number);
        break;
    }
    default: // a code without payload
        break;
    }
    return cursor.Ok();
}

// Each value has at most one group; values that no walk from a root reaches lie on a cycle
// (a group that is its own member, directly or further down). Also bounds the nesting.
bool TreesAreSound(const MemberLists& members, const std::vector<bool>& isRoot) {
    size_t count = isRoot.size();
    size_t reached = 0;
    std::vector<std::pair<uint32_t, int>> stack;
    for (uint32_t root = 0; root < count; ++root) {
        if (!isRoot[root])
            continue;
        stack.push_back({root, 1});
        while (!stack.empty()) {
            auto [record, depth] = stack.back();
            stack.pop_back();
            ++reached;
            if (depth > kMaxValueDepth)
                return false;
            for (size_t i = members.Begin(record); i < members.End(record); ++i)
                stack.push_back({members.numbers[i], depth + 1});
        }
    }
    return reached == count;
}

// The names of the value table, by their index. Null, with the file marked damaged, when the
// section holds fewer names than it counts.
std::optional<absl::flat_hash_map<uint32_t, std::string>> ReadNames(SceneReader& reader,
                                                                    ByteCursor& cursor) {
    uint32_t nameCount = TakeRecord<value_table::NameCounts>(cursor).count;
    if (!cursor.CanRead(nameCount, value_table::kSmallestNameEntry)) {
        reader.Damaged("the value table holds fewer names than it counts");
        return std::nullopt;
    }
    absl::flat_hash_map<uint32_t, std::string> names;
    names.reserve(nameCount);
    for (uint32_t i = 0; i < nameCount; ++i) {
        std::string name = cursor.CString();
        names[TakeRecord<value_table::NameTail>(cursor).index] = std::move(name);
    }
    return names;
}

// Reads every value record of the section into `kept`, by record number, and lists the
// members of every group. Without `kept` each record is read over the one before it, so that a
// check of the table holds one value at a time. False, with the file marked damaged, when a
// record or a member list is.
bool ReadRecords(SceneReader& reader, const DirectoryEntry& entry, MemberLists& members,
                 std::vector<std::unique_ptr<Value>>* kept) {
    auto bytes = reader.SectionBytes(entry);
    if (!bytes)
        return false;
    ByteCursor cursor(*bytes);
    auto names = ReadNames(reader, cursor);
    if (!names)
        return false;

    uint32_t valueCount = TakeRecord<value_table::ValueCounts>(cursor).count;
    if (!cursor.CanRead(valueCount, value_table::kSmallestRecord))
        return reader.Damaged("the value table holds fewer values than it counts");

    members.first.resize(size_t{valueCount} + 1);
    if (kept != nullptr)
        kept->resize(valueCount);
    const std::string noName;
    // Every record copies its name. Names are short in practice; a table whose records all
    // name one very long name would make the reader hold many copies of it.
    uint64_t nameBudget = uint64_t{entry.size} * 8 + (uint64_t{1} << 20);
    std::unique_ptr<Value> value;
    for (uint32_t i = 0; i < valueCount; ++i) {
        if (!value)
            value = std::make_unique<Value>();
        auto head = TakeRecord<value_table::RecordHead>(cursor);
        value->type = static_cast<ValueType>(head.type);
        value->tableIndex = head.tableIndex;
        auto name = names->find(head.nameIndex);
        value->name = name != names->end() ? name->second : noName;
        if (value->name.size() > nameBudget)
            return reader.Damaged("the value table's names are longer than the file can justify");
        nameBudget -= value->name.size();
        // A group's members take 8 bytes each of the section, whose size is a 32-bit number.
        members.first[i] = static_cast<uint32_t>(members.numbers.size());
        bool ok = ReadPayload(cursor, *value, members);
        // The tail repeats the table index, which the head already gave.
        cursor.Skip(kRecordSize<value_table::RecordTail>);
        if (!ok || !cursor.Ok())
            return reader.Damaged("a value record runs past the end of the value table");
        if (kept != nullptr)
            (*kept)[i] = std::move(value);
    }
    members.first[valueCount] = static_cast<uint32_t>(members.numbers.size());
    return true;
}

// Marks every value that is the member of no group as a root. False, with the file marked
// damaged, when a group names a record that does not exist, a value has two groups, a group is
// its own member or groups nest too deeply.
bool FindRoots(SceneReader& reader, const MemberLists& members, std::vector<bool>& isRoot) {
    isRoot.assign(members.first.size() - 1, true);
    for (uint32_t number : members.numbers) {
        if (number >= isRoot.size())
            return reader.Damaged("a group names a value record that does not exist");
        if (!isRoot[number])
            return reader.Damaged("a value is the member of more than one group");
        isRoot[number] = false;
    }
    if (!TreesAreSound(members, isRoot))
        return reader.Damaged("a group is its own member, or groups nest too deeply");
    return true;
}

} // namespace

std::optional<std::vector<std::unique_ptr<Value>>> ReadValueTable(SceneReader& reader,
                                                                  const DirectoryEntry& entry) {
    std::vector<std::unique_ptr<Value>> values;
    MemberLists members;
    std::vector<bool> isRoot;
    if (!ReadRecords(reader, entry, members, &values) || !FindRoots(reader, members, isRoot))
        return std::nullopt;

    // Link members to their groups by record number.
    std::vector<Value*> records(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        records[i] = values[i].get();
    for (size_t i = 0; i < values.size(); ++i) {
        Value& group = *records[i];
        group.children.reserve(members.End(i) - members.Begin(i));
        for (size_t m = members.Begin(i); m < members.End(i); ++m)
            group.children.push_back(std::move(values[members.numbers[m]]));
    }
    std::vector<std::unique_ptr<Value>> roots;
    for (size_t i = 0; i < values.size(); ++i) {
        if (isRoot[i])
            roots.push_back(std::move(values[i]));
    }
    return roots;
}

bool CheckValueTable(SceneReader& reader, const DirectoryEntry& entry) {
    MemberLists members;
    std::vector<bool> isRoot;
    return ReadRecords(reader, entry, members, nullptr) && FindRoots(reader, members, isRoot);
}

} // namespace ardunel
