// The run report in the forms CI pipelines read: SARIF for code-scanning annotations and JUnit
// XML for test reports.
#include "actions/problem_docs.h"
#include "actions/run_report.h"
#include "base/text_encoding.h"
#include "base/version.h"

#include <cstdio>
#include <map>

namespace ardunel {

namespace {

// The result has to carry its own quotes: callers put it straight after a key's colon and add none
// themselves.
std::string Json(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

// A path as a URI reference: relative paths stay relative, absolute ones become file URIs; bytes
// other than unreserved ones and "/" are %-escaped.
std::string PathUri(std::string_view path) {
    std::string out = path.starts_with('/') ? "file://" : "";
    for (char c : AsUtf8(path)) {
        // Plain char may be signed; without the cast a byte such as 0xC3 would be negative and
        // print as FFFFFFC3 instead of C3.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
            c == '/') {
            out += c;
        } else {
            // Room for the percent sign, two hex digits and the terminating null.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            out += escaped;
        }
    }
    return out;
}

// Note leaves the switch and takes the final return, so a value outside the enum is reported as a
// note too.
const char* SarifLevel(Severity severity) {
    switch (severity) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Note:
        break;
    }
    return "note";
}

// The problem's message: its line without the log's indentation, and the lines it went on with.
std::string MessageOf(const ProblemRecord& problem) {
    // A text that is empty or all spaces gives npos, and substr(npos) would throw on it, so such a
    // text is kept as it is.
    const size_t start = problem.text.find_first_not_of(' ');
    std::string text = start == std::string::npos ? problem.text : problem.text.substr(start);
    for (const std::string& line : problem.detail)
        text += "\n" + line;
    return AsUtf8(text);
}

// A file's name goes through the same conversion as paths, but names of other objects are read as
// Windows-1252; mixing the two up would garble accented letters.
std::string ObjectName(const ProblemRecord& problem) {
    return problem.kind == ObjectKind::File ? AsUtf8(problem.name)
                                            : Windows1252ToUtf8(problem.name);
}

// Writes one rule for each entry of the code table, in table order. AppendResult points into this
// array with the code's numeric value, so the table's order must match the enum's. A code without
// documentation still gets its rule, with empty texts, which keeps the positions aligned.
void AppendRules(std::string& out) {
    out += "\"rules\": [";
    bool first = true;
    for (const ProblemCodeEntry& entry : ProblemCodeTable()) {
        const ProblemDoc doc = DocumentationOf(entry.code);
        out += first ? "\n" : ",\n";
        first = false;
        out += "        {\"id\": " + Json(entry.id) +
               ", \"shortDescription\": {\"text\": " + Json(doc.meaning) +
               "}, \"help\": {\"text\": " + Json(doc.remedy) +
               "}, \"defaultConfiguration\": {\"level\": " + Json(SarifLevel(entry.severity)) +
               "}}";
    }
    out += "\n      ]";
}

void AppendResult(std::string& out, const ProblemRecord& problem) {
    // The index is the enum value itself: a code with value 3 refers to the fourth rule written by
    // AppendRules.
    out += "{\"ruleId\": " + Json(ProblemCodeId(problem.code)) +
           ", \"ruleIndex\": " + std::to_string(static_cast<unsigned>(problem.code)) +
           ", \"level\": " + Json(SarifLevel(problem.severity)) +
           ", \"message\": {\"text\": " + Json(MessageOf(problem)) + "}";
    // A problem about a file may carry the path in its name alone; the file field wins when both
    // are set. Problems with neither a file nor an object get no locations at all.
    const bool hasFile = !problem.file.empty() || problem.kind == ObjectKind::File;
    const bool hasObject = problem.kind != ObjectKind::None && problem.kind != ObjectKind::File;
    if (hasFile || hasObject) {
        out += ", \"locations\": [{";
        if (hasFile)
            out += "\"physicalLocation\": {\"artifactLocation\": {\"uri\": " +
                   Json(PathUri(problem.file.empty() ? problem.name : problem.file)) + "}}";
        if (hasObject) {
            const std::string kind(ObjectKindName(problem.kind));
            // The comma is needed only when a physical location was written before it in the same
            // object.
            out += std::string(hasFile ? ", " : "") +
                   "\"logicalLocations\": [{\"name\": " + Json(ObjectName(problem)) +
                   ", \"fullyQualifiedName\": " + Json(kind + ":" + ObjectName(problem)) +
                   ", \"kind\": " + Json(problem.kind == ObjectKind::Value ? "value" : "object") +
                   "}]";
        }
        out += "}]";
    }
    out += "}";
}

// Makes text fit for both element content and double-quoted attributes. An apostrophe can stay as
// it is because no attribute here is single-quoted.
std::string Xml(std::string_view text) {
    std::string out;
    for (char c : AsUtf8(text)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // XML 1.0 takes no control character but tab and line breaks.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += "?";
            else
                out += c;
        }
    }
    return out;
}

// The parts of the program an action's problems come from: its test cases.
bool CodeBelongsTo(std::string_view action, std::string_view id) {
    // Families are told apart by the prefix of the code's id, so a code with a new prefix belongs
    // to no action until it is added here.
    auto family = [&id](std::string_view prefix) { return id.starts_with(prefix); };
    if (family("LEVEL-") || family("VERIFY-"))
        return true; // every action reads the level, and the saving ones verify it after
    if (action == "import")
        return family("IMPORT-") || family("TEXTURE-");
    if (action == "update-swp")
        return family("TEXTURE-");
    if (action == "extract")
        return family("EXTRACT-");
    if (action == "restore")
        return family("RESTORE-");
    // Codes outside these families still show up in the JUnit report once they are logged, as
    // ReportJunit checks for that separately.
    return false;
}

} // namespace

std::string ReportSarif(const RunReport& report) {
    const ProblemRecords& problems = *report.problems;
    std::string out;
    // Only an estimate to spare reallocations; the string still grows past it when messages are
    // long.
    out.reserve(32768 + problems.Listed().size() * 256);
    out += "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n";
    out += "  \"version\": \"2.1.0\",\n  \"runs\": [{\n";
    out +=
        "    \"tool\": {\"driver\": {\"name\": \"Ardunel\", \"version\": " + Json(kArdunelVersion) +
        ",\n      ";
    AppendRules(out);
    out += "\n    }},\n";
    // Success follows the exit code alone, so a run that exits with 0 counts as successful even
    // when results are listed below.
    out += "    \"invocations\": [{\"executionSuccessful\": " +
           std::string(report.exitCode == 0 ? "true" : "false") +
           ", \"exitCode\": " + std::to_string(report.exitCode);
    if (!report.failure.empty())
        out += ", \"exitCodeDescription\": " + Json(AsUtf8(report.failure));
    out += "}],\n    \"results\": [";
    for (size_t i = 0; i < problems.Listed().size(); ++i) {
        out += i == 0 ? "\n      " : ",\n      ";
        AppendResult(out, problems.Listed()[i]);
    }
    out += problems.Listed().empty() ? "]\n" : "\n    ]\n";
    out += "  }]\n}\n";
    return out;
}

// Builds one test case per problem code, not per problem: a code that was never logged is a passed
// case. The report's problems pointer must be set, as it is dereferenced unchecked.
std::string ReportJunit(const RunReport& report) {
    const ProblemRecords& problems = *report.problems;
    // Each code's problems, in the order they were logged.
    std::map<ProblemCode, std::vector<const ProblemRecord*>> byCode;
    // The map holds pointers to the listed records, not copies, so the list must stay unchanged
    // while the report is built.
    for (const ProblemRecord& problem : problems.Listed())
        byCode[problem.code].push_back(&problem);
    size_t cases = 0;
    size_t failures = 0;
    std::string body;
    for (const ProblemCodeEntry& entry : ProblemCodeTable()) {
        auto found = byCode.find(entry.code);
        // A code from another family gets a case once it was logged, for example a TEXTURE- code
        // during "extract"; otherwise it would be missing from the report.
        if (!CodeBelongsTo(report.action, entry.id) && found == byCode.end())
            continue;
        ++cases;
        body += "    <testcase classname=\"ardunel." + Xml(report.action) + "\" name=\"" +
                Xml(entry.id) + "\"";
        if (found == byCode.end()) {
            body += "/>\n";
            continue;
        }
        body += ">\n";
        std::string output;
        bool failed = false;
        for (const ProblemRecord* problem : found->second) {
            // Relies on Severity rising from note to error. With failsAt at Warning, warnings and
            // errors become failures and notes go to the case's output.
            if (problem->severity >= report.failsAt) {
                failed = true;
                // XML parsers turn line breaks inside an attribute into spaces, so the element's
                // text repeats the message with its lines intact.
                body += "      <failure type=\"" + std::string(SeverityName(problem->severity)) +
                        "\" message=\"" + Xml(MessageOf(*problem)) + "\">" +
                        Xml(MessageOf(*problem)) + "</failure>\n";
            } else {
                output += MessageOf(*problem) + "\n";
            }
        }
        // Counts cases, not failure elements: three errors of one code add 1, which keeps failures
        // from exceeding tests.
        failures += failed ? 1 : 0;
        if (!output.empty())
            body += "      <system-out>" + Xml(output) + "</system-out>\n";
        body += "    </testcase>\n";
    }
    // Without a level the name ends at the action, with no trailing space.
    const std::string suite = "ardunel " + report.action +
                              (report.level != nullptr ? " " + report.level->name : std::string());
    // The opening tags carry the totals, so they can be written only after the loop has built the
    // body and finished counting.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<testsuites name=\"" + Xml(suite) + "\" tests=\"" + std::to_string(cases) +
           "\" failures=\"" + std::to_string(failures) + "\">\n";
    out += "  <testsuite name=\"" + Xml(suite) + "\" tests=\"" + std::to_string(cases) +
           "\" failures=\"" + std::to_string(failures) + "\" errors=\"0\" skipped=\"0\">\n";
    out += body;
    if (!report.failure.empty())
        out += "    <system-err>" + Xml("failed: " + report.failure) + "</system-err>\n";
    out += "  </testsuite>\n</testsuites>\n";
    return out;
}

// Json leaves the switch for the final return, which makes it the form used for a value outside
// the enum as well.
std::string RenderReport(const RunReport& report, ReportFormat format) {
    switch (format) {
    case ReportFormat::Sarif:
        return ReportSarif(report);
    case ReportFormat::Junit:
        return ReportJunit(report);
    case ReportFormat::Json:
        break;
    }
    return ReportJson(report);
}

} // namespace ardunel
