#include "level/save_journal_steps.h"

#include "level/level_backup.h"
#include "platform/file_system.h"

#include <array>
#include <cstdio>
#include <zlib.h>

namespace ardunel {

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
        if (FileResult written = files.WriteAt(file.path, patch.offset, patch.bytes); !written.Ok())
            return written;
    }
    return {};
}

} // namespace

FileResult OpenFileSystemsOf(const SaveJournal& journal, const std::string& journalPath,
                             FileSystems& systems) {
    std::vector<std::string> paths = {journalPath, journal.timeTo, journal.backupDirectory};
    for (const SaveJournal::Move& move : journal.moves)
        paths.push_back(move.to);
    for (const SaveJournal::Patched& file : journal.patched)
        paths.push_back(file.path);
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
        if (FileSize(file.path) != file.newSize)
            return false;
        if (file.newSize > file.oldSize &&
            ChecksumOfRegion(file.path, file.oldSize, file.newSize) != file.grownSum)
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
        if (!PathExists(move.from))
            continue;
        if (FileResult moved = files.Rename(move.from, move.to); !moved.Ok())
            return moved;
    }
    if (!journal.timeFrom.empty()) {
        if (auto time = GetLastWriteTime(journal.timeFrom)) {
            if (FileResult set = files.SetLastWriteTime(journal.timeTo, *time); !set.Ok())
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
        if (FileResult cut = files.Truncate(file.path, file.oldSize); !cut.Ok())
            return cut;
        // Also when the file is back to its size already: an undoing cut short may have cut it
        // back without setting its time.
        if (file.oldTime != 0 && GetLastWriteTime(file.path) != file.oldTime) {
            if (FileResult set = files.SetLastWriteTime(file.path, file.oldTime); !set.Ok())
                return set;
        }
    }
    for (const SaveJournal::Move& move : journal.moves)
        files.Remove(move.from);
    for (const std::string* backup : {&journal.backupUnfinished, &journal.backupDirectory})
        if (!backup->empty() && PathExists(*backup))
            RemoveBackup(*backup, files);
    return files.Flush(systems);
}

} // namespace ardunel
