/*
 * Holds a JSON report against a small subset of JSON Schema and against the log text written
 * beside it. SchemaViolations and CheckObject call each other to go down the value and the schema
 * in step, and lengthen a path on the way so that each message says where it applies.
 * ReportMismatches runs that check first and pairs problems with log lines only when it found
 * nothing. Findings are gathered as lines of text instead of thrown, so an empty list means
 * agreement.
 */
#include "support/report_check.h"

#include "base/text_encoding.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"

#include <regex>

namespace ardunel::test {

namespace {

using nlohmann::json;

// A whole number written as 1.0 is parsed as floating point, so it passes as "number" but not as
// "integer". A type name not listed here matches no value, which makes a misspelt schema show up
// as a violation.
bool HasType(const json& value, const std::string& type) {
    if (type == "object")
        return value.is_object();
    if (type == "array")
        return value.is_array();
    if (type == "string")
        return value.is_string();
    if (type == "integer")
        return value.is_number_integer();
    if (type == "number")
        return value.is_number();
    if (type == "boolean")
        return value.is_boolean();
    return type == "null" && value.is_null();
}

// A list accepts the value when one of its names fits, so an empty list accepts nothing.
bool MatchesType(const json& value, const json& type) {
    if (type.is_string())
        return HasType(value, type.get<std::string>());
    for (const json& one : type) {
        if (HasType(value, one.get<std::string>()))
            return true;
    }
    return false;
}

void CheckObject(const json& value, const json& schema, const std::string& where,
                 std::vector<std::string>& out) {
    // The empty default lets a schema without the keyword require nothing.
    for (const json& name : schema.value("required", json::array())) {
        if (!value.contains(name.get<std::string>()))
            out.push_back(where + ": lacks \"" + name.get<std::string>() + "\"");
    }
    const json properties = schema.value("properties", json::object());
    for (const auto& [name, member] : value.items()) {
        // The lookup has to come first: indexing a const json object with a key it lacks is
        // undefined.
        if (properties.contains(name)) {
            auto more = SchemaViolations(member, properties[name], where + "." + name);
            out.insert(out.end(), more.begin(), more.end());
        } else if (schema.value("additionalProperties", true) == false) {
            out.push_back(where + ": has \"" + name + "\", which the schema does not know");
        }
    }
}

} // namespace

// Parsed on the first call and kept until the program ends, so the reference stays valid. A file
// that cannot be read comes back as empty text, on which the parser throws.
const nlohmann::json& ReportSchema() {
    static const json schema = json::parse(ReadFileText(SourceDir() + "docs/report.schema.json"));
    return schema;
}

// Paths grow from `where`: the text of a report's first problem is reached as
// "$.problems[0].text".
std::vector<std::string> SchemaViolations(const json& value, const json& schema,
                                          const std::string& where) {
    std::vector<std::string> out;
    // A wrong type ends the check of this value, so one mistake gives one line; the keywords below
    // are independent and may each add their own.
    if (schema.contains("type") && !MatchesType(value, schema["type"])) {
        out.push_back(where + ": " + value.dump() + " is not of type " + schema["type"].dump());
        return out;
    }
    if (schema.contains("enum") &&
        std::find(schema["enum"].begin(), schema["enum"].end(), value) == schema["enum"].end())
        out.push_back(where + ": " + value.dump() + " is none of " + schema["enum"].dump());
    // The search accepts a match anywhere in the string, so a pattern must carry its own ^ and $
    // to cover the whole of it.
    if (schema.contains("pattern") && value.is_string() &&
        !std::regex_search(value.get<std::string>(),
                           std::regex(schema["pattern"].get<std::string>())))
        out.push_back(where + ": " + value.dump() + " does not match " +
                      schema["pattern"].get<std::string>());
    if (schema.contains("minimum") && value.is_number() &&
        value.get<double>() < schema["minimum"].get<double>())
        out.push_back(where + ": " + value.dump() + " is below the minimum");
    if (value.is_object())
        CheckObject(value, schema, where, out);
    if (value.is_array() && schema.contains("items")) {
        for (size_t i = 0; i < value.size(); ++i) {
            auto more =
                SchemaViolations(value[i], schema["items"], where + "[" + std::to_string(i) + "]");
            out.insert(out.end(), more.begin(), more.end());
        }
    }
    return out;
}

std::vector<std::pair<Severity, std::string>> ProblemLinesOf(const std::string& log) {
    std::vector<std::pair<Severity, std::string>> lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        // Without a final line break `end` is npos, and passing it on as the length takes the rest
        // of the log. In "NOTE: a\nb\n" the first line ends at 7 and the second starts at 8; after
        // it `start` equals the size, so the closing break adds no empty line.
        std::string line = log.substr(start, end == std::string::npos ? end : end - start);
        if (std::optional<Severity> severity = SeverityWordOf(line))
            lines.emplace_back(*severity, line);
        start = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
}

// Walks the log once, with `next` as the index of the first problem not yet found in it.
std::vector<std::string> ReportMismatches(const json& report, const std::string& log) {
    std::vector<std::string> out = SchemaViolations(report, ReportSchema());
    if (!out.empty())
        return out;
    // Each problem's text is one line of the log, in order, and every line with a severity word
    // is one of them; lines without one (verify's plain findings) may be problems too.
    const json& problems = report["problems"];
    size_t next = 0;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        const std::string line =
            AsUtf8(log.substr(start, end == std::string::npos ? end : end - start));
        start = end == std::string::npos ? log.size() : end + 1;
        const std::optional<Severity> word = SeverityWordOf(line);
        // Only the next problem is compared, which is what enforces the order. A problem with the
        // right text but the wrong severity still counts as found, so the lines after it stay
        // paired.
        if (next < problems.size() && problems[next]["text"] == line) {
            if (word && problems[next]["severity"] != std::string(SeverityName(*word)))
                out.push_back("problem " + std::to_string(next) + ": " + problems[next].dump() +
                              " against the log's \"" + line + "\"");
            ++next;
        } else if (word) {
            out.push_back("the log's \"" + line + "\" is no problem of the report" +
                          (next < problems.size() ? " (next: " + problems[next].dump() + ")"
                                                  : std::string()));
        }
    }
    for (; next < problems.size(); ++next)
        out.push_back("problem " + std::to_string(next) + ": " + problems[next].dump() +
                      " is no line of the log");
    return out;
}

} // namespace ardunel::test
