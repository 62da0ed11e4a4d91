/*
 * Reads one texture directory file into memory and prints its header, palettes, entries and
 * packing record, as JSON or as text. RunPidDump parses the same bytes twice, once for the header
 * fields and once for the palettes and entries, and hands both results to one of the two printers.
 * Both printers take their entry count from TextureEntryCount, so the packing record stands apart
 * from the textures in either format. Messages go to `err`, so `out` holds nothing but the dump.
 */
#include "cli/pid_dump_command.h"

#include "cli/exit_codes.h"
#include "formats/textures/pid_reader.h"
#include "platform/file_system.h"

#include <nlohmann/json.hpp>

namespace ardunel {

namespace {

using nlohmann::json;

// Texture entries other than the packing record, which is shown on its own.
size_t TextureEntryCount(const PidDirectory& directory) {
    // Both printers loop from index 0 up to this count, so the subtraction cuts off the last
    // element: it relies on the packing record being the last entry. With 10 entries and a record
    // the result is 9, and indexes 0 to 8 are shown.
    return directory.entries.size() - (FindPackingRecord(directory) ? 1 : 0);
}

// Passes the numbers on as they stand. Where the text dump says "no limit" for the primary space,
// the JSON shows the plain number.
json HeaderJson(const PidHeader& header) {
    return {{"version", header.version},
            {"fixedField", header.fixedField},
            {"entryTableOffset", header.entryTableOffset},
            {"entryCount", header.entryCount},
            {"paletteTableOffset", header.paletteTableOffset},
            {"paletteCount", header.paletteCount},
            {"primarySize", header.primarySize},
            {"primaryUsed", header.primaryUsed}};
}

// What is absent becomes null instead of a left-out key (a palette's tag, the packing record), so
// a script finds the same keys in every dump.
json ToJson(const std::string& path, const PidHeader& header, const PidDirectory& directory) {
    json palettes = json::array();
    for (const PidPalette& palette : directory.palettes)
        palettes.push_back({{"count", palette.count},
                            {"key", palette.key},
                            {"tag", palette.tag ? json(*palette.tag) : json(nullptr)},
                            {"reserved", palette.reserved}});
    json entries = json::array();
    for (size_t i = 0; i < TextureEntryCount(directory); ++i) {
        const PidEntry& e = directory.entries[i];
        entries.push_back({{"entrySize", e.entrySize},
                           {"swpOffset", e.swpOffset},
                           {"width", e.width},
                           {"height", e.height},
                           {"pitch", e.pitch},
                           {"bitsPerPixel", e.bitsPerPixel},
                           {"transparency", e.transparency},
                           {"occlusion", e.occlusion},
                           {"paletteIndex", e.paletteIndex},
                           {"id", e.id},
                           {"mipInfo", e.mipInfo},
                           {"reserved", {e.reserved24, e.reserved32, e.reserved44}}});
    }
    // Stays null without a packing record. The record has the shape of an ordinary entry but uses
    // two of its fields differently: swpOffset is where the first page lies and height is the
    // number of pages.
    json record = nullptr;
    if (const PidEntry* packing = FindPackingRecord(directory))
        record = {{"firstPageOffset", packing->swpOffset}, {"pages", packing->height}};
    return {{"path", path},
            {"header", HeaderJson(header)},
            {"palettes", palettes},
            {"entries", entries},
            {"packingRecord", record}};
}

void PrintText(std::FILE* out, const std::string& path, const PidHeader& header,
               const PidDirectory& directory) {
    std::fprintf(out, "Texture directory \"%s\"\n", path.c_str());
    std::fprintf(out,
                 "  version 0x%X, field 4: %u, entry table at %u, %u entries, palette table at "
                 "%u, %u palettes\n",
                 header.version, header.fixedField, header.entryTableOffset, header.entryCount,
                 header.paletteTableOffset, header.paletteCount);
    // The "no limit" value is a marker and not an address, so it is tested before the size is
    // printed as an end.
    if (directory.primarySize == pid::kNoLimit)
        std::fprintf(out, "  primary texture space: no limit, used up to 0x%08X\n",
                     directory.primaryUsed);
    else
        std::fprintf(out, "  primary texture space: ends at 0x%08X, used up to 0x%08X\n",
                     directory.primarySize, directory.primaryUsed);

    std::fprintf(out, "Palettes: %zu\n", directory.palettes.size());
    for (size_t i = 0; i < directory.palettes.size(); ++i) {
        const PidPalette& p = directory.palettes[i];
        // 16 bytes hold either text: "unknown" needs 8 with its terminator, and a 32-bit value in
        // hex at most 11. The 3 in the format is a least width, so a tag of 5 prints as 0x005.
        char tag[16] = "unknown";
        if (p.tag)
            std::snprintf(tag, sizeof tag, "0x%03X", *p.tag);
        std::fprintf(out, "  [%zu] %u colours, key 0x%08X, tag %s, reserved %u\n", i, p.count,
                     p.key, tag, p.reserved);
    }

    size_t count = TextureEntryCount(directory);
    std::fprintf(out, "Entries: %zu\n", count);
    for (size_t i = 0; i < count; ++i) {
        const PidEntry& e = directory.entries[i];
        // The words at the end of the line tell only that a field is not zero; the palette index
        // is printed signed, so a negative one shows as such.
        std::fprintf(out,
                     "  [%zu] id 0x%08X, offset 0x%08X, %ux%u, pitch %u, %u bpp, palette %d, "
                     "mipInfo 0x%08X%s%s\n",
                     i, e.id, e.swpOffset, e.width, e.height, e.pitch, e.bitsPerPixel,
                     e.paletteIndex, e.mipInfo, e.transparency != 0 ? ", transparent" : "",
                     e.occlusion != 0 ? ", occluding" : "");
        // A value other than the known constant gets a line of its own with the number, since the
        // word "transparent" alone would hide it. The occlusion field below is treated the same
        // way.
        if (e.transparency != 0 && e.transparency != pid::kTransparentEntryZero)
            std::fprintf(out, "      transparency field %u\n", e.transparency);
        if (e.occlusion != 0 && e.occlusion != pid::kOccluding)
            std::fprintf(out, "      occlusion field 0x%08X\n", e.occlusion);
    }
    if (const PidEntry* record = FindPackingRecord(directory))
        std::fprintf(out, "Packing record: first page at 0x%08X, %u pages\n", record->swpOffset,
                     record->height);
    else
        std::fprintf(out, "Packing record: none\n");
}

} // namespace

int RunPidDump(const DumpOptions& options, std::FILE* out, std::FILE* err) {
    auto file = ReadWholeFile(options.path);
    if (!file) {
        std::fprintf(err, "ERROR: cannot read \"%s\".\n", options.path.c_str());
        return kExitVerifyErrors;
    }
    PidDirectory directory;
    auto header = ParsePidHeader(*file);
    // ParsePid runs only when the header could be parsed. Nothing has gone to `out` yet, so a
    // failed run leaves it empty.
    if (!header || !ParsePid(directory, *file)) {
        std::fprintf(err,
                     "ERROR: \"%s\" is not a texture directory, or it ends before the palettes "
                     "and entries its header announces.\n",
                     options.path.c_str());
        return kExitVerifyErrors;
    }
    // The last argument of dump matters: with the library's default handler, a path that is not
    // valid UTF-8 would make it throw instead of print.
    if (options.json)
        // The path is a byte string; bytes that are not UTF-8 are replaced.
        std::fprintf(out, "%s\n",
                     ToJson(options.path, *header, directory)
                         .dump(2, ' ', false, json::error_handler_t::replace)
                         .c_str());
    else
        PrintText(out, options.path, *header, directory);
    return kExitOk;
}

} // namespace ardunel
