#pragma once

#include "model/value.h"
#include "verify/value_rules.h"

#include <string_view>

namespace ardunel {

class VerificationState;

// The per-class checks of a mesh's value group: counts the classes that a level must hold
// once, applies the class's rules, warns about a terrain object without a height and about
// member names that are not known values. Nothing happens when `group` is not a group.
void CheckClassRules(VerificationState& state, const Value& group);

// Applies each rule in order to the members of the group: every matching member is checked, then
// the number of matches is compared with the rule's limits (at most one message per rule).
void ApplyRuleList(VerificationState& state, const Value& group, std::string_view className,
                   RuleList rules);

// Checks one member that a rule matched: its type, and the mesh, instance or texture its string
// names.
void CheckRuleValue(VerificationState& state, const Value& group, const Value& member,
                    std::string_view className, const ValueRule& rule);

// Reports the classes that the checked groups lack or hold more than once.
void ReportClassCounts(VerificationState& state);

} // namespace ardunel
