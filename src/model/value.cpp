/*
 * Builds, copies, searches, edits and destroys trees of named values, and keeps top-level trees in
 * a table by name. Queries and edits by member name go through one FindChild scan, so they agree
 * on which duplicate counts and on null or non-group input. Lookups return plain pointers into the
 * tree, which stay valid while a member list grows, because the list holds pointers to heap
 * values. MakeValue and CloneValue hand ownership to the caller, Insert takes it and Remove gives
 * it back.
 */
#include "model/value.h"

namespace ardunel {

Value::~Value() {
    // Move every descendant into one flat list before any of them is destroyed, so each
    // destructor that runs finds its own member list already empty.
    std::vector<std::unique_ptr<Value>> pending = std::move(children);
    // The list grows during the walk, so the size is read again each pass: A(B, C), D becomes A,
    // D, B, C.
    for (size_t i = 0; i < pending.size(); ++i) {
        auto& members = pending[i]->children;
        for (auto& member : members)
            pending.push_back(std::move(member));
        // The moves left null pointers here, which this value's own destructor would otherwise
        // dereference.
        members.clear();
    }
}

std::unique_ptr<Value> MakeValue(ValueType type, std::string name) {
    auto value = std::make_unique<Value>();
    value->type = type;
    value->name = std::move(name);
    return value;
}

// Recurses once per nesting level, and the copy keeps the original's table index and ordinal.
std::unique_ptr<Value> CloneValue(const Value& value) {
    auto copy = MakeValue(value.type, value.name);
    copy->text = value.text;
    copy->payload = value.payload;
    copy->tableIndex = value.tableIndex;
    copy->nameOrdinal = value.nameOrdinal;
    copy->children.reserve(value.children.size());
    for (const auto& member : value.children)
        copy->children.push_back(CloneValue(*member));
    return copy;
}

const Value* FindChild(const Value* group, std::string_view name) {
    if (group == nullptr || !group->IsGroup())
        return nullptr;
    for (const auto& member : group->children) {
        if (member->name == name)
            return member.get();
    }
    return nullptr;
}

Value* FindChild(Value* group, std::string_view name) {
    // The cast to const selects the other overload; without it this function would call itself
    // forever.
    return const_cast<Value*>(FindChild(static_cast<const Value*>(group), name));
}

std::string GetClass(const Value* group) {
    const Value* member = FindChild(group, "Class");
    return member != nullptr ? member->text : std::string();
}

bool HasValue(const Value* group, std::string_view name, ValueType type) {
    const Value* member = FindChild(group, name);
    return member != nullptr && (type == kAnyValueType || member->type == type);
}

bool HasInt(const Value* group, std::string_view name, int32_t value) {
    const Value* member = FindChild(group, name);
    // The type is checked first because the payload is raw bits: Float 1.0 would read as Int
    // 1065353216.
    return member != nullptr && member->type == ValueType::Int && member->IntValue() == value;
}

bool HasBool(const Value* group, std::string_view name, bool value) {
    const Value* member = FindChild(group, name);
    return member != nullptr && member->type == ValueType::Bool && member->BoolValue() == value;
}

bool HasString(const Value* group, std::string_view name, std::string_view text) {
    const Value* member = FindChild(group, name);
    return member != nullptr && member->type == ValueType::String && member->text == text;
}

float GetFloat(const Value* group, std::string_view name, float fallback) {
    const Value* member = FindChild(group, name);
    if (member == nullptr || member->type != ValueType::Float)
        return fallback;
    return member->FloatValue();
}

float GetDiffuse(const Value* group) {
    const Value* member = FindChild(group, "Diffuse");
    // The bits are not converted, so an Int 1 gives about 1.4e-45, not 1.0.
    return member != nullptr ? member->FloatValue() : 1.0f;
}

Value* FindOrAddChild(Value* group, std::string_view name) {
    if (group == nullptr || !group->IsGroup())
        return nullptr;
    if (Value* member = FindChild(group, name))
        return member;
    group->children.push_back(MakeValue(ValueType{0}, std::string(name)));
    return group->children.back().get();
}

void SetFloat(Value* group, std::string_view name, float value) {
    Value* member = FindOrAddChild(group, name);
    if (member == nullptr)
        return;
    // The member may have been a group or a string, and a Float keeps neither members nor text.
    member->children.clear();
    member->text.clear();
    member->type = ValueType::Float;
    member->SetFloat(value);
}

// The name stays, so lookups in the parent still find the value.
void ClearValue(Value& value) {
    value.children.clear();
    value.text.clear();
    value.type = ValueType::Int;
    value.payload = 0;
    value.tableIndex = -1;
    value.nameOrdinal = -1;
}

Value* ValueTable::Find(std::string_view name) const {
    auto found = entries_.find(name);
    return found != entries_.end() ? found->second.get() : nullptr;
}

bool ValueTable::Insert(const std::string& name, std::unique_ptr<Value>&& value) {
    // Checked before emplace, which may consume the pointer even when the key exists.
    if (entries_.find(name) != entries_.end())
        return false;
    entries_.emplace(name, std::move(value));
    return true;
}

std::unique_ptr<Value> ValueTable::Remove(std::string_view name) {
    auto found = entries_.find(name);
    if (found == entries_.end())
        return nullptr;
    // Taken out before the erase, which would destroy the value with its entry.
    std::unique_ptr<Value> value = std::move(found->second);
    entries_.erase(found);
    return value;
}

} // namespace ardunel
