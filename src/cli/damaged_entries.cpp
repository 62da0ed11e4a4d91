/*
 * Words the damage of texture entries as text lines, as JSON and as one summary for an error
 * message. DescribeEntryDamage supplies the reason for both lists, so they agree. Both lists
 * follow the order of layout.damaged and look up each entry by its number in the directory, so the
 * layout must have been made from that same directory.
 */
#include "cli/damaged_entries.h"

#include <cinttypes>
#include <cstdio>
#include <unordered_map>

namespace ardunel {

namespace {

using nlohmann::json;

// Cuts the result at 255 characters. Names can have any length, so DamagedEntriesText joins them
// as strings and uses this only for numbers and fixed words.
std::string Printed(const char* format, auto... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

std::string NameOf(const std::map<TextureId, std::string>& names, TextureId id) {
    const auto found = names.find(id);
    return found == names.end() ? std::string() : found->second;
}

} // namespace

std::string DescribeEntryDamage(const PidEntry& entry, const DamagedEntry& damaged) {
    switch (damaged.damage) {
    case EntryDamage::PastEnd:
        return Printed("runs %" PRId64 " byte%s past the end of the pages", damaged.bytesPast,
                       damaged.bytesPast == 1 ? "" : "s");
    // Leaves the switch for the text below, which gives the sides and pitch as stored.
    case EntryDamage::BadShape:
        break;
    }
    return Printed("has sides %" PRIu32 " x %" PRIu32 " and pitch %" PRIu32
                   ", which no texture has: sides from 1 to %d and a pitch no smaller than the "
                   "width",
                   entry.width, entry.height, entry.pitch, kMaxDecodedSide);
}

std::string DamagedEntriesText(const PidDirectory& directory, const TexturePagesLayout& layout,
                               const std::map<TextureId, std::string>& names) {
    if (layout.damaged.empty())
        return {};
    std::string text = Printed("Damaged texture entries: %zu\n", layout.damaged.size());
    for (const DamagedEntry& damaged : layout.damaged) {
        const PidEntry& entry = directory.entries[damaged.entry];
        const std::string name = NameOf(names, entry.id);
        // An entry without a name drops the quotes too, which leaves "Entry 3 (id 0x0000002A): ".
        text += Printed("  Entry %zu ", damaged.entry) +
                (name.empty() ? std::string() : "\"" + name + "\" ") +
                Printed("(id 0x%08X): ", entry.id) + DescribeEntryDamage(entry, damaged) + "\n";
    }
    return text;
}

json DamagedEntriesJson(const PidDirectory& directory, const TexturePagesLayout& layout,
                        const std::map<TextureId, std::string>& names) {
    // The damaged list has no page numbers, so they are gathered from the placed entries first. An
    // entry that was not placed is missing from the map and gets a null page.
    std::unordered_map<size_t, int64_t> pageOf;
    for (const PagedEntry& placed : layout.entries)
        if (placed.damaged)
            pageOf.emplace(placed.entry, placed.page);
    json list = json::array();
    for (const DamagedEntry& damaged : layout.damaged) {
        const PidEntry& entry = directory.entries[damaged.entry];
        const auto page = pageOf.find(damaged.entry);
        const bool pastEnd = damaged.damage == EntryDamage::PastEnd;
        // bytesPast means something only for an entry past the end; a bad shape gets null, which
        // cannot be mistaken for a count of 0.
        list.push_back({{"entry", damaged.entry},
                        {"name", NameOf(names, entry.id)},
                        {"id", entry.id},
                        {"damage", pastEnd ? "past-end" : "bad-shape"},
                        {"bytesPast", pastEnd ? json(damaged.bytesPast) : json(nullptr)},
                        {"page", page == pageOf.end() ? json(nullptr) : json(page->second)},
                        {"reason", DescribeEntryDamage(entry, damaged)}});
    }
    return list;
}

// The count decides the plural: 1 gives "1 entry", 2 gives "2 entries".
std::string DamagedEntriesFailure(const std::string& pidPath, size_t count) {
    return "the texture directory \"" + pidPath + "\" has " + std::to_string(count) +
           (count == 1 ? " entry" : " entries") + " that cannot be drawn whole";
}

} // namespace ardunel
