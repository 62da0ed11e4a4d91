/*
 * Draws each texture page of a level as a PNG and writes a JSON and an HTML index of the textures
 * on it. RunPagesCommand first gathers everything into a LevelPages, then prepares the output
 * directory and checks for existing files, and only then writes pictures, JSON and HTML in that
 * order. Both indexes are built from the same per-page lists, which point into the LevelPages, so
 * it must stay alive and unchanged while they are in use. Damaged entries do not stop the output;
 * they are reported at the end and make the exit code a failure.
 */
#include "cli/pages_command.h"

#include "actions/level_access.h"
#include "base/paths.h"
#include "cli/command_run.h"
#include "cli/damaged_entries.h"
#include "cli/exit_codes.h"
#include "formats/container/container.h"
#include "formats/textures/level_texture_image.h"
#include "formats/textures/pid_reader.h"
#include "formats/textures/texture_page_picture.h"
#include "level/level_locator.h"
#include "platform/file_system.h"
#include "verify/level_stats.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace ardunel {

namespace {

using nlohmann::json;

constexpr const char* kIndexJson = "pages.json";
constexpr const char* kIndexHtml = "index.html";

// The level's texture directory and pages, laid out, with the names its materials give the
// textures.
struct LevelPages {
    PidDirectory directory;
    SwpFile pages;
    // Made from `directory` and the size of `pages`. Its entries refer to directory entries by
    // index, so the directory must not be reordered or shortened once this is filled.
    TexturePagesLayout layout;
    std::map<TextureId, std::string> names;
};

// One texture entry as the index lists it.
struct ListedTexture {
    // Both pointers borrow from the vectors of a LevelPages and are not owned here.
    const PagedEntry* placed;
    const PidEntry* entry;
    int mipLevel; // 0 for the largest
    std::string name;
};

// `format` goes to fprintf with exactly two strings, so it may hold at most two %s and no other
// conversion. With a single %s the second string is simply ignored. Numbers have to be turned into
// text by the caller.
void Fail(const char* format, const std::string& a, const std::string& b = {}) {
    std::fprintf(stderr, "ardunel-cli pages: ");
    std::fprintf(stderr, format, a.c_str(), b.c_str());
    std::fprintf(stderr, "\n");
}

// The names come from the geometry; without it the pictures are still right, only unnamed.
std::map<TextureId, std::string> ReadTextureNames(const LevelFiles& files,
                                                  const Diagnostics& diagnostics) {
    Scene scene;
    LoadFailure failure;
    if (!LoadScene(scene, files.grfPath, diagnostics, &failure)) {
        Fail("WARNING: cannot read \"%s\" (%s); the textures are listed without names",
             files.grfPath, DescribeLoadFailure(failure));
        return {};
    }
    return TextureNamesOf(scene);
}

// Fills `level` step by step, each step needing the one before it; its contents are complete only
// when kExitOk comes back. Missing pages count as a refusal, while files that are there but cannot
// be used count as a failure. Unreadable geometry is neither, and costs only the names.
int ReadLevelPages(const LevelFiles& files, const Diagnostics& diagnostics, LevelPages& level) {
    if (files.swpPath.empty()) {
        // The second %s adds the hint about --installed-dir only when the level has an spzPath.
        Fail("the level \"%s\" has no texture pages (-130.swp) here%s", files.scnPath,
             files.spzPath.empty() ? "" : "; name the game's directory with --installed-dir");
        return kExitRefused;
    }
    if (!ReadPid(level.directory, files.pidPath)) {
        Fail("\"%s\" is not a texture directory, or it ends before the palettes and entries its "
             "header announces",
             files.pidPath);
        return kExitFailed;
    }
    std::optional<uint64_t> size;
    // The size is assigned inside the condition, and || skips that when opening failed, so past
    // this test `*size` holds a value.
    if (!level.pages.Open(files.swpPath) || !(size = level.pages.Size())) {
        Fail("cannot read the texture pages \"%s\"", files.swpPath);
        return kExitFailed;
    }
    // The page count depends on the file's size, not on the directory alone. No layout at all
    // means the directory as a whole is unusable; single bad entries are marked inside the layout
    // instead and let the run go on.
    TexturePagesResult laidOut = LayOutTexturePages(level.directory, *size);
    if (!laidOut.layout) {
        Fail("the texture directory \"%s\" is damaged: %s", files.pidPath, laidOut.detail);
        return kExitFailed;
    }
    level.layout = std::move(*laidOut.layout);
    level.names = ReadTextureNames(files, diagnostics);
    return kExitOk;
}

// Pads to three digits so that names sort in page order up to 999: page 7 is page-007.png, and
// page 1000 is page-1000.png. The longest 64-bit number needs 30 bytes with its terminator, which
// fits the buffer.
std::string PageFileName(int64_t page) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%03" PRId64 ".png", page);
    return name;
}

// An empty directory gives the bare name, since a separator in front would turn it into a path
// from the root. A directory that already ends in a separator does not get a second one.
std::string InDirectory(const std::string& directory, const std::string& name) {
    if (directory.empty() || IsPathSeparator(directory.back()))
        return directory + name;
    return directory + kPathSeparator + name;
}

// A level without pages has no room, and 0.0 avoids dividing by zero. Otherwise, 1 byte used of 4
// gives 25.0.
double FillPercent(int64_t used, int64_t room) {
    return room > 0 ? 100.0 * static_cast<double>(used) / static_cast<double>(room) : 0.0;
}

// By the entry's index in the directory: its mip level, counted per texture in directory order,
// damaged entries included, so that a damaged level does not renumber the levels after it.
std::vector<int> MipLevels(const PidDirectory& directory) {
    // Entries with ids 5, 9, 5 get the levels 0, 0, 1, because a new id starts at zero in the map
    // and each sighting adds one. Packing records keep 0 and are not counted. The result has one
    // element per directory entry, so it can be indexed like the directory.
    std::vector<int> levels(directory.entries.size(), 0);
    std::unordered_map<TextureId, int> levelsSeen;
    for (size_t i = 0; i < directory.entries.size(); ++i)
        if (!IsPackingRecord(directory.entries[i]))
            levels[i] = levelsSeen[directory.entries[i].id]++;
    return levels;
}

// Every texture entry drawn whole under the page of its first byte; damaged ones are listed
// apart.
std::vector<std::vector<ListedTexture>> TexturesByPage(const LevelPages& level) {
    // There is a list for every page, empty ones included, so the index writers can look up a page
    // number directly.
    std::vector<std::vector<ListedTexture>> pages(static_cast<size_t>(level.layout.pageCount));
    const std::vector<int> mipLevels = MipLevels(level.directory);
    for (const PagedEntry& placed : level.layout.entries) {
        // Leaves damaged entries out of the page lists; both indexes show them in a section of
        // their own.
        if (placed.damaged)
            continue;
        const PidEntry& entry = level.directory.entries[placed.entry];
        auto name = level.names.find(entry.id);
        // A texture the geometry does not name gets an empty string, which TextureHtml replaces
        // with the id and the JSON keeps as it is.
        pages[static_cast<size_t>(placed.page)].push_back(
            {&placed, &entry, mipLevels[placed.entry],
             name == level.names.end() ? std::string() : name->second});
    }
    return pages;
}

json TextureJson(const ListedTexture& texture) {
    const PidEntry& entry = *texture.entry;
    // nlohmann::json turns a list of pairs that start with strings into an object. A negative
    // palette index becomes null, so that "no palette" cannot be confused with palette 0.
    return {{"name", texture.name},
            {"id", entry.id},
            {"mipLevel", texture.mipLevel},
            {"x", texture.placed->x},
            {"y", texture.placed->y},
            {"width", entry.width},
            {"height", entry.height},
            {"rectangle", texture.placed->rectangle},
            {"swpOffset", entry.swpOffset},
            {"pitch", entry.pitch},
            {"palette", entry.paletteIndex >= 0 ? json(entry.paletteIndex) : json(nullptr)},
            {"transparent", entry.transparency == pid::kTransparentEntryZero}};
}

json IndexJson(const std::string& scenePath, const LevelPages& level,
               const std::vector<std::vector<ListedTexture>>& byPage) {
    // Created as an array explicitly: a default json value is null, and a level without pages
    // would then be written as null instead of [].
    json pages = json::array();
    for (int64_t page = 0; page < level.layout.pageCount; ++page) {
        const int64_t used = level.layout.usedBytes[static_cast<size_t>(page)];
        json textures = json::array();
        for (const ListedTexture& texture : byPage[static_cast<size_t>(page)])
            textures.push_back(TextureJson(texture));
        pages.push_back({{"page", page},
                         {"file", PageFileName(page)},
                         {"width", kPageSize},
                         {"height", kPageSize},
                         {"bytes", kPageBytes},
                         {"usedBytes", used},
                         {"freeBytes", kPageBytes - used},
                         {"fillPercent", FillPercent(used, kPageBytes)},
                         {"textures", std::move(textures)}});
    }
    const int64_t used = level.layout.UsedTotal();
    const int64_t room = level.layout.pageCount * kPageBytes;
    return {{"level", scenePath},
            {"pages", std::move(pages)},
            {"damagedEntries", DamagedEntriesJson(level.directory, level.layout, level.names)},
            {"total",
             {{"pages", level.layout.pageCount},
              {"usedBytes", used},
              {"freeBytes", room - used},
              {"fillPercent", FillPercent(used, room)}}}};
}

// Replaces the five characters that HTML gives a meaning, so paths and texture names show as text.
// Working character by character keeps the ampersands it adds from being escaped again: "a<b"
// becomes "a&lt;b". Other bytes pass through unchanged.
std::string EscapeHtml(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Text beyond 511 characters is cut off by snprintf. The callers therefore pass only numbers and
// append names and paths as strings, whose length has no such bound.
std::string Printed(const char* format, auto... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

std::string TextureHtml(const ListedTexture& texture) {
    const PidEntry& entry = *texture.entry;
    // An unnamed texture is shown by its id in eight hexadecimal digits; id 26 reads (id
    // 0x0000001A).
    std::string name =
        texture.name.empty() ? Printed("(id 0x%08X)", entry.id) : EscapeHtml(texture.name);
    std::string line = "<li>" + name;
    // The largest image carries no label; only the smaller levels after it do.
    if (texture.mipLevel > 0)
        line += Printed(" (mip level %d)", texture.mipLevel);
    line += Printed(": %" PRIu32 " x %" PRIu32 " at %d, %d", entry.width, entry.height,
                    texture.placed->x, texture.placed->y);
    // The second branch is wrapped in std::string because both sides of the conditional need a
    // common type.
    line += entry.paletteIndex >= 0 ? Printed(", palette %" PRId32, entry.paletteIndex)
                                    : std::string(", no palette");
    return line + "</li>\n";
}

std::string IndexHtml(const std::string& scenePath, const LevelPages& level,
                      const std::vector<std::vector<ListedTexture>>& byPage) {
    const int64_t used = level.layout.UsedTotal();
    const int64_t room = level.layout.pageCount * kPageBytes;
    std::string html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Texture "
                       "pages of " +
                       EscapeHtml(scenePath) +
                       "</title>\n<style>\nimg { width: 512px; image-rendering: pixelated; "
                       "background: #888; }\nsection { margin-bottom: 2em; }\n</style>\n</head>\n"
                       "<body>\n<h1>Texture pages of " +
                       EscapeHtml(scenePath) + "</h1>\n";
    html += Printed("<p>%" PRId64 " pages, %.1f%% full: %" PRId64 " bytes used, %" PRId64
                    " free. Free space shows as a grey checkerboard of 8 x 8 cells; placed "
                    "images have a magenta outline; what exists of a texture entry that runs past "
                    "the end of the pages has a red one.</p>\n",
                    level.layout.pageCount, FillPercent(used, room), used, room - used);
    // The list of damage is empty for a sound level, and then no block is added. It is escaped as
    // a whole, and <pre> keeps its line breaks.
    if (const std::string damaged = DamagedEntriesText(level.directory, level.layout, level.names);
        !damaged.empty())
        html += "<pre class=\"damaged\">" + EscapeHtml(damaged) + "</pre>\n";
    for (int64_t page = 0; page < level.layout.pageCount; ++page) {
        const std::string file = PageFileName(page);
        const int64_t pageUsed = level.layout.usedBytes[static_cast<size_t>(page)];
        html += "<section>\n<h2>" + file +
                Printed(": %.1f%% full</h2>\n", FillPercent(pageUsed, kPageBytes));
        // The picture is linked by its bare name, which works because index.html is written to the
        // same directory. PageFileName yields nothing that needs escaping.
        html += "<img src=\"" + file + "\" alt=\"" + file + "\">\n<ul>\n";
        for (const ListedTexture& texture : byPage[static_cast<size_t>(page)])
            html += TextureHtml(texture);
        html += "</ul>\n</section>\n";
    }
    return html + "</body>\n</html>\n";
}

// Makes the output directory when it is missing; false with a message when it cannot be used.
bool PrepareDirectory(const std::string& directory) {
    // The order separates three cases: a directory is used as it is, anything else at that path is
    // an error, and only a free path leads to MakeDirectory.
    if (IsDirectory(directory))
        return true;
    if (PathExists(directory)) {
        Fail("\"%s\" exists and is not a directory", directory);
        return false;
    }
    if (int error = MakeDirectory(directory); error != 0) {
        Fail("cannot make the directory \"%s\": %s", directory, std::strerror(error));
        return false;
    }
    return true;
}

// Has to name every file the command writes. One that is written but not listed here would be
// overwritten without --force.
std::vector<std::string> OutputNames(const TexturePagesLayout& layout) {
    std::vector<std::string> names;
    for (int64_t page = 0; page < layout.pageCount; ++page)
        names.push_back(PageFileName(page));
    names.push_back(kIndexJson);
    names.push_back(kIndexHtml);
    return names;
}

// The pictures and the index are made again by the next run, so they are written plainly: a
// flush to disk for each of hundreds of pictures would cost more than drawing them.
bool WriteOutput(const std::string& path, std::span<const uint8_t> bytes) {
    // An empty picture is one that could not be encoded.
    const bool written = !bytes.empty() && WriteFilePlainly(path, bytes);
    if (!written)
        Fail("cannot write \"%s\"", path);
    return written;
}

bool WriteText(const std::string& path, const std::string& text) {
    // A view of the text's own bytes, not a copy, so the string must live until the write returns.
    return WriteOutput(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool WritePictures(LevelPages& level, const std::string& directory, bool outline) {
    // One painter and one encoder serve all pages, so each is set up once and not once per
    // picture.
    TexturePagePainter painter(level.directory, level.layout, level.pages);
    QuickPngEncoder encoder;
    for (int64_t page = 0; page < level.layout.pageCount; ++page) {
        const RgbaImage* picture = painter.Draw(page, outline);
        // Null means that the page could not be read. The run stops there, and pictures already
        // written stay on disk.
        if (picture == nullptr) {
            Fail("reading page %s of the texture pages failed", std::to_string(page));
            return false;
        }
        if (!WriteOutput(InDirectory(directory, PageFileName(page)), encoder.Encode(*picture)))
            return false;
    }
    return true;
}

void PrintFill(const TexturePagesLayout& layout) {
    for (int64_t page = 0; page < layout.pageCount; ++page) {
        const int64_t used = layout.usedBytes[static_cast<size_t>(page)];
        std::printf("%s: %" PRId64 " bytes used, %" PRId64 " free, %.1f%% full\n",
                    PageFileName(page).c_str(), used, kPageBytes - used,
                    FillPercent(used, kPageBytes));
    }
    const int64_t room = layout.pageCount * kPageBytes;
    std::printf("Total: %" PRId64 " pages, %" PRId64 " bytes used, %" PRId64 " free, %.1f%% full\n",
                layout.pageCount, layout.UsedTotal(), layout.FreeTotal(),
                FillPercent(layout.UsedTotal(), room));
}

} // namespace

int RunPagesCommand(const CommonOptions& common, const PagesOptions& options) {
    CommandRun run(common, "pages");
    AppContext& ctx = run.Context();
    LevelFiles files;
    if (!LocateLevelAt(ctx.ui, ctx.settings, options.scenePath, files, /*forWriting=*/false))
        return kExitRefused;
    // Comes before ReadLevelPages, which opens the level's files.
    RecoverBeforeReading(ctx, files);
    LevelPages level;
    if (int code = ReadLevelPages(files, ctx.diagnostics, level); code != kExitOk)
        return code;

    const std::string& directory = options.outputDirectory;
    if (!PrepareDirectory(directory))
        return kExitFailed;
    // Nothing is written while one of the files is there to be kept.
    if (!options.force) {
        // Goes through all the names before the first write, so a refusal leaves the existing
        // files untouched. The names depend on the page count, which is why the level has to be
        // read first.
        for (const std::string& name : OutputNames(level.layout)) {
            const std::string path = InDirectory(directory, name);
            if (PathExists(path)) {
                Fail("\"%s\" exists already: use --force to replace it", path);
                return kExitRefused;
            }
        }
    }
    const auto byPage = TexturesByPage(level);
    // The || chain stops at the first failure, so an index is written only after all the pictures
    // succeeded. The `replace` handler matters for texture names that are not valid UTF-8: by
    // default dump() throws on them, while here the bad bytes become replacement characters.
    if (!WritePictures(level, directory, !options.noOutline) ||
        !WriteText(InDirectory(directory, kIndexJson),
                   IndexJson(options.scenePath, level, byPage)
                           .dump(2, ' ', false, json::error_handler_t::replace) +
                       "\n") ||
        !WriteText(InDirectory(directory, kIndexHtml), IndexHtml(options.scenePath, level, byPage)))
        return kExitFailed;
    PrintFill(level.layout);
    // The pictures of a damaged level are what its diagnosis needs, but the damage fails the run.
    if (!level.layout.damaged.empty()) {
        std::fputs(DamagedEntriesText(level.directory, level.layout, level.names).c_str(), stdout);
        // Standard output may be buffered; flushing puts the list ahead of the message on standard
        // error when both go to the same place.
        std::fflush(stdout);
        // The text is passed as an argument and not as the format, so a percent sign in the path
        // is printed as it stands.
        Fail("%s", DamagedEntriesFailure(files.pidPath, level.layout.damaged.size()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace ardunel
