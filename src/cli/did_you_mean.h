#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardunel {

// The number of single-character insertions, deletions, replacements and swaps of neighbours that
// turn `a` into `b`.
size_t EditDistance(std::string_view a, std::string_view b);

// The candidate nearest `typed`, when it is near enough to be what was meant: a slip of a key or
// two, more in a longer name. The first of equally near candidates wins.
std::optional<std::string> ClosestName(std::string_view typed,
                                       const std::vector<std::string>& candidates);

// After `app` failed to parse: for each argument it left over that looks like a mistyped
// subcommand or option name, a line `"verfy" is no subcommand; did you mean "verify"?`.
std::vector<std::string> DidYouMean(const CLI::App& app);

} // namespace ardunel
