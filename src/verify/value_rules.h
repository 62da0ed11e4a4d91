#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace ardunel {

// What the string of a value that a rule matches names.
enum class RefKind : uint32_t {
    MeshName = 1,
    InstanceName = 2,
    PlainText = 4,
    TextureName = 8,
};

// A count limit that stands for "any number".
inline constexpr int32_t kNoCountLimit = 9999999;

// One row of the built-in rules for a class of value groups: which members the group must or may
// hold, how often, and what their strings name. Every member a rule matches must be a String.
struct ValueRule {
    // The name shown in messages; the name matched exactly when `isPattern` is false.
    std::string_view displayName;
    // The name pattern matched when `isPattern` is true; equal to `displayName` otherwise.
    std::string_view matchName;
    bool isPattern = false;
    int32_t minCount = 0;
    int32_t maxCount = kNoCountLimit;
    RefKind refKind = RefKind::PlainText;
};

using RuleList = std::span<const ValueRule>;

// The rules of each class, applied in this order.
inline constexpr std::array<ValueRule, 1> kTerrainPlacementRules = {{
    {"File", "File", false, 1, 1, RefKind::PlainText},
}};

inline constexpr std::array<ValueRule, 2> kCInstanceRules = {{
    {"Anim%02d", "Anim%d", true, 0, kNoCountLimit, RefKind::TextureName},
    {"Detail%d", "Detail%d", true, 0, kNoCountLimit, RefKind::MeshName},
}};

inline constexpr std::array<ValueRule, 6> kCAnimalRules = {{
    {"Body", "Body", false, 1, 1, RefKind::MeshName},
    {"DetailShadow", "DetailShadow", false, 0, 1, RefKind::MeshName},
    {"Head", "Head", false, 1, 1, RefKind::MeshName},
    {"Mesh", "Mesh", false, 0, 1, RefKind::MeshName},
    {"Physics", "Physics", false, 0, 1, RefKind::MeshName},
    {"Tail", "Tail", false, 1, 1, RefKind::MeshName},
}};

inline constexpr std::array<ValueRule, 5> kPlayerRules = {{
    {"A%02d", "A%d", true, 13, 13, RefKind::MeshName},
    {"Anim%02d", "Anim%d", true, 0, kNoCountLimit, RefKind::TextureName},
    {"Body", "Body", false, 1, 1, RefKind::MeshName},
    {"Foot", "Foot", false, 1, 1, RefKind::MeshName},
    {"Hand", "Hand", false, 1, 1, RefKind::MeshName},
}};

// A string member whose name begins with one of these never names an instance.
inline constexpr std::array<std::string_view, 10> kNonReferencePrefixes = {
    "Anim",        "Class",      "EmptyClipSample", "File",          "LevelName",
    "OverlayText", "RingSample", "Sample",          "SoundMaterial", "Type",
};

} // namespace ardunel
