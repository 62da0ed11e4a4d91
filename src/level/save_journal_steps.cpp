#include "level/save_journal_steps.h"

#include "level/level_backup.h"
#include "level/level_save.h"
#include "platform/file_system.h"

#include <array>
#include <cstdio>
#include <zlib.h>

namespace ardunel {

std::string NewFileOf(const SaveJournal::Move& move) {
    return NewFilePathFor(move.file.Target());
}

namespace {

// CRC-32 of the bytes from `from` to `to` of a file; nothing when the file holds fewer.
std::optional<uint32_t> ChecksumOfRegion(const std::string& path, uint64_t from, uint64_t to) {
    FileHandle file = OpenFileAsNamed(path, "rb");
    if (!file || fseeko(file.get(), static_cast<off_t>(from), SEEK_SET) != 0)
        return std::nullopt;
    std::array<uint8_t, 1 << 16> buffer;
    auto crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    for (uint64_t left = to - from; left > 0;) {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        if (std::fread(buffer.data(), 1, wanted, file.get()) != wanted)
            return std::nullopt;
        crc = static_cast<uint32_t>(crc32(crc, buffer.data(), static_cast<uInt>(wanted)));
        left -= wanted;
    }
    return crc;
}

FileResult WriteWithin(const SaveJournal::Patched& file, const DurableFiles& files) {
    for (const FilePatch& patch : file.patches) {
        if (FileResult written = files.WriteAt(file.file.Target(), patch.offset, patch.bytes);
            !written.Ok())
            return written;
    }
    return {};
}

std::string SizeMismatch(const std::string& path, std::optional<uint64_t> size, uint64_t expected) {
    return "\"" + path + "\" holds " + (size ? std::to_string(*size) : std::string("no")) +
           " bytes where the save left " + std::to_string(expected);
}

// A replaced file is either still the old file beside the complete new one, or the new file.
std::optional<std::string> MoveDiffers(const SaveJournal::Move& move) {
    const std::string& target = move.file.Target();
    const std::string from = NewFileOf(move);
    if (!PathExists(from)) {
        if (FileSize(target) != move.newSize)
            return SizeMismatch(target, FileSize(target), move.newSize);
        return std::nullopt;
    }
    if (FileSize(from) != move.newSize)
        return SizeMismatch(from, FileSize(from), move.newSize);
    if (!move.targetExisted)
        return PathExists(target)
                   ? std::optional<std::string>("\"" + target + "\" was made after the save began")
                   : std::nullopt;
    if (FileSize(target) != move.oldSize)
        return SizeMismatch(target, FileSize(target), move.oldSize);
    if (GetLastWriteTime(target) != move.oldTime)
        return "\"" + target + "\" was changed after the save began";
    return std::nullopt;
}

} // namespace

std::optional<std::string> FilesDifferFromJournal(const SaveJournal& journal, bool toFinish) {
    // A save to be undone may not have written all its new files; undoing only removes those
    // that are there.
    if (toFinish) {
        for (const SaveJournal::Move& move : journal.moves)
            if (auto problem = MoveDiffers(move))
                return problem;
    }
    // A file changed in place is at least as long as before the save: its growth may have
    // reached the disk in part only (a power cut), but a shorter file was cut by someone else.
    for (const SaveJournal::Patched& file : journal.patched) {
        const std::optional<uint64_t> size = FileSize(file.file.Target());
        if (!size || *size < file.oldSize)
            return SizeMismatch(file.file.Target(), size, file.oldSize);
    }
    return std::nullopt;
}

FileResult OpenFileSystemsOf(const SaveJournal& journal, const std::string& journalPath,
                             FileSystems& systems) {
    std::vector<std::string> paths = {journalPath, journal.timeTo.Target(),
                                      journal.backupDirectory};
    for (const SaveJournal::Move& move : journal.moves)
        paths.push_back(move.file.Target());
    for (const SaveJournal::Patched& file : journal.patched)
        paths.push_back(file.file.Target());
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        if (FileResult opened = systems.Add(path); !opened.Ok())
            return opened;
    }
    return {};
}

bool GrowthIsOnDisk(const SaveJournal& journal) {
    for (const SaveJournal::Patched& file : journal.patched) {
        if (FileSize(file.file.Target()) != file.newSize)
            return false;
        if (file.newSize > file.oldSize &&
            ChecksumOfRegion(file.file.Target(), file.oldSize, file.newSize) != file.grownSum)
            return false;
    }
    return true;
}

FileResult FinishSave(const SaveJournal& journal, const std::string& journalPath,
                      const DurableFiles& files, const FileSystems& systems) {
    if (!journal.backupUnfinished.empty() && PathExists(journal.backupUnfinished)) {
        if (FileResult named = files.Rename(journal.backupUnfinished, journal.backupDirectory);
            !named.Ok())
            return named;
    }
    for (const SaveJournal::Patched& file : journal.patched) {
        if (FileResult written = WriteWithin(file, files); !written.Ok())
            return written;
    }
    for (const SaveJournal::Move& move : journal.moves) {
        const std::string from = NewFileOf(move);
        if (!PathExists(from))
            continue;
        if (FileResult moved = files.Rename(from, move.file.Target()); !moved.Ok())
            return moved;
    }
    if (!journal.timeFrom.Empty() && !journal.timeTo.Empty()) {
        if (auto time = GetLastWriteTime(journal.timeFrom.Target())) {
            if (FileResult set = files.SetLastWriteTime(journal.timeTo.Target(), *time); !set.Ok())
                return set;
        }
    }
    if (FileResult flushed = files.Flush(systems); !flushed.Ok())
        return flushed;
    // The removal is not flushed: should it be lost, the journal is taken again, which changes
    // nothing, and the next save flushes this directory before it commits anything.
    return files.Remove(journalPath);
}

FileResult UndoSave(const SaveJournal& journal, const DurableFiles& files,
                    const FileSystems& systems) {
    for (const SaveJournal::Patched& file : journal.patched) {
        const std::string& path = file.file.Target();
        if (FileResult cut = files.Truncate(path, file.oldSize); !cut.Ok())
            return cut;
        // Also when the file is back to its size already: an undoing cut short may have cut it
        // back without setting its time.
        if (file.oldTime != 0 && GetLastWriteTime(path) != file.oldTime) {
            if (FileResult set = files.SetLastWriteTime(path, file.oldTime); !set.Ok())
                return set;
        }
    }
    for (const SaveJournal::Move& move : journal.moves)
        files.Remove(NewFileOf(move));
    for (const std::string* backup : {&journal.backupUnfinished, &journal.backupDirectory})
        if (!backup->empty() && PathExists(*backup))
            RemoveBackup(*backup, files);
    return files.Flush(systems);
}

} // namespace ardunel
