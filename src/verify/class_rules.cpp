/*
 * Checks the value group of a mesh against the rules of its class and gathers the class totals of
 * a level. CheckClassRules reads the group's class, raises the matching counter in the shared
 * VerificationState and hands the group to ApplyRuleList, which walks the group's direct members
 * once per rule; CheckRuleValue looks at each match and ReportCount judges how many there were.
 * Findings leave through state.Report, and nothing is returned to the caller. The counters only
 * grow here, so they must be zeroed before the first group, and ReportClassCounts makes sense only
 * after the last one.
 */
#include "verify/class_rules.h"

#include "formats/textures/texture_id.h"
#include "verify/name_pattern.h"
#include "verify/verification_state.h"

#include <string>

namespace ardunel {

namespace {

// A pattern rule is tested through its matchName, a plain rule through exact, case-sensitive
// equality with its displayName. ReportCount prints displayName for both kinds.
bool RuleMatches(const ValueRule& rule, const Value& member) {
    return rule.isPattern ? MatchesPattern(member.name, rule.matchName)
                          : member.name == rule.displayName;
}

// Equal limits mean an exact number, and a miss in either direction gives the same error. With
// different limits, too few is an error but too many only a warning. For limits 0 and 1, a count
// of 2 fails the equality test, is not below 0, exceeds 1 and so gives the "at most once" warning.
void ReportCount(VerificationState& state, const Value& group, std::string_view className,
                 const ValueRule& rule, int32_t count) {
    std::string name(rule.displayName);
    // A string_view need not end in a null character, which "%s" relies on, so the class name is
    // copied first.
    std::string cls(className);
    const char* groupName = group.name.c_str();
    if (rule.minCount == rule.maxCount) {
        if (count == rule.minCount)
            return;
        if (rule.minCount == 1)
            state.Report({ProblemCode::VerifyValueCount, ObjectKind::Value, name},
                         "ERROR: Value '%s' must occur at exactly once in %s \"%s\".\n",
                         name.c_str(), cls.c_str(), groupName);
        else
            state.Report({ProblemCode::VerifyValueCount, ObjectKind::Value, name},
                         "ERROR: Value '%s' must occur at exactly %d times in %s \"%s\".\n",
                         name.c_str(), rule.minCount, cls.c_str(), groupName);
    } else if (count < rule.minCount) {
        if (rule.minCount == 1)
            state.Report({ProblemCode::VerifyValueTooFew, ObjectKind::Value, name},
                         "ERROR: Value '%s' must occur at least once in %s \"%s\".\n", name.c_str(),
                         cls.c_str(), groupName);
        else
            state.Report({ProblemCode::VerifyValueTooFew, ObjectKind::Value, name},
                         "ERROR: Value '%s' must occur at least %d times in %s \"%s\".\n",
                         name.c_str(), rule.minCount, cls.c_str(), groupName);
    } else if (count > rule.maxCount) {
        if (rule.maxCount == 1)
            state.Report({ProblemCode::VerifyValueTooMany, ObjectKind::Value, name},
                         "WARNING: Value '%s' can occur at most once in %s \"%s\".\n", name.c_str(),
                         cls.c_str(), groupName);
        else
            state.Report({ProblemCode::VerifyValueTooMany, ObjectKind::Value, name},
                         "WARNING: Value '%s' can occur at most %d times in %s \"%s\".\n",
                         name.c_str(), rule.maxCount, cls.c_str(), groupName);
    }
}

// The exact names are looked up first; the patterns are tried one by one only when that fails.
bool IsKnownValueName(const VerificationState& state, const std::string& name) {
    if (state.knownValues.contains(name))
        return true;
    for (const std::string& pattern : state.knownValuePatterns) {
        if (MatchesPattern(name, pattern))
            return true;
    }
    return false;
}

void CheckUnknownValues(VerificationState& state, const Value& group) {
    // With no exact names to compare with, nearly every member would be reported, so an empty set
    // turns the check off, even when there are patterns.
    if (state.knownValues.empty())
        return;
    // Members of nested groups belong to other objects' scripts and are not looked at.
    for (const auto& member : group.children) {
        if (!member->IsGroup() && !IsKnownValueName(state, member->name))
            state.Report({ProblemCode::VerifyUnknownValue, ObjectKind::Value, member->name},
                         "WARNING: Unknown value '%s' found in \"%s\".\n", member->name.c_str(),
                         group.name.c_str());
    }
}

} // namespace

void CheckClassRules(VerificationState& state, const Value& group) {
    if (!group.IsGroup())
        return;
    // A group without a Class member skips the class rules, but its member names are still checked
    // at the end.
    if (FindChild(&group, "Class") != nullptr) {
        std::string className = GetClass(&group);
        // The sky has no rule list; its groups are only counted for ReportClassCounts.
        if (className == "CSky") {
            ++state.cskyCount;
        } else if (className == "TerrainPlacement") {
            ++state.terrainPlacementCount;
            ApplyRuleList(state, group, className, kTerrainPlacementRules);
        } else if (className == "CInstance") {
            ApplyRuleList(state, group, className, kCInstanceRules);
        } else if (className == "CAnimal") {
            ApplyRuleList(state, group, className, kCAnimalRules);
        } else if (className == "Player") {
            ++state.playerCount;
            ApplyRuleList(state, group, className, kPlayerRules);
        } else if (className == "CTerrainObj") {
            // The type is part of the test: a Height that is not an int gives the same warning as
            // none at all.
            if (!HasValue(&group, "Height", ValueType::Int))
                state.Report({ProblemCode::VerifyTerrainNoHeight, ObjectKind::Mesh, group.name},
                             "WARNING: CTerrainObj \"%s\" must contain a \"int Height\" value or "
                             "it will may not be rendered.\n",
                             group.name.c_str());
        }
    }
    CheckUnknownValues(state, group);
}

void ApplyRuleList(VerificationState& state, const Value& group, std::string_view className,
                   RuleList rules) {
    // The rules form the outer loop, so messages come in rule order, and a member that fits two
    // rules is checked and counted for both.
    for (const ValueRule& rule : rules) {
        int32_t count = 0;
        for (const auto& member : group.children) {
            if (!RuleMatches(rule, *member))
                continue;
            // The member counts before its value is checked. One with a wrong type or a missing
            // target therefore still goes towards the limits and does not cause a "too few"
            // message as well.
            ++count;
            CheckRuleValue(state, group, *member, className, rule);
        }
        ReportCount(state, group, className, rule, count);
    }
}

void CheckRuleValue(VerificationState& state, const Value& group, const Value& member,
                    std::string_view className, const ValueRule& rule) {
    std::string cls(className);
    const char* memberName = member.name.c_str();
    const char* groupName = group.name.c_str();
    if (member.type != ValueType::String) {
        state.Report({ProblemCode::VerifyValueType, ObjectKind::Value, memberName},
                     "ERROR: Unexpected type for value '%s' in %s \"%s\"\n", memberName,
                     cls.c_str(), groupName);
        // The cases below read member.text, which is only meaningful for a string, so a member of
        // another type gets this one message and no lookup.
        return;
    }
    const char* text = member.text.c_str();
    switch (rule.refKind) {
    case RefKind::MeshName:
        if (!state.HasMesh(member.text))
            state.Report({ProblemCode::VerifyMissingMesh, ObjectKind::Mesh, text},
                         "ERROR: Missing mesh \"%s\", used in %s \"%s\", value %s\n", text,
                         cls.c_str(), groupName, memberName);
        break;
    case RefKind::InstanceName:
        if (!state.HasInstance(member.text))
            state.Report({ProblemCode::VerifyMissingInstance, ObjectKind::Instance, text},
                         "WARNING: Missing instance \"%s\", used in %s \"%s\", value %s\n", text,
                         cls.c_str(), groupName, memberName);
        break;
    case RefKind::PlainText:
        break;
    case RefKind::TextureName:
        if (state.Pid() != nullptr) {
            // Animation frames lie in the level's own map directory.
            std::string path = "Map\\" + state.levelName + "\\" + member.text;
            // The lookup uses the full path together with the group's diffuse value, not the bare
            // member text. For a level named "L1" and the text "a.bmp" the path is "Map\L1\a.bmp",
            // and the message shows that path too.
            if (!state.PidHasTexture(MakeTextureId(GetDiffuse(&group), path, "")))
                state.Report({ProblemCode::VerifyMissingTexture, ObjectKind::Texture, path},
                             "ERROR: PID is missing texture \"%s\", used in %s \"%s\", value %s\n",
                             path.c_str(), cls.c_str(), groupName, memberName);
        } else {
            state.Report({ProblemCode::VerifyTextureUnchecked, ObjectKind::Texture, text},
                         "NOTE: No PID, couldn't check if texture \"%s\" exists, used in %s "
                         "\"%s\", value %s\n",
                         text, cls.c_str(), groupName, memberName);
        }
        break;
    }
}

// One is the only silent count. None is an error for all three classes, while several are just a
// note for the sky and a warning for the other two.
void ReportClassCounts(VerificationState& state) {
    if (state.cskyCount == 0)
        state.Report(ProblemCode::VerifyNoSky, "ERROR: No class CSky found\n");
    else if (state.cskyCount > 1)
        state.Report(ProblemCode::VerifyManySkies, "NOTE: Multiple classes CSky found\n");
    if (state.terrainPlacementCount == 0)
        state.Report(ProblemCode::VerifyNoTerrainPlacement,
                     "ERROR: No class TerrainPlacement found\n");
    else if (state.terrainPlacementCount > 1)
        state.Report(ProblemCode::VerifyManyTerrainPlacements,
                     "WARNING: Multiple classes TerrainPlacement found\n");
    if (state.playerCount == 0)
        state.Report(ProblemCode::VerifyNoPlayer, "ERROR: No class Player found\n");
    else if (state.playerCount > 1)
        state.Report(ProblemCode::VerifyManyPlayers, "WARNING: Multiple classes Player found\n");
}

} // namespace ardunel
