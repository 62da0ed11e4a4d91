#pragma once

#include <array>
#include <string_view>

namespace ardunel {

// The names of values the program reads, writes or names in its messages, outside the class
// rules' tables (which hold their own). Imported names are spelled as the known-values list
// spells them, so every one of these must be in that list.
namespace value_names {

inline constexpr std::string_view kClass = "Class";
inline constexpr std::string_view kVisible = "Visible";
inline constexpr std::string_view kMesh = "Mesh";
inline constexpr std::string_view kGeometryType = "ext_GeometryType";
inline constexpr std::string_view kImportScale = "ext_ImportScale";
inline constexpr std::string_view kTarget = "Target";
inline constexpr std::string_view kObjectName = "ObjectName";
inline constexpr std::string_view kStayNearTarget = "StayNearTarget";
inline constexpr std::string_view kEmitter = "Emitter";
inline constexpr std::string_view kActionType = "ActionType";
inline constexpr std::string_view kElement1 = "Element1";
inline constexpr std::string_view kElement2 = "Element2";
inline constexpr std::string_view kSoundMaterial1 = "SoundMaterial1";
inline constexpr std::string_view kSoundMaterial2 = "SoundMaterial2";
inline constexpr std::string_view kTriggerActivate = "TriggerActivate";
inline constexpr std::string_view kFireExpression = "FireExpression";

inline constexpr std::array kAll = {
    kClass,          kVisible,    kMesh,           kGeometryType,   kImportScale,
    kTarget,         kObjectName, kStayNearTarget, kEmitter,        kActionType,
    kElement1,       kElement2,   kSoundMaterial1, kSoundMaterial2, kTriggerActivate,
    kFireExpression,
};

} // namespace value_names

} // namespace ardunel
