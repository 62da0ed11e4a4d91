/*
 * Looks through the string members of a value group for instance names that the scene does not
 * hold. CheckInstanceReferences walks the group and its nested groups depth first and builds the
 * dotted path for the messages. Each string goes to CheckStringMember, which drops those that
 * SkipsReferenceCheck exempts, splits the rest with ForEachName and asks the shared
 * VerificationState about each piece.
 */
#include "verify/instance_references.h"

#include "base/message_log.h"
#include "model/value_names.h"
#include "verify/name_pattern.h"
#include "verify/value_rules.h"
#include "verify/verification_state.h"

#include <string_view>

namespace ardunel {

namespace {

// "Player" is exempt only in these four members; in any other member it is looked up like an
// ordinary instance name.
bool NamesThePlayer(const Value& member) {
    return member.text == "Player" &&
           (member.name == value_names::kTarget || member.name == value_names::kObjectName ||
            member.name == value_names::kStayNearTarget || member.name == value_names::kEmitter);
}

// Members named A0, A1, ... are animation or action slots in particle systems, AI commands and
// action groups, not instance names.
bool IsActionSlot(const Value& group, const Value& member) {
    if (!member.name.starts_with('A') || !MatchesPattern(member.name, "A%d"))
        return false;
    // The class is that of the group directly holding the member, not of an outer one. A group
    // without a class qualifies as well.
    std::string className = GetClass(&group);
    return className.empty() || className == "CParticles" || className == "AI Command" ||
           HasInt(&group, value_names::kActionType, 1);
}

bool HasNonReferencePrefix(const Value& member) {
    for (std::string_view prefix : kNonReferencePrefixes) {
        if (member.name.starts_with(prefix))
            return true;
    }
    return false;
}

// An element list of a sound material names materials, not instances.
bool IsSoundMaterialList(const Value& group, const Value& member) {
    // Each list has its own flag: the first flag set does not exempt the second list.
    return (member.name == value_names::kElement1 &&
            HasBool(&group, value_names::kSoundMaterial1, true)) ||
           (member.name == value_names::kElement2 &&
            HasBool(&group, value_names::kSoundMaterial2, true));
}

bool SkipsReferenceCheck(const Value& group, const Value& member) {
    return NamesThePlayer(member) || IsActionSlot(group, member) || HasNonReferencePrefix(member) ||
           IsSoundMaterialList(group, member);
}

std::string_view SeparatorsFor(const std::string& memberName) {
    if (memberName == value_names::kElement1 || memberName == value_names::kElement2 ||
        memberName == value_names::kTriggerActivate)
        return "+";
    if (memberName == value_names::kFireExpression)
        return "@!&| ";
    // No separators means that the whole text is one name, spaces included.
    return {};
}

// Calls `visit` with each piece of the text between runs of separators; empty pieces are
// dropped.
template <typename Visit>
void ForEachName(std::string_view text, std::string_view separators, Visit visit) {
    size_t start = 0;
    while (start < text.size()) {
        // With the separators "@!&| ", the text "!Door1 & Door2" gives "Door1" and "Door2": the
        // pieces before "!", "&" and the second space have no length and are not visited.
        size_t end =
            separators.empty() ? std::string_view::npos : text.find_first_of(separators, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            visit(text.substr(start, end - start));
        start = end + 1;
    }
}

void CheckStringMember(VerificationState& state, const Value& group, const Value& member,
                       const std::string& path) {
    if (SkipsReferenceCheck(group, member))
        return;
    // An empty text produces no piece and so no warning, while a list can give one warning for
    // each missing name.
    ForEachName(member.text, SeparatorsFor(member.name), [&](std::string_view piece) {
        if (state.HasInstance(piece))
            return;
        std::string name(piece);
        state.Report({ProblemCode::VerifyMissingInstance, ObjectKind::Instance, name},
                     "WARNING: Missing instance \"%s\", used in \"%s\", value %s\n", name.c_str(),
                     path.c_str(), member.name.c_str());
    });
}

} // namespace

void CheckInstanceReferences(VerificationState& state, const Value& group,
                             const std::string& prefix) {
    if (!group.IsGroup())
        return;
    // The outermost group is called with an empty prefix, so its path is its bare name without a
    // leading dot.
    std::string path = prefix.empty() ? group.name : prefix + "." + group.name;
    // Messages are cut at this length anyway; a deep tree of long names must not multiply memory.
    if (path.size() > MessageLog::kMaxLineBytes)
        path.resize(MessageLog::kMaxLineBytes);
    for (const auto& member : group.children) {
        if (member->IsGroup())
            CheckInstanceReferences(state, *member, path);
        else if (member->type == ValueType::String)
            CheckStringMember(state, group, *member, path);
    }
}

} // namespace ardunel
