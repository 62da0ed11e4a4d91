#pragma once

#include "base/problems.h"
#include "level/level_files.h"
#include "verify/level_figures.h"

#include <string>

namespace ardunel {

// What one subcommand's JSON report says; docs/report.schema.json describes the JSON.
struct RunReport {
    std::string action;                // "verify", "import", "update-swp" or "extract"
    const LevelFiles* level = nullptr; // null when the level could not be found
    LevelFigures figures;
    const ProblemRecords* problems = nullptr;
    int exitCode = 0;
    std::string outcome; // the summary's last part: "level saved", "nothing saved", ...
};

// The report as JSON text, one problem a line, ending in a line break. Text that is not valid
// UTF-8 (names in a level are bytes) has each stray byte replaced by U+FFFD.
std::string ReportJson(const RunReport& report);

} // namespace ardunel
