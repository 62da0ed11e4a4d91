/*
 * Flattens the metadata tree of one assimp node into a single list of typed values. PropertiesOf
 * hands the tree to a PropertyCollector, whose Add walks the entries of one level and whose
 * AddEntry converts each of them and calls Add again for nested metadata. Nesting survives only as
 * a depth number beside each value, so the order of the list carries meaning. Entries that are
 * refused raise a counter instead of failing the whole node.
 */
#include "import/assimp_properties.h"

#include "import/three_ds_wire.h"

#include <algorithm>
#include <assimp/scene.h>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace ardunel {

namespace {

// Properties every FBX node may carry for the modeller's own use (transform limits, pivots,
// visibility, what the exporting program keeps for itself); assimp's "IsNull" tells whether
// the node holds an object. None of them is a value of the object in the game.
constexpr std::string_view kFbxNodeProperties[] = {
    "AxisLen",
    "Casts Shadows",
    "currentUVSet",
    "DefaultAttributeIndex",
    "Freeze",
    "GeometricRotation",
    "GeometricScaling",
    "GeometricTranslation",
    "InheritType",
    "IsNull",
    "Lcl Rotation",
    "Lcl Scaling",
    "Lcl Translation",
    "lockInfluenceWeights",
    "LODBox",
    "LookAtProperty",
    "MaxDampRangeX",
    "MaxDampRangeY",
    "MaxDampRangeZ",
    "MaxDampStrengthX",
    "MaxDampStrengthY",
    "MaxDampStrengthZ",
    "MaxHandle",
    "MinDampRangeX",
    "MinDampRangeY",
    "MinDampRangeZ",
    "MinDampStrengthX",
    "MinDampStrengthY",
    "MinDampStrengthZ",
    "NegativePercentShapeSupport",
    "PostRotation",
    "PreferedAngleX",
    "PreferedAngleY",
    "PreferedAngleZ",
    "PreRotation",
    "Primary Visibility",
    "QuaternionInterpolate",
    "Receive Shadows",
    "RotationActive",
    "RotationMax",
    "RotationMaxX",
    "RotationMaxY",
    "RotationMaxZ",
    "RotationMin",
    "RotationMinX",
    "RotationMinY",
    "RotationMinZ",
    "RotationOffset",
    "RotationOrder",
    "RotationPivot",
    "RotationSpaceForLimitOnly",
    "RotationStiffnessX",
    "RotationStiffnessY",
    "RotationStiffnessZ",
    "ScalingActive",
    "ScalingMax",
    "ScalingMaxX",
    "ScalingMaxY",
    "ScalingMaxZ",
    "ScalingMin",
    "ScalingMinX",
    "ScalingMinY",
    "ScalingMinZ",
    "ScalingOffset",
    "ScalingPivot",
    "Show",
    "TranslationActive",
    "TranslationMax",
    "TranslationMaxX",
    "TranslationMaxY",
    "TranslationMaxZ",
    "TranslationMin",
    "TranslationMinX",
    "TranslationMinY",
    "TranslationMinZ",
    "UpVectorProperty",
    "Visibility",
    "Visibility Inheritance",
};

// assimp's key for the text 3ds Max keeps of an object's user-defined properties.
constexpr std::string_view kMaxUserText = "UserProperties";

// The match is exact and case-sensitive, so "visibility" is kept as a user's value while
// "Visibility" is passed over.
bool IsFbxNodeProperty(std::string_view name) {
    return std::find(std::begin(kFbxNodeProperties), std::end(kFbxNodeProperties), name) !=
           std::end(kFbxNodeProperties);
}

// The stated length is capped at the array's last usable byte before anything is read, so a wrong
// length cannot lead outside the string. The text also ends at the first zero byte, even when the
// length says more.
std::string Text(const aiString& text) {
    return std::string(text.data, strnlen(text.data, std::min<size_t>(text.length, MAXLEN - 1)));
}

// Checks nothing: the caller must have seen that mData is not null and that mType stands for T.
template <typename T> const T* EntryData(const aiMetadataEntry& entry) {
    return static_cast<const T*>(entry.mData);
}

class PropertyCollector {
public:
    explicit PropertyCollector(ThreeDsProperties& out) : out_(out) {}

    void Add(const aiMetadata& metadata, uint8_t depth) {
        if (metadata.mKeys == nullptr || metadata.mValues == nullptr)
            return;
        for (unsigned i = 0; i < metadata.mNumProperties; ++i) {
            const std::string name = Text(metadata.mKeys[i]);
            const aiMetadataEntry& entry = metadata.mValues[i];
            // Only the top level is filtered: inside a group these names are ordinary members.
            // Skipped entries do not count as left out.
            if (depth == 0 && IsFbxNodeProperty(name))
                continue;
            if (depth == 0 && name == kMaxUserText) {
                // 3ds Max's free text is no list of values; it is told when it says something.
                if (entry.mType == AI_AISTRING && entry.mData != nullptr &&
                    Text(*EntryData<aiString>(entry)).empty())
                    continue;
                LeaveOut();
                continue;
            }
            AddEntry(name, entry, depth);
        }
    }

private:
    void AddEntry(const std::string& name, const aiMetadataEntry& entry, uint8_t depth) {
        ThreeDsProperty property;
        property.depth = depth;
        property.name = name;
        // The null test must come first, because Convert reads through mData. A group passes
        // Convert by its type alone; its members are looked at later.
        if (entry.mData == nullptr || !Convert(entry, property) || name.empty() ||
            name.size() > kThreeDsMaxNameBytes || out_.values.size() >= kThreeDsMaxProperties) {
            LeaveOut();
            return;
        }
        if (property.type != ValueType::Group) {
            out_.values.push_back(std::move(property));
            return;
        }
        // A group at the depth limit is dropped together with its members and counts once, however
        // many it holds. This also bounds the recursion between Add and AddEntry.
        if (depth >= kThreeDsMaxPropertyDepth) {
            LeaveOut();
            return;
        }
        // The group goes in before its members, which follow at depth + 1: {a, g: {b}, c} becomes
        // a at 0, g at 0, b at 1, c at 0. Pushing it later would put the members under the wrong
        // parent.
        out_.values.push_back(std::move(property));
        Add(*EntryData<aiMetadata>(entry), static_cast<uint8_t>(depth + 1));
    }

    // The property's type and payload; false for what no value holds.
    static bool Convert(const aiMetadataEntry& entry, ThreeDsProperty& property) {
        // The payload is 32 bits wide whatever the type; strings use the text field instead, and
        // groups need neither. Types without a case, such as vectors, are refused.
        switch (entry.mType) {
        case AI_BOOL:
            property.type = ValueType::Bool;
            property.payload = *EntryData<bool>(entry) ? 1 : 0;
            return true;
        case AI_INT32:
            return SetWhole(*EntryData<int32_t>(entry), property);
        case AI_UINT64:
            // A double holds integers exactly only up to 2^53, but values that large are beyond an
            // Int and end as a rounded Float anyway.
            return SetWhole(static_cast<double>(*EntryData<uint64_t>(entry)), property);
        case AI_FLOAT:
            return SetFloat(*EntryData<float>(entry), property);
        case AI_DOUBLE:
            return SetFloat(*EntryData<double>(entry), property);
        case AI_AISTRING:
            property.type = ValueType::String;
            property.text = Text(*EntryData<aiString>(entry));
            return property.text.size() <= kThreeDsMaxReferenceBytes;
        case AI_AIMETADATA:
            property.type = ValueType::Group;
            return true;
        default:
            return false;
        }
    }

    // A double holds every int32_t exactly, so the range test is exact: 2147483647 stays an Int
    // and 2147483648 becomes a Float. Negative numbers are stored as their two's complement bits,
    // -1 as 0xFFFFFFFF.
    static bool SetWhole(double value, ThreeDsProperty& property) {
        if (value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max())
            return SetFloat(value, property);
        property.type = ValueType::Int;
        property.payload = static_cast<uint32_t>(static_cast<int32_t>(value));
        return true;
    }

    // Finiteness is tested after narrowing, so a double such as 1e300, finite itself but too large
    // for a float, is refused along with NaN and infinity. The payload holds the float's bits, not
    // its rounded number.
    static bool SetFloat(double value, ThreeDsProperty& property) {
        const auto single = static_cast<float>(value);
        if (!std::isfinite(single))
            return false;
        property.type = ValueType::Float;
        property.payload = std::bit_cast<uint32_t>(single);
        return true;
    }

    // The count stops at 65535 instead of wrapping round to 0, which would read as nothing left
    // out.
    void LeaveOut() {
        if (out_.leftOut < std::numeric_limits<uint16_t>::max())
            ++out_.leftOut;
    }

    ThreeDsProperties& out_;
};

} // namespace

ThreeDsProperties PropertiesOf(const aiMetadata& metadata, const std::string& mesh) {
    ThreeDsProperties properties;
    properties.mesh = mesh;
    PropertyCollector(properties).Add(metadata, 0);
    return properties;
}

} // namespace ardunel
