#pragma once

#include "verify/support_lists.h"

#include <string>

namespace ardunel {

// ASCII letters A to Z lower-cased; every other byte kept.
std::string AsciiLower(std::string text);

// Gives one value name its known spelling: an exact match ignoring case takes the known
// spelling; otherwise, for the first known pattern the name fits (ignoring case), the literal
// text before the pattern's number takes the pattern's case and the rest of the name is kept.
void NormaliseValueName(const KnownValueIndex& index, std::string& name);

} // namespace ardunel
