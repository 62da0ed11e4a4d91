#pragma once

#include <map>
#include <string>
#include <string_view>

namespace ardunel {

class Reporter;

// The renames of a ".names.txt" file, which lies beside a ".3ds" model: each line holds a name
// as the model writes it, blanks, and the name to use instead. Mesh and instance names are
// mapped exactly, texture names without regard to case.
struct NameMapping {
    // Keys as written in the file.
    std::map<std::string, std::string> exactNames;
    // The same entries with lower-cased keys.
    std::map<std::string, std::string> lowerNames;

    void Clear() {
        exactNames.clear();
        lowerNames.clear();
    }
};

// Adds the entries of a names file's text (in text mode). A later line with the same key
// replaces the earlier one; a line with only a key adds nothing.
void ParseNameMapping(std::string_view text, NameMapping& mapping);

// Adds the entries of the names file at `path`. A file that cannot be read adds nothing and is
// not reported: most models come without one.
void ReadNameMapping(Reporter& report, NameMapping& mapping, const std::string& path);

// The new name of a mesh or instance, or empty when the name is not mapped.
std::string MapName(const NameMapping& mapping, const std::string& name);

// The new name of a texture, looked up without regard to case, or empty.
std::string MapTextureName(const NameMapping& mapping, const std::string& name);

} // namespace ardunel
