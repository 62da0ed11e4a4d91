#pragma once

#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ardunel {

// The type of a KScript value. The codes are the ones stored in the value table of the scene
// files, so they never change. A value read from a file may carry a code outside this list
// (258, for one); it is kept and written back as it came.
enum class ValueType : int32_t {
    Bool = 257,
    Int = 259,
    Float = 260,
    String = 261,
    Group = 262,
};

// Groups nested deeper than this are refused by the readers: real KScripts nest a few levels,
// and every walk over a tree is recursive.
inline constexpr int kMaxValueDepth = 1000;

// Passed to HasValue to accept a member of any type.
inline constexpr ValueType kAnyValueType = ValueType{0};

// One KScript value: a named scalar, text or group of members. Values always live on the heap
// and are owned by exactly one place: a group's member list, a mesh, or a ValueTable.
struct Value {
    Value() = default;
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    // Destroys the members without recursion, so that a deeply nested tree from a damaged file
    // cannot exhaust the stack.
    ~Value();

    // The 4-byte fields are paired, without padding between them, so that a value fits a 112-byte
    // heap block instead of a 128-byte one: a level holds several values per mesh, each a block.
    ValueType type = ValueType{0};
    // Index in the value table of a scene file; -1 until a value-table reader or writer sets it.
    int32_t tableIndex = -1;
    std::string name;
    // The text of a String; empty for the other types.
    std::string text;
    // The members of a Group, in file order; empty for the other types.
    std::vector<std::unique_ptr<Value>> children;
    // Set by the value-table writer: how many values of the same name it wrote before this one.
    int32_t nameOrdinal = -1;
    // The scalar payload. Bool, Int and Float share one 4-byte slot, so reading it as another
    // type gives the same bits reinterpreted (the texture code reads any "Diffuse" as a float).
    uint32_t payload = 0;

    bool BoolValue() const { return payload != 0; }
    int32_t IntValue() const { return static_cast<int32_t>(payload); }
    float FloatValue() const { return std::bit_cast<float>(payload); }
    void SetBool(bool value) { payload = value ? 1 : 0; }
    void SetInt(int32_t value) { payload = static_cast<uint32_t>(value); }
    void SetFloat(float value) { payload = std::bit_cast<uint32_t>(value); }

    bool IsGroup() const { return type == ValueType::Group; }
};

// A new value of the given type and name, with an empty payload.
std::unique_ptr<Value> MakeValue(ValueType type, std::string name);
// A deep copy of a value and all its members.
std::unique_ptr<Value> CloneValue(const Value& value);

// Queries on a group. `group` may be null or a value that is not a group; then there is no
// member of any name. Every lookup takes the first member of the name, in member order, with
// names compared byte for byte.
const Value* FindChild(const Value* group, std::string_view name);
Value* FindChild(Value* group, std::string_view name);
// The text of the first member named "Class", whatever its type; empty when there is none.
std::string GetClass(const Value* group);
// True when the first member of the name exists and has the type (any type for kAnyValueType).
bool HasValue(const Value* group, std::string_view name, ValueType type = kAnyValueType);
bool HasInt(const Value* group, std::string_view name, int32_t value);
bool HasBool(const Value* group, std::string_view name, bool value);
bool HasString(const Value* group, std::string_view name, std::string_view text);
// The first member of the name when it is a Float, else `fallback`.
float GetFloat(const Value* group, std::string_view name, float fallback);
// The payload of the first member named "Diffuse" read as a float, whatever its type; 1.0
// when there is none.
float GetDiffuse(const Value* group);

// The first member of the name, appending a new one (type and payload unset) when there is
// none. Null when `group` is null or not a group.
Value* FindOrAddChild(Value* group, std::string_view name);
// Makes the first member of the name a Float with the value, in place, or appends one.
void SetFloat(Value* group, std::string_view name, float value);
// Destroys the members; the value becomes an Int 0 with both writer slots -1.
void ClearValue(Value& value);

// Orders names byte by byte as unsigned values, a shorter name before every longer name that
// begins with it: every upper-case ASCII letter sorts before every lower-case one, and bytes
// above 0x7F after all ASCII.
struct ByteWiseLess {
    using is_transparent = void;
    bool operator()(std::string_view left, std::string_view right) const {
        size_t common = left.size() < right.size() ? left.size() : right.size();
        for (size_t i = 0; i < common; ++i) {
            auto l = static_cast<unsigned char>(left[i]);
            auto r = static_cast<unsigned char>(right[i]);
            if (l != r)
                return l < r;
        }
        return left.size() < right.size();
    }
};

// Top-level values by name, one per name, iterated in byte-wise name order. Holds what a value
// file reader produced until the groups are handed to the meshes that carry their names.
class ValueTable {
public:
    using Map = std::map<std::string, std::unique_ptr<Value>, ByteWiseLess>;

    Value* Find(std::string_view name) const;
    // Takes the value when the name is new. When the name is already present nothing happens,
    // `value` is left with the caller and the result is false.
    bool Insert(const std::string& name, std::unique_ptr<Value>&& value);
    // Removes the entry and hands its value to the caller; null when there is none.
    std::unique_ptr<Value> Remove(std::string_view name);
    void Clear() { entries_.clear(); }

    size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    Map::const_iterator begin() const { return entries_.begin(); }
    Map::const_iterator end() const { return entries_.end(); }

private:
    Map entries_;
};

} // namespace ardunel
