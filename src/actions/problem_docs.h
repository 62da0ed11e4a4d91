#pragma once

#include "base/problem_codes.h"

#include <string>

namespace ardunel {

// What docs/problems.md says of a problem code, for reports that explain their rules to the
// programs that read them (SARIF).
struct ProblemDoc {
    std::string meaning; // "what it means"
    std::string remedy;  // "what to do"
};

// The code's row of the table; empty texts for a code the table lacks.
ProblemDoc DocumentationOf(ProblemCode code);

} // namespace ardunel
