/*
 * Reads a table of renames and answers lookups in it. ParseNameMapping cuts the text into lines,
 * and ParseLine stores each pair twice, under the key as written for MapName and under its
 * lower-cased form for MapTextureName. Parsing adds to the mapping without clearing it, so entries
 * from several texts gather there until Clear is called.
 */
#include "import/name_mapping.h"

#include "base/paths.h"
#include "base/report.h"
#include "platform/file_system.h"
#include "platform/text_file.h"

namespace ardunel {

namespace {

std::string Lookup(const std::map<std::string, std::string>& names, const std::string& key) {
    auto found = names.find(key);
    return found != names.end() ? found->second : std::string();
}

// The key ends at the first blank and the value runs to the end of the line, inner and trailing
// blanks included: "Wall01  old wall" gives "Wall01" and "old wall".
void ParseLine(std::string_view line, NameMapping& mapping) {
    // A NUL ends the line, as it ends a C string.
    line = UpToNul(line);
    size_t keyStart = line.find_first_not_of(" \t");
    if (keyStart == std::string_view::npos)
        return;
    size_t keyEnd = line.find_first_of(" \t", keyStart);
    if (keyEnd == std::string_view::npos)
        return;
    size_t valueStart = line.find_first_not_of(" \t", keyEnd);
    if (valueStart == std::string_view::npos)
        return;
    std::string key(line.substr(keyStart, keyEnd - keyStart));
    std::string value(line.substr(valueStart));
    // This store comes first because the next line moves key and value away. Keys that differ only
    // in case share this entry, and the later one wins.
    mapping.lowerNames[ToLower(key)] = value;
    mapping.exactNames[std::move(key)] = std::move(value);
}

} // namespace

void ParseNameMapping(std::string_view text, NameMapping& mapping) {
    while (!text.empty()) {
        size_t lineFeed = text.find('\n');
        std::string_view line = text.substr(0, lineFeed);
        ParseLine(line, mapping);
        // The last line may lack a line feed; without this break, npos + 1 would wrap to 0, remove
        // nothing and loop forever.
        if (lineFeed == std::string_view::npos)
            break;
        text.remove_prefix(lineFeed + 1);
    }
}

void ReadNameMapping(Reporter& report, NameMapping& mapping, const std::string& path) {
    auto text = ReadTextFile(path);
    if (!text) {
        // The names file is optional; one that is there but is not a file is a mistake to show.
        if (std::string reason = NotAFileReason(path); !reason.empty())
            report.Problem({ProblemCode::ImportNamesFileUnreadable, ObjectKind::File, path},
                           "      WARNING: names file \"%s\" %s.\n", path.c_str(), reason.c_str());
        return;
    }
    if (report.Detailed())
        report.Log("File: \"%s\"\n", path.c_str());
    ParseNameMapping(*text, mapping);
}

std::string MapName(const NameMapping& mapping, const std::string& name) {
    return Lookup(mapping.exactNames, name);
}

std::string MapTextureName(const NameMapping& mapping, const std::string& name) {
    return Lookup(mapping.lowerNames, ToLower(name));
}

} // namespace ardunel
