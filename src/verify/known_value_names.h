#pragma once

#include "model/value.h"
#include "verify/support_lists.h"

#include <string>

namespace ardunel {

// Gives one value name its known spelling: an exact match ignoring case takes the known
// spelling; otherwise, for the first known pattern the name fits (ignoring case), the literal
// text before the pattern's number takes the pattern's case and the rest of the name is kept.
void NormaliseValueName(const KnownValueIndex& index, std::string& name);

// NormaliseValueName for a value and every member below it.
void NormaliseValueNames(const KnownValueIndex& index, Value& value);

} // namespace ardunel
