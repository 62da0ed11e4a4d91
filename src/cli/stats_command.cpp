/*
 * Gathers a level's counts from its geometry file, texture directory and texture pages, and prints
 * them as text or JSON. RunStatsCommand loads the three in turn and passes them to
 * GatherLevelStats; the printers only format the result. Pages that were not found are tolerated
 * and the texture space is then unknown, while pages that cannot be read end the run. Damaged
 * entries are printed along with the counts and make the run fail afterwards.
 */
#include "cli/stats_command.h"

#include "actions/level_access.h"
#include "cli/command_run.h"
#include "cli/damaged_entries.h"
#include "cli/exit_codes.h"
#include "formats/container/container.h"
#include "formats/textures/pid_reader.h"
#include "formats/textures/swp_file.h"
#include "level/level_locator.h"
#include "verify/level_stats.h"

#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace ardunel {

namespace {

using nlohmann::json;

// Writes to standard error, so that the JSON on standard output stays parseable.
void Fail(const std::string& text) {
    std::fprintf(stderr, "ardunel-cli stats: %s\n", text.c_str());
}

double FillPercent(const LevelStats::Space& space) {
    const int64_t room = space.usedBytes + space.freeBytes;
    return room > 0 ? 100.0 * static_cast<double>(space.usedBytes) / static_cast<double>(room)
                    : 0.0;
}

// The layout of the level's pages; nothing, with a message, when they cannot be read or the
// directory is too damaged to lay out.
// `missing` tells a level whose pages were not found.
std::optional<TexturePagesLayout> LayOutLevelPages(const LevelFiles& files,
                                                   const PidDirectory& directory, bool& missing) {
    // Set before the first return, because the caller gets an empty result in two cases and tells
    // them apart by this flag: true means no pages and no message, false means that the reason has
    // been printed.
    missing = files.swpPath.empty();
    if (missing)
        return std::nullopt;
    SwpFile pages;
    std::optional<uint64_t> size;
    // The size is asked for only once the file is open. The test is on the optional and not on its
    // value, so a size of 0 still counts as read.
    if (!pages.Open(files.swpPath) || !(size = pages.Size())) {
        Fail("cannot read the texture pages \"" + files.swpPath + "\"");
        return std::nullopt;
    }
    TexturePagesResult laidOut = LayOutTexturePages(directory, *size);
    if (!laidOut.layout)
        Fail("the texture directory \"" + files.pidPath + "\" is damaged: " + laidOut.detail);
    // Passes an empty layout on as it is, after the message above.
    return std::move(laidOut.layout);
}

// `damaged` comes ready-made from the caller and is taken by value, so it can be moved into the
// result without a copy.
json StatsJson(const std::string& scenePath, const LevelStats& stats, json damaged) {
    json textures = json::array();
    for (const TextureStats& texture : stats.textures)
        textures.push_back(
            {{"name", texture.name},
             {"id", texture.id},
             {"width", texture.width},
             {"height", texture.height},
             {"mipLevels", texture.mipLevels},
             {"palette", texture.paletteIndex >= 0 ? json(texture.paletteIndex) : json(nullptr)}});
    // Null and not a row of zeros when the space is unknown, since zeros would read as a level
    // with empty pages.
    json space = nullptr;
    if (stats.space)
        space = {{"pages", stats.space->pages},
                 {"usedBytes", stats.space->usedBytes},
                 {"freeBytes", stats.space->freeBytes},
                 {"fillPercent", FillPercent(*stats.space)}};
    json classes = json::array();
    for (const ClassCount& count : stats.classes)
        classes.push_back({{"class", count.className}, {"groups", count.groups}});
    return {{"level", scenePath},
            {"meshes", stats.meshes},
            {"instances", stats.instances},
            {"faces", stats.faces},
            {"materials", stats.materials},
            {"textures", std::move(textures)},
            {"palettes", {{"used", stats.palettes}, {"room", stats.paletteRoom}}},
            {"textureSpace", std::move(space)},
            {"damagedEntries", std::move(damaged)},
            {"classes", std::move(classes)}};
}

void PrintStats(const std::string& scenePath, const LevelStats& stats, const std::string& damaged) {
    std::printf("Level: %s\n", scenePath.c_str());
    std::printf("Meshes: %zu\nInstances: %zu\nFaces: %zu\nMaterials: %zu\n", stats.meshes,
                stats.instances, stats.faces, stats.materials);
    std::printf("Textures: %zu\n", stats.textures.size());
    for (const TextureStats& texture : stats.textures) {
        // A texture without a name is still listed, by its id.
        if (texture.name.empty())
            std::printf("  (id 0x%08X)", texture.id);
        else
            std::printf("  %s", texture.name.c_str());
        std::printf(": %" PRIu32 " x %" PRIu32 ", %d mip level%s", texture.width, texture.height,
                    texture.mipLevels, texture.mipLevels == 1 ? "" : "s");
        if (texture.paletteIndex >= 0)
            std::printf(", palette %" PRId32 "\n", texture.paletteIndex);
        else
            std::printf(", no palette\n");
    }
    std::printf("Palettes: %zu of %d\n", stats.palettes, stats.paletteRoom);
    if (stats.space)
        std::printf("Texture space: %" PRId64 " pages, %" PRId64 " bytes used, %" PRId64
                    " free, %.1f%% full\n",
                    stats.space->pages, stats.space->usedBytes, stats.space->freeBytes,
                    FillPercent(*stats.space));
    else
        std::printf("Texture space: unknown (the texture pages were not found)\n");
    // Printed with fputs and not as a format string, so a percent sign in the text stays a percent
    // sign. The text has to bring its own line ends.
    std::fputs(damaged.c_str(), stdout);
    std::printf("Value groups by class: %zu classes\n", stats.classes.size());
    // Groups without a class get a readable label here; the JSON keeps the empty string.
    for (const ClassCount& count : stats.classes)
        std::printf("  %s: %zu\n", count.className.empty() ? "(no class)" : count.className.c_str(),
                    count.groups);
}

} // namespace

int RunStatsCommand(const CommonOptions& common, const StatsOptions& options) {
    CommandRun run(common, "stats");
    AppContext& ctx = run.Context();
    LevelFiles files;
    if (!LocateLevelAt(ctx.ui, ctx.settings, options.scenePath, files, /*forWriting=*/false))
        return kExitRefused;
    // Stands before the first of the loads below, so that geometry, directory and pages are all
    // read in the state this call leaves.
    RecoverBeforeReading(ctx, files);
    Scene scene;
    LoadFailure failure;
    if (!LoadSceneToRead(scene, files.grfPath, ctx.diagnostics, &failure)) {
        Fail("cannot read \"" + files.grfPath + "\": " + DescribeLoadFailure(failure));
        return kExitFailed;
    }
    PidDirectory directory;
    if (!ReadPid(directory, files.pidPath)) {
        Fail("\"" + files.pidPath +
             "\" is not a texture directory, or it ends before the palettes and entries its "
             "header announces");
        return kExitFailed;
    }
    bool pagesMissing = false;
    std::optional<TexturePagesLayout> pages = LayOutLevelPages(files, directory, pagesMissing);
    // Missing pages let the run go on. In the other case LayOutLevelPages has already printed why,
    // so only the exit code is left to return.
    if (!pages && !pagesMissing)
        return kExitFailed;
    LevelStats stats = GatherLevelStats(scene, directory, pages ? &*pages : nullptr);
    // Stands in for the layout when the pages are missing, so the code below needs no second case:
    // the list of damaged entries is then simply empty. `layout` is a reference to one of the two
    // objects, which is why this one has to live as long as it does.
    const TexturePagesLayout noPages;
    const TexturePagesLayout& layout = pages ? *pages : noPages;
    const std::map<TextureId, std::string> names = TextureNamesOf(scene);
    if (options.json)
        // Names are byte strings from the files; bytes that are not UTF-8 are replaced.
        std::printf("%s\n", StatsJson(options.scenePath, stats,
                                      DamagedEntriesJson(directory, layout, names))
                                .dump(2, ' ', false, json::error_handler_t::replace)
                                .c_str());
    else
        PrintStats(options.scenePath, stats, DamagedEntriesText(directory, layout, names));
    // The counts are worth having for a damaged level, but the damage still fails the run.
    if (!layout.damaged.empty()) {
        // Standard output may be buffered while standard error is not; without the flush the
        // failure could appear ahead of the counts when both go to the same place.
        std::fflush(stdout);
        Fail(DamagedEntriesFailure(files.pidPath, layout.damaged.size()));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace ardunel
