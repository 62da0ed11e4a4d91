/*
 * Decodes the value table section into trees of values. ReadValueTable reads the names, then a
 * flat run of records, while ReadPayload notes each group's members as record numbers only,
 * because a group may name records that come later. Once all records are read, it checks that
 * every value has at most one group, has TreesAreSound rule out cycles, and only then moves
 * members into their groups. Damage found on the way is reported to the reader, and no partial
 * result is returned.
 */
#include "base/byte_cursor.h"
#include "scene/scene_reader.h"
#include "scene/value_table_layout.h"

#include <absl/container/flat_hash_map.h>

namespace ardunel {

namespace {

// Record numbers of the members of every group, flat, with each record's first and end slot.
struct MemberLists {
    // Record i owns the slots from begin[i] up to, not including, end[i]; both are equal for a
    // value without members. If record 0 of three groups records 1 and 2, numbers is {1, 2}, begin
    // {0, 2, 2} and end {2, 2, 2}.
    std::vector<uint32_t> numbers;
    std::vector<size_t> begin;
    std::vector<size_t> end;
};

// Returns false when the payload runs past the end; the caller reports it. Members are appended to
// the shared list, so records must be read in order.
bool ReadPayload(ByteCursor& cursor, Value& value, MemberLists& members) {
    switch (value.type) {
    case ValueType::Bool:
        value.SetBool(cursor.U8() != 0);
        break;
    case ValueType::Int:
    case ValueType::Float:
        // Both types keep their raw 32 bits here.
        value.payload = cursor.U32();
        break;
    case ValueType::String:
        value.text = cursor.CString();
        break;
    case ValueType::Group: {
        uint32_t count = cursor.U32();
        // Tested before the loop, so a false count cannot make the list grow beyond what the
        // section could hold.
        if (!cursor.CanRead(count, value_table::kMemberSize))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            members.numbers.push_back(cursor.U32());
            cursor.Skip(4);
        }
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
    // Relies on the caller having checked that each number is below the count and appears only
    // once. That makes every record reachable by one path at most, so none is counted twice.
    size_t count = isRoot.size();
    size_t reached = 0;
    // An explicit stack, so deep nesting in the file does not use up the call stack.
    std::vector<std::pair<uint32_t, int>> stack;
    for (uint32_t root = 0; root < count; ++root) {
        if (!isRoot[root])
            continue;
        stack.push_back({root, 1});
        while (!stack.empty()) {
            auto [record, depth] = stack.back();
            stack.pop_back();
            ++reached;
            // A root has depth 1, so exactly kMaxValueDepth levels are still accepted.
            if (depth > kMaxValueDepth)
                return false;
            for (size_t i = members.begin[record]; i < members.end[record]; ++i)
                stack.push_back({members.numbers[i], depth + 1});
        }
    }
    // If record 0 is a root and records 1 and 2 are each other's members, the walk reaches 1 of 3
    // and the table is refused.
    return reached == count;
}

} // namespace

std::optional<std::vector<std::unique_ptr<Value>>> ReadValueTable(SceneReader& reader,
                                                                  const DirectoryEntry& entry) {
    auto bytes = reader.SectionBytes(entry);
    if (!bytes)
        return std::nullopt;
    ByteCursor cursor(*bytes);

    cursor.Skip(value_table::kNameGap);
    uint32_t nameCount = cursor.U32();
    cursor.Skip(value_table::kNameGap + 4);
    // Has to precede the reserve, which would otherwise allocate whatever the file claims.
    if (!cursor.CanRead(nameCount, value_table::kSmallestNameEntry)) {
        reader.Damaged("the value table holds fewer names than it counts");
        return std::nullopt;
    }
    absl::flat_hash_map<uint32_t, std::string> names;
    names.reserve(nameCount);
    for (uint32_t i = 0; i < nameCount; ++i) {
        std::string name = cursor.CString();
        uint32_t index = cursor.U32();
        cursor.Skip(4);
        // When an index occurs twice, the later name wins.
        names[index] = std::move(name);
    }

    cursor.Skip(value_table::kValueGap);
    uint32_t valueCount = cursor.U32();
    cursor.Skip(value_table::kValueGap + 4);
    // Bounds the count before four containers are sized by it.
    if (!cursor.CanRead(valueCount, value_table::kSmallestRecord)) {
        reader.Damaged("the value table holds fewer values than it counts");
        return std::nullopt;
    }

    std::vector<std::unique_ptr<Value>> values(valueCount);
    MemberLists members;
    members.begin.resize(valueCount);
    members.end.resize(valueCount);
    const std::string noName;
    // Every record copies its name. Names are short in practice; a table whose records all
    // name one very long name would make the reader hold many copies of it.
    uint64_t nameBudget = uint64_t{entry.size} * 8 + (uint64_t{1} << 20);
    for (uint32_t i = 0; i < valueCount; ++i) {
        auto value = std::make_unique<Value>();
        // The code is not checked; an unknown one falls to the default case of ReadPayload and is
        // taken to have no payload.
        value->type = static_cast<ValueType>(cursor.U16());
        cursor.Skip(1);
        value->tableIndex = cursor.I32();
        cursor.Skip(4);
        auto name = names.find(cursor.U32());
        // An unknown name id gives an empty name and is not treated as damage.
        value->name = name != names.end() ? name->second : noName;
        // Compared before subtracting, so the unsigned budget cannot wrap. A section of 1000 bytes
        // may spend 8000 + 1048576 = 1056576 bytes on names.
        if (value->name.size() > nameBudget) {
            reader.Damaged("the value table's names are longer than the file can justify");
            return std::nullopt;
        }
        nameBudget -= value->name.size();
        cursor.Skip(12);
        members.begin[i] = members.numbers.size();
        bool ok = ReadPayload(cursor, *value, members);
        members.end[i] = members.numbers.size();
        cursor.Skip(value_table::kRecordTailSize);
        // The cursor is asked again because the tail was skipped after ReadPayload made its own
        // check.
        if (!ok || !cursor.Ok()) {
            reader.Damaged("a value record runs past the end of the value table");
            return std::nullopt;
        }
        values[i] = std::move(value);
    }

    // Link members to their groups by record number; every value starts as a root.
    std::vector<bool> isRoot(valueCount, true);
    for (uint32_t number : members.numbers) {
        // The range comes first because the number indexes isRoot next.
        if (number >= valueCount) {
            reader.Damaged("a group names a value record that does not exist");
            return std::nullopt;
        }
        // Already cleared means an earlier slot claimed this value. Two owners cannot share one
        // unique_ptr, so the second claim is refused.
        if (!isRoot[number]) {
            reader.Damaged("a value is the member of more than one group");
            return std::nullopt;
        }
        isRoot[number] = false;
    }
    if (!TreesAreSound(members, isRoot)) {
        reader.Damaged("a group is its own member, or groups nest too deeply");
        return std::nullopt;
    }

    // Plain pointers are taken before anything moves. If group 0 contains group 1, values[1] is
    // null by the time record 1 has its turn, but records[1] still points to it.
    std::vector<Value*> records(valueCount);
    for (uint32_t i = 0; i < valueCount; ++i)
        records[i] = values[i].get();
    for (uint32_t i = 0; i < valueCount; ++i) {
        Value& group = *records[i];
        group.children.reserve(members.end[i] - members.begin[i]);
        for (size_t m = members.begin[i]; m < members.end[i]; ++m)
            group.children.push_back(std::move(values[members.numbers[m]]));
    }
    std::vector<std::unique_ptr<Value>> roots;
    // Members have been moved out and are null by now; only the roots are left to hand over.
    for (uint32_t i = 0; i < valueCount; ++i) {
        if (isRoot[i])
            roots.push_back(std::move(values[i]));
    }
    return roots;
}

} // namespace ardunel
