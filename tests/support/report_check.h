#pragma once

#include "base/problem_codes.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace ardunel::test {

// The schema of the JSON reports, docs/report.schema.json.
const nlohmann::json& ReportSchema();

// What in `value` breaks `schema`, one line each; empty when nothing does. Checks the keywords
// the report's schema uses: type (one or a list), required, properties, additionalProperties
// false, items, enum, pattern and minimum. No validator package is available on the build
// machines, so this small one stands in.
std::vector<std::string> SchemaViolations(const nlohmann::json& value, const nlohmann::json& schema,
                                          const std::string& where = "$");

// The problem lines of a log, with the severity their word names, in order.
std::vector<std::pair<Severity, std::string>> ProblemLinesOf(const std::string& log);

// What is wrong with a report beside its log: it must keep to the schema and list exactly the
// problem lines of the log, in the same order and with the same severities. Empty when nothing.
std::vector<std::string> ReportMismatches(const nlohmann::json& report, const std::string& log);

} // namespace ardunel::test
