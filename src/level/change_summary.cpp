/*
 * Describes a pending change to a level as lines of text and sends them to the log. The figures
 * for each file come from comparing the change with what is on disk, so FileChangesOf has to run
 * before the change is written. The formatter takes a finished summary and touches no file; it
 * builds its lines through a small printf-style helper, and the log function only passes them on.
 */
#include "level/change_summary.h"

#include "base/report.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace ardunel {

namespace {

// Enough names to recognise the change; the detailed lines above the summary name every object.
constexpr size_t kMaxNames = 20;

// Megabytes as the verification prints texture space.
constexpr double kBytesToMegabytes = 0.000001;

// Names and paths have no fixed bound, so the text is measured first.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    // Formatting uses up an argument list, so the measuring pass works on a copy and leaves the
    // original for the real one.
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // One byte is added for the NUL that vsnprintf writes and pop_back removes: "2.5MB" measures
    // 5, gets a buffer of 6 and is returned with 5. A failed measurement is negative and gives an
    // empty string.
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.pop_back();
    return text;
}

std::string JoinNames(const NameList& names) {
    std::string list;
    for (size_t i = 0; i < names.size() && i < kMaxNames; ++i) {
        if (i > 0)
            list += ", ";
        list += names[i];
    }
    // For 23 names the list holds 20 and ends in " and 3 more"; for exactly 20 nothing is added.
    if (names.size() > kMaxNames)
        list += Format(" and %zu more", names.size() - kMaxNames);
    return list;
}

// The number in brackets counts all names, even when JoinNames cuts the list. A group without
// names gives no line.
void AddNames(std::vector<std::string>& lines, const char* what, const NamedChanges& changes) {
    if (!changes.added.empty())
        lines.push_back(Format("  %s added (%zu): %s", what, changes.added.size(),
                               JoinNames(changes.added).c_str()));
    if (!changes.replaced.empty())
        lines.push_back(Format("  %s replaced (%zu): %s", what, changes.replaced.size(),
                               JoinNames(changes.replaced).c_str()));
}

std::string TextureLine(const TextureChange& texture) {
    // A negative index stands for a texture without a palette.
    std::string palette = texture.paletteIndex >= 0 ? Format("palette %d", texture.paletteIndex)
                                                    : std::string("no palette");
    return Format("    %s: %" PRIu32 "x%" PRIu32 ", %d level%s, page %" PRId64
                  " (SWP offset 0x%08" PRIX64 "), %s",
                  texture.name.c_str(), texture.width, texture.height, texture.levels,
                  texture.levels == 1 ? "" : "s", texture.page, texture.swpOffset, palette.c_str());
}

void AddTextures(std::vector<std::string>& lines, const TextureChanges& changes) {
    // The first pass takes the added textures, the second the replaced ones, each in the order of
    // the list. They are counted beforehand because the heading, which comes first, shows the
    // count.
    for (bool replaced : {false, true}) {
        size_t count = static_cast<size_t>(
            std::count_if(changes.textures.begin(), changes.textures.end(),
                          [replaced](const TextureChange& t) { return t.replaced == replaced; }));
        if (count == 0)
            continue;
        lines.push_back(Format("  Textures %s (%zu):", replaced ? "replaced" : "added", count));
        for (const TextureChange& texture : changes.textures) {
            if (texture.replaced == replaced)
                lines.push_back(TextureLine(texture));
        }
    }
}

std::string Megabytes(uint64_t bytes) {
    // These are decimal megabytes: 2500000 bytes give "2.5MB" and 1048576 give "1.0MB".
    return Format("%.1fMB", static_cast<double>(bytes) * kBytesToMegabytes);
}

void AddTextureSpace(std::vector<std::string>& lines, const TextureSpace& before,
                     const TextureSpace& after) {
    // The limit is taken from the state before the change and printed once, beside the space used
    // before.
    std::string room = before.primarySize ? "of " + Megabytes(*before.primarySize) : "(no limit)";
    lines.push_back(Format("  Primary texture space: used %s %s before, %s after",
                           Megabytes(before.primaryUsed).c_str(), room.c_str(),
                           Megabytes(after.primaryUsed).c_str()));
    lines.push_back(Format("  Palettes: used %zu of %zu before, %zu after", before.palettes,
                           before.paletteRoom, after.palettes));
}

std::string FileLine(const FileChangeFigures& file) {
    std::string sizes =
        file.oldSize ? Format("%" PRIu64 " -> %" PRIu64 " bytes", *file.oldSize, file.newSize)
                     : Format("new, %" PRIu64 " bytes", file.newSize);
    // A patch writes only parts of a file, so the bytes written are shown as well as the sizes.
    if (file.patched)
        return Format("    %s: %" PRIu64 " bytes written, %s", file.path.c_str(), file.bytesWritten,
                      sizes.c_str());
    return Format("    %s: %s", file.path.c_str(), sizes.c_str());
}

} // namespace

std::vector<FileChangeFigures> FileChangesOf(const LevelChange& change) {
    std::vector<FileChangeFigures> files;
    for (const LevelFileChange& file : change.files) {
        FileChangeFigures figures;
        figures.path = file.path;
        // The size on disk at this moment; without one, FileLine shows the file as new.
        figures.oldSize = FileSize(file.path);
        switch (file.kind) {
        case LevelFileChange::Kind::Replace:
            figures.newSize = file.bytes.size();
            break;
        case LevelFileChange::Kind::ReplaceByCopy:
            // The result will be as large as its source; a source whose size cannot be had counts
            // as 0.
            figures.newSize = FileSize(file.source).value_or(0);
            break;
        case LevelFileChange::Kind::Patch:
            figures.patched = true;
            // Patching never shrinks a file: the new size is the largest of the old size, the
            // minimum size and the end of each patch. With 100 bytes on disk and no larger
            // minimum, 20 bytes at offset 90 give 110, while at offset 10 the size stays 100.
            figures.newSize = std::max(figures.oldSize.value_or(0), file.minimumSize);
            for (const FilePatch& patch : file.patches) {
                // Each patch counts in full, even where two of them overlap.
                figures.bytesWritten += patch.bytes.size();
                figures.newSize =
                    std::max<uint64_t>(figures.newSize, patch.offset + patch.bytes.size());
            }
            break;
        }
        files.push_back(std::move(figures));
    }
    return files;
}

std::vector<std::string> FormatChangeSummary(const ChangeSummary& summary) {
    std::vector<std::string> lines{"Changes to save:"};
    AddNames(lines, "Meshes", summary.meshes);
    AddNames(lines, "Instances", summary.instances);
    // Without texture figures both the texture list and the lines on space and palettes are left
    // out.
    if (summary.textures) {
        AddTextures(lines, *summary.textures);
        AddTextureSpace(lines, summary.textures->before, summary.textures->after);
    }
    lines.push_back("  Files:");
    for (const FileChangeFigures& file : summary.files)
        lines.push_back(FileLine(file));
    return lines;
}

void LogChangeSummary(Reporter& report, const ChangeSummary& summary) {
    report.Log("\n");
    // The line is passed as an argument, not as the format, since a name or path in it may contain
    // "%".
    for (const std::string& line : FormatChangeSummary(summary))
        report.Log("%s\n", line.c_str());
}

} // namespace ardunel
