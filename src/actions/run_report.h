#pragma once

#include "base/problems.h"
#include "level/level_files.h"
#include "verify/level_figures.h"

#include <string>

namespace ardunel {

// What one subcommand's JSON report says; docs/report.schema.json describes the JSON.
// The form of a report: the program's own JSON, SARIF 2.1.0 for code-scanning tools, JUnit XML
// for test reports.
enum class ReportFormat { Json, Sarif, Junit };

struct RunReport {
    std::string action;                // "verify", "import", "update-swp" or "extract"
    const LevelFiles* level = nullptr; // null when the level could not be found
    LevelFigures figures;
    const ProblemRecords* problems = nullptr;
    int exitCode = 0;
    std::string outcome; // the summary's last part: "level saved", "nothing saved", ...
    std::string failure; // what made the run fail ("level not found"); empty when nothing did
    // The least severity that fails the run: a JUnit test case fails on such problems only.
    Severity failsAt = Severity::Error;
};

// The report as JSON text, one problem a line, ending in a line break. Names of the level's
// objects are read as Windows-1252, the game's code page (with their bytes in hex beside them when
// they are not ASCII); other text is kept when it is UTF-8 and read as Windows-1252 otherwise.
std::string ReportJson(const RunReport& report);

// The report as a SARIF 2.1.0 log: one rule per problem code, explained from docs/problems.md;
// one result per listed problem, its object as a logical location and its file as the artifact.
std::string ReportSarif(const RunReport& report);

// The report as JUnit XML: one test suite for the run, one test case per problem code of the
// parts of the program the action uses, each problem a failure of its code's case when its
// severity fails the run, else a line of the case's output.
std::string ReportJunit(const RunReport& report);

std::string RenderReport(const RunReport& report, ReportFormat format);

// Escapes UTF-8 text as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

} // namespace ardunel
