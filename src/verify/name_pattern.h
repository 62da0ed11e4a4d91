#pragma once

#include <string_view>

namespace ardunel {

// Whether `name` fits a name pattern such as "Anim%02d": the text before the number field must
// match the start of the name (exactly, with white space in the pattern matching any run of
// white space), and a decimal integer must follow. What comes after the number is not looked at.
// A pattern whose first field is not an integer field matches nothing.
bool MatchesPattern(std::string_view name, std::string_view pattern);

} // namespace ardunel
