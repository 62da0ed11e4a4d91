#pragma once

#include "model/value.h"

#include <string>

namespace ardunel {

class VerificationState;

// Warns about every instance name in the group's strings that the scene does not hold. Strings
// that by their name or text cannot name an instance are skipped; some members list several
// names between separators. Nested groups are checked too, their path ("parent.child") shown in
// the message. Nothing happens when `group` is not a group.
void CheckInstanceReferences(VerificationState& state, const Value& group,
                             const std::string& prefix);

} // namespace ardunel
