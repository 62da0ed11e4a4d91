#pragma once

#include "model/value.h"

#include <string>
#include <string_view>

namespace ardunel {

class Reporter;

// Reads every top-level value of a value file's text (already in text mode) into `table`.
// A text with any syntax error is skipped whole: the error and up to three lines near it are
// logged, and none of its values enters the table. A value whose name the table already holds is
// logged and dropped. `path` names the file in the messages. Problems are reported as such.
void ReadValueFile(Reporter& report, ValueTable& table, std::string_view text,
                   const std::string& path);

// Reads the value file at `path` into `table`; a missing file is logged as a warning.
void LoadValueFile(Reporter& report, ValueTable& table, const std::string& path);

} // namespace ardunel
