#include "actions/run_report.h"

#include "base/version.h"

#include <cstdio>
#include <optional>

namespace ardunel {

namespace {

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when it is none.
size_t Utf8SequenceLength(std::string_view text) {
    auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || text.size() < length)
        return 0;
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

void AppendString(std::string& out, std::string_view text) {
    out += '"';
    while (!text.empty()) {
        auto c = static_cast<unsigned char>(text[0]);
        size_t used = 1;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (size_t length = Utf8SequenceLength(text); length > 0) {
            out.append(text.substr(0, length));
            used = length;
        } else {
            out += "\\ufffd";
        }
        text.remove_prefix(used);
    }
    out += '"';
}

void AppendStringOrNull(std::string& out, std::string_view text) {
    if (text.empty())
        out += "null";
    else
        AppendString(out, text);
}

// Writes `"key": ` after a comma unless it is the object's first member.
void AppendKey(std::string& out, std::string_view key, bool& first) {
    if (!first)
        out += ", ";
    first = false;
    AppendString(out, key);
    out += ": ";
}

template <typename Number> void AppendNumberOrNull(std::string& out, std::optional<Number> value) {
    out += value ? std::to_string(*value) : "null";
}

void AppendLevel(std::string& out, const LevelFiles& level, const LevelFigures& figures) {
    out += "{\n    \"name\": ";
    AppendString(out, level.name);
    out += ",\n    \"files\": {";
    bool first = true;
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
        AppendString(out, record.name);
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
    const ProblemRecords& problems = *report.problems;
    std::string out;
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
        out += i == 0 ? "\n    " : ",\n    ";
        AppendProblem(out, problems.Listed()[i]);
    }
    out += problems.Listed().empty() ? "]" : "\n  ]";
    out += ",\n  \"outcome\": ";
    AppendString(out, report.outcome);
    out += ",\n  \"exitCode\": " + std::to_string(report.exitCode) + "\n}\n";
    return out;
}

} // namespace ardunel
