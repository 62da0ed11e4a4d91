/*
 * Builds a run's JSON report by appending text to a single string. ReportJson fixes the order of
 * the members and calls one helper for each part: the level, the summary and each listed problem.
 * Text reaches the output through AppendJsonString, after AsUtf8 for paths and messages or a
 * Windows-1252 conversion for names from the level. Values that are not known are written as null
 * rather than left out, so the keys stay the same from run to run.
 */
#include "actions/run_report.h"

#include "base/text_encoding.h"
#include "base/version.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace ardunel {

namespace {} // namespace

// Escapes UTF-8 text as a JSON string; control characters, C1 ones included, as \\u escapes.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text[0]);
        // At least 1, so that a byte for which no sequence length is found still moves the loop
        // forward instead of hanging it.
        const size_t length = std::max<size_t>(Utf8SequenceLength(text), 1);
        const bool c1 = c == 0xC2 && length == 2 && static_cast<unsigned char>(text[1]) < 0xA0;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F || c1) {
            // Six characters and the terminating zero need 7 bytes; the value is a single byte, so
            // four hex digits always hold it.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x",
                          c1 ? static_cast<unsigned char>(text[1]) : c);
            out += escaped;
        } else {
            // Copies the whole sequence at once, so a multi-byte character is never split or
            // escaped byte by byte.
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    out += '"';
}

namespace {

// Paths and the program's lines are UTF-8 unless they carry a name's bytes, which are the
// game's code page.
void AppendString(std::string& out, std::string_view text) {
    AppendJsonString(out, AsUtf8(text));
}

// A name of the level in the game's code page.
void AppendName(std::string& out, std::string_view name) {
    // Converts without first testing for UTF-8: the name bytes C3 A9 are two characters of the
    // code page, and AsUtf8 could take them for one.
    AppendJsonString(out, Windows1252ToUtf8(name));
}

// Empty stands for absent here, as with a run that had no failure, and becomes null instead of "".
void AppendStringOrNull(std::string& out, std::string_view text) {
    if (text.empty())
        out += "null";
    else
        AppendString(out, text);
}

// Writes `"key": ` after a comma unless it is the object's first member.
void AppendKey(std::string& out, std::string_view key, bool& first) {
    // The caller starts `first` as true and passes the same variable for every member of one
    // object; the first call clears it, and later calls put the comma in front.
    if (!first)
        out += ", ";
    first = false;
    AppendString(out, key);
    out += ": ";
}

// Keeps an unknown figure apart from a real zero: no value gives null, while 0 gives 0.
template <typename Number> void AppendNumberOrNull(std::string& out, std::optional<Number> value) {
    out += value ? std::to_string(*value) : "null";
}

void AppendLevel(std::string& out, const LevelFiles& level, const LevelFigures& figures) {
    out += "{\n    \"name\": ";
    AppendString(out, level.name);
    out += ",\n    \"files\": {";
    bool first = true;
    // Pairs hold pointers to the paths, so no string is copied; the order here is the order of the
    // keys in the output.
    for (auto [key, path] : {std::pair<const char*, const std::string*>{"scn", &level.scnPath},
                             {"grf", &level.grfPath},
                             {"pid", &level.pidPath},
                             {"swp", &level.swpPath},
                             {"spz", &level.spzPath}}) {
        AppendKey(out, key, first);
        AppendStringOrNull(out, *path);
    }
    const auto& geometry = figures.geometry;
    const auto& textures = figures.textures;
    // Picks one member out of a group of figures that may be missing. Geometry and textures are
    // tested separately, so one can be null while the other still shows its numbers.
    auto part = [](const auto& whole, auto member) {
        return whole ? std::optional<uint64_t>((*whole).*member) : std::nullopt;
    };
    out += "},\n    \"counts\": {\"meshes\": ";
    AppendNumberOrNull(out, part(geometry, &LevelFigures::Geometry::meshes));
    out += ", \"instances\": ";
    AppendNumberOrNull(out, part(geometry, &LevelFigures::Geometry::instances));
    out += ", \"faces\": ";
    AppendNumberOrNull(out, part(geometry, &LevelFigures::Geometry::faces));
    out += ", \"textures\": ";
    AppendNumberOrNull(out, part(textures, &LevelFigures::Textures::textures));
    out += "},\n    \"textureSpaceBytes\": ";
    if (textures)
        out += "{\"used\": " + std::to_string(textures->spaceUsed) +
               ", \"free\": " + std::to_string(textures->spaceFree) + "}";
    else
        out += "null";
    out += ",\n    \"palettes\": ";
    if (textures)
        out += "{\"used\": " + std::to_string(textures->palettesUsed) +
               ", \"free\": " + std::to_string(textures->palettesFree) + "}";
    else
        out += "null";
    out += "\n  }";
}

// Writes one problem as an object without line breaks, which keeps the report at one problem a
// line. Only a record of kind None has a null object.
void AppendProblem(std::string& out, const ProblemRecord& record) {
    out += "{\"severity\": ";
    AppendString(out, SeverityName(record.severity));
    out += ", \"code\": ";
    AppendString(out, ProblemCodeId(record.code));
    out += ", \"object\": ";
    if (record.kind == ObjectKind::None) {
        out += "null";
    } else {
        out += "{\"kind\": ";
        AppendString(out, ObjectKindName(record.kind));
        out += ", \"name\": ";
        // A file's name is a path; the other objects are named in the level.
        if (record.kind == ObjectKind::File) {
            AppendString(out, record.name);
        } else {
            AppendName(out, record.name);
            // The bytes themselves, for a script that must match them.
            if (!IsAscii(record.name)) {
                out += ", \"nameBytes\": ";
                AppendJsonString(out, HexBytes(record.name));
            }
        }
        out += "}";
    }
    out += ", \"file\": ";
    AppendStringOrNull(out, record.file);
    out += ", \"text\": ";
    AppendString(out, record.text);
    out += ", \"detail\": [";
    for (size_t i = 0; i < record.detail.size(); ++i) {
        if (i > 0)
            out += ", ";
        AppendString(out, record.detail[i]);
    }
    out += "]}";
}

// Takes the totals from the records' own counters, not from the length of the problems array,
// which holds only the listed ones.
void AppendSummary(std::string& out, const ProblemRecords& problems) {
    out += "{\"errors\": " + std::to_string(problems.Count(Severity::Error)) +
           ", \"warnings\": " + std::to_string(problems.Count(Severity::Warning)) +
           ", \"notes\": " + std::to_string(problems.Count(Severity::Note)) +
           ", \"ignored\": " + std::to_string(problems.IgnoredCount()) +
           ", \"unlisted\": " + std::to_string(problems.UnlistedCount()) + "}";
}

} // namespace

// Written by hand rather than through a JSON library's tree: a level with tens of thousands of
// problems must cost little more to report than to log.
std::string ReportJson(const RunReport& report) {
    // Must not be null, although the field starts out as null; report.level, by contrast, may be.
    const ProblemRecords& problems = *report.problems;
    std::string out;
    // A starting estimate, not a limit: 10 listed problems reserve 3584 bytes, and longer text
    // simply makes the string grow.
    out.reserve(1024 + problems.Listed().size() * 256);
    out += "{\n  \"program\": ";
    AppendString(out, kVersionLine);
    out += ",\n  \"action\": ";
    AppendString(out, report.action);
    out += ",\n  \"level\": ";
    if (report.level != nullptr)
        AppendLevel(out, *report.level, report.figures);
    else
        out += "null";
    out += ",\n  \"summary\": ";
    AppendSummary(out, problems);
    out += ",\n  \"problems\": [";
    for (size_t i = 0; i < problems.Listed().size(); ++i) {
        // The separator goes before each problem, so none trails the last one, which JSON would
        // not allow.
        out += i == 0 ? "\n    " : ",\n    ";
        AppendProblem(out, problems.Listed()[i]);
    }
    // With no problems the bracket closes at once as [], otherwise on a line of its own.
    out += problems.Listed().empty() ? "]" : "\n  ]";
    out += ",\n  \"outcome\": ";
    AppendString(out, report.outcome);
    out += ",\n  \"failure\": ";
    AppendStringOrNull(out, report.failure);
    out += ",\n  \"exitCode\": " + std::to_string(report.exitCode) + "\n}\n";
    return out;
}

} // namespace ardunel
