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
    std::string failure; // what made the run fail ("level not found"); empty when nothing did
};

// The report as JSON text, one problem a line, ending in a line break. Names of the level's
// objects are read as Windows-1252, the game's code page (with their bytes in hex beside them when
// they are not ASCII); other text is kept when it is UTF-8 and read as Windows-1252 otherwise.
std::string ReportJson(const RunReport& report);

} // namespace ardunel
