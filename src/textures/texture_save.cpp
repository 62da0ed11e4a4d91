#include "base/byte_writer.h"
#include "formats/bitmaps/bitmap8.h"
#include "formats/textures/pid_layout.h"
#include "formats/textures/pid_reader.h"
#include "level/level_change.h"
#include "level/level_files.h"
#include "level/level_save.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "textures/palette_sharing.h"
#include "textures/texture_add.h"
#include "textures/texture_image.h"
#include "verify/texture_checks.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <optional>

namespace ardunel {

namespace {

// Levels smaller than this on either side end a mip chain.
constexpr int kSmallestHalvedSide = 16;

struct ImageLevel {
    int width;
    int height;
    std::vector<uint8_t> pixels; // handed to the update, which keeps them until it ends
    int paletteIndex;
    uint32_t mipInfo;
};

// The larger levels of mip-mapped textures go beyond all existing data; small images, 16 x 16
// images and textures without mip levels fill the primary texture space.
PackerRole PackerFor(int width, int height, bool mipmaps) {
    bool large = width > 15 && height > 15 && !(width == 16 && height == 16);
    return large && mipmaps ? PackerRole::Second : PackerRole::First;
}

bool AddTextureLevel(PidUpdate& update, TextureId id, const PendingTexture& texture,
                     ImageLevel&& level, PackerRole& role) {
    role = PackerFor(level.width, level.height, texture.mipmaps);
    if (role == PackerRole::First)
        update.MipPairs().separateMipPairs = false;
    auto placement = update.PlaceImage(role, level.width, level.height, std::move(level.pixels));
    if (!placement)
        return false;
    PidEntry entry;
    entry.transparency = texture.Transparent() ? pid::kTransparentEntryZero : 0;
    entry.occlusion = texture.occlusion ? pid::kOccluding : 0;
    entry.swpOffset = static_cast<uint32_t>(placement->offset);
    entry.pitch = static_cast<uint32_t>(placement->pitch);
    entry.width = static_cast<uint32_t>(level.width);
    entry.height = static_cast<uint32_t>(level.height);
    entry.bitsPerPixel = pid::kBitsPerPixel;
    entry.paletteIndex = level.paletteIndex;
    entry.id = id;
    entry.mipInfo = level.mipInfo;
    update.Directory().entries.push_back(entry);
    return true;
}

uint32_t SmallerLevelMipInfo(const PidDirectory& directory, int paletteIndex, int width,
                             int height) {
    uint32_t tag = 0;
    if (HasPalette(directory, paletteIndex))
        tag = directory.palettes[static_cast<size_t>(paletteIndex)].tag.value_or(0);
    return pid::MipInfo(tag, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

// The per-texture lines of a save. They say what happened to the level, so they are kept to be
// logged once the files are written.
class SaveReport {
public:
    explicit SaveReport(std::vector<std::string>& kept) : kept_(kept) {}

    __attribute__((format(printf, 2, 3))) void Add(const char* format, ...) {
        va_list args;
        va_start(args, format);
        kept_.push_back(Format(format, args));
        va_end(args);
    }

private:
    static std::string Format(const char* format, va_list args) {
        char buffer[4096];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        return buffer;
    }

    std::vector<std::string>& kept_;
};

void ReportAdded(SaveReport& report, const PendingTexture& texture) {
    report.Add(texture.replaced ? "  Replaced Texture: %s" : "  Added Texture: %s",
               texture.path.c_str());
    report.Add("%s %s\n", texture.mipmaps ? "" : "[Mipmaps=false]",
               texture.occlusion ? "[Occlusion=true]" : "");
    if (texture.opacityPath.empty())
        return;
    if (CanOpen(texture.opacityPath, "r"))
        report.Add("  Used Opacity Map: %s\n", texture.opacityPath.c_str());
    else
        report.Add("  Used transparent palette entry zero (Opacity map was not found)\n");
}

const char* PackerName(PackerRole role) {
    return role == PackerRole::First ? "firstPacker" : "secondPacker";
}

TextureSaveResult RanOutOfSpace(const TextureAddEnvironment& env, PidUpdate& update,
                                PackerRole role) {
    update.Abandon();
    env.report.Problem(ProblemCode::TextureOutOfSpace,
                       "ERROR: Ran out of texture space (%s); the texture directory and pages were "
                       "left as they were.\n",
                       PackerName(role));
    std::string text = std::string("Ran out of texture space (") + PackerName(role) +
                       ").\nPlease start again with original copies of swp and pid,\n"
                       "and run the SWP Update option";
    env.ui.ShowMessageBox(BoxOwner::None, "ERROR", text, BoxButtons::Ok);
    return TextureSaveResult::OutOfTextureSpace;
}

TextureSpace SpaceOf(const PidDirectory& directory) {
    TextureSpace space;
    space.primaryUsed = directory.primaryUsed;
    if (directory.primarySize != pid::kNoLimit)
        space.primarySize = directory.primarySize;
    space.palettes = directory.palettes.size();
    space.paletteRoom = kPidPaletteRoom;
    return space;
}

// Where the texture's levels went: AddTexture appends the entries of one texture at the end of
// the directory, its largest level first.
TextureChange ChangeOf(const PidDirectory& directory, TextureId id, const PendingTexture& texture) {
    TextureChange change;
    change.name = std::string(FileNameOf(texture.path));
    change.replaced = texture.replaced;
    size_t first = directory.entries.size();
    while (first > 0 && directory.entries[first - 1].id == id)
        --first;
    change.levels = static_cast<int>(directory.entries.size() - first);
    if (change.levels == 0)
        return change;
    const PidEntry& largest = directory.entries[first];
    change.width = largest.width;
    change.height = largest.height;
    change.swpOffset = largest.swpOffset;
    change.page = PageIndexOf(largest.swpOffset);
    change.paletteIndex = largest.paletteIndex;
    return change;
}

} // namespace

void AddTextureFilesChange(const LevelFiles& level, TextureFilesChange&& textures,
                           LevelChange& change) {
    LevelFileChange pid;
    pid.path = level.pidPath;
    pid.bytes = std::move(textures.pid);
    change.files.push_back(std::move(pid));

    LevelFileChange swp;
    swp.kind = LevelFileChange::Kind::Patch;
    swp.path = level.swpPath;
    swp.minimumSize = textures.swpSize;
    for (PageWrite& write : textures.swpWrites)
        swp.patches.push_back({write.offset, std::move(write.bytes)});
    change.files.push_back(std::move(swp));

    if (textures.spzSwpLength) {
        LevelFileChange spz;
        spz.kind = LevelFileChange::Kind::Patch;
        spz.path = level.spzPath;
        ByteWriter length;
        length.U32(*textures.spzSwpLength);
        spz.patches.push_back({0, std::move(length.Bytes())});
        change.files.push_back(std::move(spz));
        // The game takes pages whose time differs from their compressed copy's for stale.
        change.timeFrom = level.spzPath;
        change.timeTo = level.swpPath;
    }
}

AddTextureResult AddTexture(PidUpdate& update, TextureId id, const PendingTexture& texture,
                            const Diagnostics& diagnostics) {
    std::optional<Bitmap8> bitmap;
    if (texture.converted != nullptr)
        bitmap = texture.converted->bitmap;
    else
        bitmap = LoadBitmap8(texture.path, diagnostics);
    if (!bitmap)
        return {AddTextureResult::Kind::BitmapUnreadable};
    // A converted image's alpha is its opacity map; a map the material names as well is left
    // alone.
    if (!texture.opacityPath.empty() && texture.converted == nullptr) {
        // A missing or unreadable opacity map leaves the image as it is; its entries still
        // declare palette entry 0 transparent.
        if (auto opacity = LoadBitmap8(texture.opacityPath, diagnostics))
            ApplyOpacityMap(*bitmap, *opacity);
    }

    PidDirectory& directory = update.Directory();
    // A replaced texture loses all its old levels; their space in the pages stays taken.
    RemoveEntriesWithId(directory, id);
    const int paletteIndex =
        bitmap->paletteCount >= 1 ? FindOrAddPalette(directory, bitmap->palette) : -1;

    update.MipPairs() = MipPairRule{.separateMipPairs = true, .firstImagePair = -1};
    AddTextureResult result;
    int width = bitmap->width;
    int height = bitmap->height;
    std::vector<uint8_t> pixels = std::move(bitmap->pixels);
    for (bool first = true;; first = false) {
        uint32_t mipInfo = first ? 0 : SmallerLevelMipInfo(directory, paletteIndex, width, height);
        bool last = width < kSmallestHalvedSide || height < kSmallestHalvedSide || !texture.mipmaps;
        // The next level is made before this one's pixels go to the update.
        std::vector<uint8_t> half;
        if (!last)
            half = HalveByPointSampling(pixels, width, height);
        if (!AddTextureLevel(update, id, texture,
                             {width, height, std::move(pixels), paletteIndex, mipInfo},
                             result.packer)) {
            result.kind = AddTextureResult::Kind::OutOfSpace;
            break;
        }
        if (last)
            break;
        pixels = std::move(half);
        width /= 2;
        height /= 2;
    }
    update.MipPairs() = MipPairRule{};
    return result;
}

namespace {

bool PaletteInDirectory(const PidDirectory& directory, const std::vector<uint8_t>& colours) {
    return std::any_of(directory.palettes.begin(), directory.palettes.end(),
                       [&](const PidPalette& palette) { return palette.colours == colours; });
}

// How the new textures' palettes fit the directory's palette pairs.
enum class PaletteRoom {
    Fits,            // every texture has a palette within the pairs
    QuantiserFailed, // the textures could not be given shared palettes
    Full,            // past the pairs, or a texture's colours past the bound: nothing is saved
};

struct WithinPalettes {
    PaletteRoom room = PaletteRoom::Fits;
    PendingTextures textures;
};

// No palette is free: each converted texture takes the level's palette that keeps its colours
// best, with a WARNING giving what it loses, unless its colour error would pass the bound.
WithinPalettes IntoLevelPalettes(const TextureAddEnvironment& env, const PidDirectory& directory,
                                 const PendingTextures& pending, const std::vector<TextureId>& ids,
                                 int used) {
    Reporter& out = env.report;
    WithinPalettes within{PaletteRoom::Fits, pending};
    for (TextureId id : ids) {
        PendingTexture& texture = within.textures[id];
        const ConvertedTexture& own = *texture.converted;
        std::optional<LevelPaletteChoice> choice = BestLevelPalette(own.source, directory.palettes);
        if (!choice || choice->texture.colourError > env.maxColourError) {
            out.Problem({ProblemCode::TextureNoPaletteRoom, ObjectKind::File, texture.path},
                        "ERROR: No palette is free (%d of %d used), and no palette of the level "
                        "keeps the colours of \"%s\" (colour error %.1f, at most %.1f allowed): "
                        "nothing was saved. Raise the bound (--max-colour-error), or make room "
                        "for palettes.\n",
                        used, pid::kPalettePairCount, texture.path.c_str(),
                        choice ? choice->texture.colourError : 0.0, env.maxColourError);
            within.room = PaletteRoom::Full;
            return within;
        }
        out.Problem({ProblemCode::TextureSharesLevelPalette, ObjectKind::File, texture.path},
                    "WARNING: No palette is free (%d of %d used): \"%s\" takes the level's "
                    "palette %zu, colour error %.1f (%.1f with a palette of its own).\n",
                    used, pid::kPalettePairCount, texture.path.c_str(), choice->palette + 1,
                    choice->texture.colourError, own.colourError);
        texture.converted = std::make_shared<const ConvertedTexture>(std::move(choice->texture));
    }
    return within;
}

// Converted textures whose own palettes would take the directory past its palette pairs (from
// there on, tags repeat and the game mixes palettes up) are made again to share the palettes
// there is room for, or, with no room at all, to use the level's palettes. The level's textures
// and new 8-bit bitmaps keep their own palettes, which count first; 8-bit bitmaps that alone
// would pass the pairs are refused.
WithinPalettes WithinPaletteRoom(const TextureAddEnvironment& env, const PidDirectory& directory,
                                 const PendingTextures& pending) {
    Reporter& out = env.report;
    std::vector<TextureId> ids;
    std::vector<const ConvertedTexture*> textures;
    int eightBit = 0;
    for (const auto& [id, texture] : pending) {
        if (texture.converted == nullptr)
            ++eightBit;
        else if (!PaletteInDirectory(directory, texture.converted->bitmap.palette)) {
            ids.push_back(id);
            textures.push_back(texture.converted.get());
        }
    }
    const int used = static_cast<int>(directory.palettes.size());
    if (used + eightBit > pid::kPalettePairCount) {
        out.Problem(ProblemCode::TextureNoPaletteRoom,
                    "ERROR: The texture directory holds %d of %d palettes, and the new 8-bit "
                    "bitmaps bring %d palettes of their own: the game would mix up the palettes "
                    "past %d. Nothing was saved; let the textures share palettes (import them as "
                    "true-colour images, or convert them with convert-texture --palette-of).\n",
                    used, pid::kPalettePairCount, eightBit, pid::kPalettePairCount);
        return {PaletteRoom::Full, {}};
    }
    const int room = pid::kPalettePairCount - used - eightBit;
    if (static_cast<int>(textures.size()) <= room)
        return {PaletteRoom::Fits, pending};
    if (room == 0)
        return IntoLevelPalettes(env, directory, pending, ids, used + eightBit);
    // Of the room there is, the fewest palettes that keep the colours, leaving the rest to
    // later imports.
    auto shared = SharePalettes(textures, FewestSharedPalettes(textures, room));
    if (!shared)
        return {PaletteRoom::QuantiserFailed, {}};
    out.Log("  %zu converted textures share %d palettes (the texture directory holds %d of %d "
            "palettes):\n",
            textures.size(), shared->groups, used, pid::kPalettePairCount);
    WithinPalettes within{PaletteRoom::Fits, pending};
    for (size_t i = 0; i < ids.size(); ++i) {
        PendingTexture& texture = within.textures[ids[i]];
        const ConvertedTexture& made = shared->textures[i];
        out.Log("    palette %d: %s, colour error %.1f\n", shared->groupOf[i] + 1,
                texture.path.c_str(), made.colourError);
        texture.converted =
            std::make_shared<const ConvertedTexture>(std::move(shared->textures[i]));
    }
    return within;
}

// What a texture save that the user cancelled leaves: nothing to save.
PreparedTextures& Cancelled(PidUpdate& update, PreparedTextures& prepared) {
    update.Abandon();
    prepared = PreparedTextures{};
    prepared.result = TextureSaveResult::Cancelled;
    return prepared;
}

void ReportDamagedTextureFiles(Reporter& out, const PidUpdateResult& result) {
    if (result.status == PidUpdateStatus::SwpTooShort)
        out.Problem(ProblemCode::TexturePagesDamaged,
                    "ERROR: The level's texture pages are damaged: %s. Nothing was saved; verify "
                    "the level and restore its texture files.\n",
                    result.detail.c_str());
    else
        out.Problem(ProblemCode::TextureDirectoryDamaged,
                    "ERROR: The level's texture directory is damaged: %s. Nothing was saved; "
                    "verify the level and restore its texture files.\n",
                    result.detail.c_str());
}

} // namespace

PreparedTextures PrepareLevelTextures(const TextureAddEnvironment& env, const LevelFiles& level,
                                      const PendingTextures& pending, LevelChange& change) {
    Reporter& out = env.report;
    PreparedTextures prepared;
    if (pending.empty()) {
        // Nothing is added, but a save must not make a damaged level look whole either.
        if (!PathExists(level.pidPath))
            return prepared;
        PidUpdateResult checked = CheckTexturePages(level.pidPath, level.swpPath);
        if (!checked.Ok()) {
            ReportDamagedTextureFiles(out, checked);
            prepared.result = TextureSaveResult::Failed;
        }
        return prepared;
    }
    PidUpdate update;
    PidUpdateResult begun = BeginPidUpdate(update, level.pidPath, level.swpPath);
    if (begun.status == PidUpdateStatus::SwpTooShort) {
        ReportDamagedTextureFiles(out, begun);
        prepared.result = TextureSaveResult::Failed;
        return prepared;
    }
    if (!begun.Ok()) {
        out.Problem(ProblemCode::TextureStoreNotOpened,
                    "FATAL ERROR: could not open pid & swp for writing (BeginPidUpdate): %s.\n",
                    begun.detail.c_str());
        prepared.result = TextureSaveResult::Failed;
        return prepared;
    }

    prepared.changes.before = SpaceOf(update.Directory());
    WithinPalettes palettes = WithinPaletteRoom(env, update.Directory(), pending);
    if (palettes.room == PaletteRoom::QuantiserFailed) {
        update.Abandon();
        out.Problem(ProblemCode::TexturePalettesNotShared,
                    "ERROR: The converted textures could not be given shared palettes.\n");
        prepared.result = TextureSaveResult::Failed;
        return prepared;
    }
    if (palettes.room == PaletteRoom::Full) {
        update.Abandon();
        prepared.result = TextureSaveResult::OutOfTextureSpace;
        return prepared;
    }
    const PendingTextures* within = &palettes.textures;
    // Every image is placed (and held in memory) before anything is written.
    SaveReport report(prepared.savedLines);
    out.BeginStep("Packing textures", within->size());
    for (const auto& [id, texture] : *within) {
        if (!out.Proceed())
            return Cancelled(update, prepared);
        AddTextureResult added = AddTexture(update, id, texture, env.diagnostics);
        if (added.kind == AddTextureResult::Kind::OutOfSpace) {
            prepared.savedLines.clear();
            prepared.changes = TextureChanges{};
            prepared.result = RanOutOfSpace(env, update, added.packer);
            return prepared;
        }
        if (added.kind == AddTextureResult::Kind::BitmapUnreadable) {
            // A texture being replaced keeps its old entries then.
            if (!texture.replaced)
                prepared.notAdded.insert(id);
            if (out.Detailed())
                out.Problem({ProblemCode::TextureAddFailed, ObjectKind::File, texture.path},
                            "      ERROR: failed to add texture: %s\n", texture.path.c_str());
            continue;
        }
        if (out.Detailed())
            ReportAdded(report, texture);
        prepared.changes.textures.push_back(ChangeOf(update.Directory(), id, texture));
    }

    out.BeginStep("Writing the texture pages");
    TextureFilesChange textures;
    PidUpdateResult ended = EndPidUpdate(update, !level.spzPath.empty(), textures);
    if (!ended.Ok()) {
        out.Problem(ProblemCode::TextureStoreNotWritten,
                    "FATAL ERROR: could not write pid & swp (EndPidUpdate): %s.\n",
                    ended.detail.c_str());
        prepared.savedLines.clear();
        prepared.changes = TextureChanges{};
        prepared.result = TextureSaveResult::Failed;
        return prepared;
    }
    PidDirectory written;
    prepared.changes.after =
        ParsePid(written, textures.pid) ? SpaceOf(written) : prepared.changes.before;
    AddTextureFilesChange(level, std::move(textures), change);
    prepared.result = TextureSaveResult::Prepared;
    return prepared;
}

TextureSaveResult SaveLevelTextures(const TextureAddEnvironment& env, const LevelFiles& level,
                                    const PendingTextures& pending, const LevelSaveSetup& setup) {
    LevelChange change;
    PreparedTextures prepared = PrepareLevelTextures(env, level, pending, change);
    if (prepared.result == TextureSaveResult::Prepared) {
        LevelSaveResult saved = SaveLevelChange(level, change, setup);
        if (!saved.Saved()) {
            ReportSaveFailure(env.report, saved);
            return TextureSaveResult::Failed;
        }
    }
    if (prepared.result != TextureSaveResult::Prepared &&
        prepared.result != TextureSaveResult::NothingToSave)
        return prepared.result;
    LogSavedTextures(env.report, prepared);
    return prepared.result == TextureSaveResult::Prepared ? TextureSaveResult::Saved
                                                          : TextureSaveResult::NothingToSave;
}

void LogSavedTextures(Reporter& report, const PreparedTextures& prepared) {
    if (prepared.result != TextureSaveResult::Prepared) {
        report.Log("\nNo new textures, no need to save PID and SWP.\n");
        return;
    }
    report.Log("\nSaving PID and SWP...\n");
    for (const std::string& line : prepared.savedLines)
        report.Log("%s", line.c_str());
}

} // namespace ardunel
