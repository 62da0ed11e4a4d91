#pragma once

#include "formats/textures/pid_directory.h"
#include "formats/textures/texture_id.h"
#include "formats/textures/texture_page_picture.h"

#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace ardunel {

// The texture entries a layout of the pages could not draw whole, as stats and pages list
// them: each with its number in the directory, the name its materials give it and its id.

// Why the entry cannot be drawn whole, lower case: "runs 1 byte past the end of the pages".
std::string DescribeEntryDamage(const PidEntry& entry, const DamagedEntry& damaged);

// One line per entry after a heading, for standard output; nothing when every entry was drawn.
std::string DamagedEntriesText(const PidDirectory& directory, const TexturePagesLayout& layout,
                               const std::map<TextureId, std::string>& names);

// An array of the entries, with the page of each entry's first byte where it has one.
nlohmann::json DamagedEntriesJson(const PidDirectory& directory, const TexturePagesLayout& layout,
                                  const std::map<TextureId, std::string>& names);

// For standard error: "the texture directory "PATH" has 2 entries that cannot be drawn whole".
std::string DamagedEntriesFailure(const std::string& pidPath, size_t count);

} // namespace ardunel
