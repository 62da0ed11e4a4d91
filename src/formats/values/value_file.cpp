#include "formats/values/value_file.h"

#include "base/report.h"
#include "formats/values/formatted_input.h"
#include "formats/values/value_text.h"
#include "platform/file_system.h"
#include "platform/text_file.h"

#include <memory>
#include <vector>

namespace ardunel {

namespace {

// The error report walks back at most this many bytes to find the start of the line.
constexpr int kMaxStepsBack = 99;
constexpr int kLinesShown = 3;
// Shown lines are read in pieces of this many bytes; a longer line shows as several.
constexpr size_t kShownLineBytes = 1023;

// The start of the line that holds `position`. The byte at `position` is looked at first, so a
// position at the end of a line leads to the following line.
size_t StartOfLine(std::string_view text, size_t position) {
    for (int step = 0; step < kMaxStepsBack && position > 0; ++step) {
        if (position < text.size()) {
            char c = text[position++];
            if (c == '\n')
                break;
        }
        position = position >= 2 ? position - 2 : 0;
    }
    return position;
}

void ReportSyntaxError(Reporter& report, std::string_view text, size_t stop,
                       const std::string& path) {
    report.Problem({ProblemCode::ImportValueFileInvalid, ObjectKind::File, path},
                   "      ERROR: \"%s\" is not a valid value file. (skipping)\n", path.c_str());
    LineReader lines(text, kShownLineBytes);
    lines.Seek(StartOfLine(text, stop));
    report.Log("      The problem is in or near the following lines:\n");
    std::string_view piece;
    for (int shown = 0; shown < kLinesShown && lines.Next(piece); ++shown) {
        std::string line(UpToNul(piece));
        if (shown == kLinesShown - 1)
            report.Log("      %s\n", line.c_str());
        else
            report.Log("      %s", line.c_str());
    }
}

} // namespace

void ReadValueFile(Reporter& report, ValueTable& table, std::string_view text,
                   const std::string& path) {
    TextScanner scanner(text);
    std::vector<std::unique_ptr<Value>> values;
    scanner.SkipWhiteSpace();
    while (!scanner.AtEnd()) {
        auto value = std::make_unique<Value>();
        if (!ParseValue(scanner, *value)) {
            ReportSyntaxError(report, text, scanner.Position(), path);
            return;
        }
        values.push_back(std::move(value));
        scanner.SkipWhiteSpace();
    }

    for (auto& value : values) {
        std::string name = value->name;
        if (table.Insert(name, std::move(value))) {
            if (report.Detailed())
                report.Log("  Value: %s\n", name.c_str());
            continue;
        }
        report.Problem({ProblemCode::ImportDuplicateValue, ObjectKind::Value, name, path},
                       "      ERROR: value %s in file \"%s\" has already been imported from "
                       "another file.\n",
                       name.c_str(), path.c_str());
    }
}

void LoadValueFile(Reporter& report, ValueTable& table, const std::string& path) {
    auto text = ReadTextFile(path);
    if (!text) {
        if (std::string reason = NotAFileReason(path); !reason.empty())
            report.Problem({ProblemCode::ImportValueFileMissing, ObjectKind::File, path},
                           "      WARNING: Value file \"%s\" %s.\n", path.c_str(), reason.c_str());
        else
            report.Problem({ProblemCode::ImportValueFileMissing, ObjectKind::File, path},
                           "      WARNING: Value file \"%s\" not found.\n", path.c_str());
        return;
    }
    if (report.Detailed())
        report.Log("File: \"%s\"\n", path.c_str());
    ReadValueFile(report, table, *text, path);
}

} // namespace ardunel
