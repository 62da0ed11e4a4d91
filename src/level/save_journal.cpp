/*
 * Turns the record of a save into bytes and back, and computes the checksum of what a file gains
 * at its end. Encoding writes a marker text, the replaced files, the files changed in place, the
 * two time files and the two backup paths, then a CRC-32 of all of it. Decoding checks that sum
 * first and then takes the same fields in the same order, giving up at the first value the encoder
 * could not have written. A field added on one side must therefore be added on the other, and in
 * the size constants and sums between them.
 */
#include "level/save_journal.h"

#include "base/byte_cursor.h"
#include "base/byte_writer.h"

#include <algorithm>
#include <array>
#include <utility>
#include <zlib.h>

namespace ardunel {

namespace {

// Written without a length or terminator; a journal that opens with other bytes is refused, so a
// changed layout needs a changed text here.
constexpr std::string_view kMagic = "ARDUNEL-SAVE-JOURNAL-3";
constexpr uint8_t kNoFile = 0xFF;
// TakeFile refuses any role above this one, so a role with a higher value could be written but not
// read back.
constexpr uint8_t kLastRole = static_cast<uint8_t>(LevelFileRole::Compressed);

uint32_t Checksum(std::span<const uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as unsigned int; a journal is far smaller.
    return static_cast<uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

// The low half goes first; TakeU64 relies on that order.
void PutU64(ByteWriter& out, uint64_t value) {
    out.U32(static_cast<uint32_t>(value));
    out.U32(static_cast<uint32_t>(value >> 32));
}

uint64_t TakeU64(ByteCursor& in) {
    // Read in a statement of its own, because C++ does not fix the order of two reads within one
    // `|` expression.
    uint64_t low = in.U32();
    return low | (uint64_t{in.U32()} << 32);
}

void PutText(ByteWriter& out, const std::string& text) {
    out.U32(static_cast<uint32_t>(text.size()));
    out.Raw(text);
}

// A read past the end is not reported here: TakeFile and DecodeSaveJournal ask in.Ok() afterwards.
std::string TakeText(ByteCursor& in) {
    uint32_t size = in.U32();
    auto bytes = in.Take(size);
    return std::string(bytes.begin(), bytes.end());
}

// The path as the journal stores it: relative to the journal's folder where it lies in it.
std::string Stored(const std::string& path, const std::string& folder) {
    // With the folder "/a/lvl", "/a/lvl/x" becomes "x", while "/a/lvl2/x" stays whole because a
    // '2' stands where the separator must be. The size test keeps "/a/lvl/" from becoming an empty
    // text, which would read as no path.
    if (!folder.empty() && path.size() > folder.size() + 1 && path.starts_with(folder) &&
        path[folder.size()] == '/')
        return path.substr(folder.size() + 1);
    return path;
}

// Whether a relative path stays inside the folder it is taken from: no empty, "." or ".."
// component.
bool StaysInside(std::string_view relative) {
    // Goes by components without resolving them, so "a/../b" is refused although it would end
    // inside, and so is "a/" for its empty last component.
    while (true) {
        const size_t cut = relative.find('/');
        const std::string_view component = relative.substr(0, cut);
        if (component.empty() || component == "." || component == "..")
            return false;
        if (cut == std::string_view::npos)
            return true;
        relative.remove_prefix(cut + 1);
    }
}

// The stored path made whole again; nothing for a relative path that leaves the folder.
std::optional<std::string> Restored(std::string stored, const std::string& folder) {
    // An empty text stays empty, as for a save without a backup, instead of becoming the folder
    // itself.
    if (stored.empty() || stored.front() == '/')
        return stored;
    if (!StaysInside(stored))
        return std::nullopt;
    return folder + "/" + stored;
}

void PutPath(ByteWriter& out, const std::string& path, const std::string& folder) {
    PutText(out, Stored(path, folder));
}

// The writer stores every path under the folder relative to it, so an absolute one there was
// not written by it.
bool TakePath(ByteCursor& in, const std::string& folder, std::string& path) {
    std::string stored = TakeText(in);
    // Stored alters only paths under the folder, so a difference means that PutPath would have
    // shortened this one.
    if (!stored.empty() && stored.front() == '/' && Stored(stored, folder) != stored)
        return false;
    std::optional<std::string> restored = Restored(std::move(stored), folder);
    if (!restored)
        return false;
    path = std::move(*restored);
    return true;
}

// A link's target is stored as the system gave it, absolute: the link may lead anywhere.
void PutFile(ByteWriter& out, const JournalFile& file, const std::string& folder) {
    // A file that is not set takes this one byte and nothing more, which is why TakeFile returns
    // right after reading it.
    out.U8(file.Empty() ? kNoFile : static_cast<uint8_t>(file.role));
    if (file.Empty())
        return;
    PutPath(out, file.path, folder);
    PutText(out, file.linkTarget);
}

bool TakeFile(ByteCursor& in, const std::string& folder, JournalFile& file) {
    const uint8_t role = in.U8();
    if (role == kNoFile)
        return in.Ok();
    if (role > kLastRole)
        return false;
    file.role = static_cast<LevelFileRole>(role);
    if (!TakePath(in, folder, file.path) || file.path.empty())
        return false;
    file.linkTarget = TakeText(in);
    return in.Ok() && (file.linkTarget.empty() || file.linkTarget.front() == '/');
}

// A count read from the journal, refused when fewer bytes remain than its items need at least.
std::optional<uint32_t> TakeCount(ByteCursor& in, size_t smallestItem) {
    uint32_t count = in.U32();
    if (!in.CanRead(count, smallestItem))
        return std::nullopt;
    return count;
}

bool TakePatches(ByteCursor& in, std::vector<FilePatch>& patches) {
    // A patch takes at least 12 bytes: 8 for its offset and 4 for its length. Checking this first
    // keeps a damaged count from reserving a huge vector.
    auto count = TakeCount(in, 12);
    if (!count)
        return false;
    patches.reserve(*count);
    for (uint32_t i = 0; i < *count && in.Ok(); ++i) {
        FilePatch patch;
        patch.offset = TakeU64(in);
        uint32_t size = in.U32();
        auto bytes = in.Take(size);
        patch.bytes.assign(bytes.begin(), bytes.end());
        patches.push_back(std::move(patch));
    }
    return in.Ok();
}

// The fixed fields of a replaced file: the new size, whether the target existed, its old size
// and time.
constexpr size_t kMoveFields = 8 + 1 + 8 + 8;
// The fixed fields of a file changed in place: sizes, time and checksum.
constexpr size_t kPatchedFields = 8 + 8 + 8 + 4;
// The least a file takes: its role, an empty path and an empty link.
constexpr size_t kSmallestFile = 1 + 4 + 4;

size_t EncodedSize(const JournalFile& file) {
    return 1 + 8 + file.path.size() + file.linkTarget.size();
}

// The journal's size, so that its bytes are written into one block: the pages it holds can
// be most of a level's texture space.
size_t EncodedSize(const SaveJournal& journal) {
    // An upper bound, not the exact size: paths are counted whole though they may be stored
    // shortened, and a file that is not set counts as 9 bytes but takes 1. It only serves to
    // reserve memory.
    size_t size = kMagic.size() + 4 + 4 + EncodedSize(journal.timeFrom) +
                  EncodedSize(journal.timeTo) + 8 + journal.backupUnfinished.size() +
                  journal.backupDirectory.size();
    for (const auto& move : journal.moves)
        size += EncodedSize(move.file) + kMoveFields;
    for (const auto& file : journal.patched) {
        size += EncodedSize(file.file) + kPatchedFields + 4;
        for (const FilePatch& patch : file.patches)
            size += 12 + patch.bytes.size();
    }
    return size + 4;
}

uint32_t ChecksumOfZeros(uint32_t crc, uint64_t count) {
    static constexpr std::array<uint8_t, 4096> kZeros{};
    while (count > 0) {
        // Feeding the sum in parts gives the same result as one run: 10000 zeros go in as 4096,
        // 4096 and 1808.
        const auto chunk = static_cast<uInt>(std::min<uint64_t>(count, kZeros.size()));
        crc = static_cast<uint32_t>(crc32(crc, kZeros.data(), chunk));
        count -= chunk;
    }
    return crc;
}

uint32_t ChecksumOf(uint32_t crc, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        // Keeps each length within zlib's unsigned int, whatever the size of the span.
        const auto chunk = static_cast<uInt>(std::min<size_t>(bytes.size(), 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, bytes.data(), chunk));
        bytes = bytes.subspan(chunk);
    }
    return crc;
}

// A part of a patch cut to the range asked for. It only views the patch's bytes, so the patches
// must outlive it.
struct Piece {
    uint64_t offset;
    std::span<const uint8_t> bytes;
};

} // namespace

// Collects the parts of the patches that fall in the range, then sums them with zeros for the
// gaps. `from` must not be above `to`, since the lengths are unsigned differences.
uint32_t GrowthChecksum(std::span<const FilePatch> patches, uint64_t from, uint64_t to) {
    std::vector<Piece> pieces;
    for (const FilePatch& patch : patches) {
        const uint64_t end = patch.offset + patch.bytes.size();
        if (end <= from || patch.offset >= to)
            continue;
        // For the range 100 to 200, a patch of 30 bytes at 90 gives the piece from 100 to 120,
        // which skips the patch's first 10 bytes.
        const uint64_t start = std::max(patch.offset, from);
        const uint64_t stop = std::min(end, to);
        pieces.push_back(
            {start, std::span(patch.bytes).subspan(start - patch.offset, stop - start)});
    }
    // `pieces` keeps the order of the writes, which decides whose bytes win where they overlap;
    // the sorted copy serves the search for overlaps and the walk over the gaps.
    std::vector<Piece> sorted = pieces;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
    // Neighbours are enough: in order of offset, a piece that reaches into any later one also
    // reaches into the next.
    const bool overlapping =
        std::adjacent_find(sorted.begin(), sorted.end(), [](const Piece& a, const Piece& b) {
            return a.offset + a.bytes.size() > b.offset;
        }) != sorted.end();
    uint32_t crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    if (overlapping) {
        // Later writes cover earlier ones: make the bytes as the file will hold them.
        std::vector<uint8_t> region(to - from, 0);
        for (const Piece& piece : pieces)
            std::copy(piece.bytes.begin(), piece.bytes.end(),
                      region.begin() + static_cast<ptrdiff_t>(piece.offset - from));
        return ChecksumOf(crc, region);
    }
    // Without overlaps no buffer of the whole range is needed. For 100 to 200 with 20 bytes at 110
    // and 10 at 150, the sum takes 10 zeros, the 20 bytes, 20 zeros, the 10 bytes and 40 zeros.
    // `at` never passes the next piece's offset, so the unsigned differences cannot wrap.
    uint64_t at = from;
    for (const Piece& piece : sorted) {
        crc = ChecksumOfZeros(crc, piece.offset - at);
        crc = ChecksumOf(crc, piece.bytes);
        at = piece.offset + piece.bytes.size();
    }
    return ChecksumOfZeros(crc, to - at);
}

std::vector<uint8_t> EncodeSaveJournal(const SaveJournal& journal, const std::string& folder) {
    ByteWriter out;
    out.Bytes().reserve(EncodedSize(journal));
    out.Raw(kMagic);
    out.U32(static_cast<uint32_t>(journal.moves.size()));
    for (const auto& move : journal.moves) {
        PutFile(out, move.file, folder);
        PutU64(out, move.newSize);
        out.U8(move.targetExisted ? 1 : 0);
        PutU64(out, move.oldSize);
        // The cast keeps the bits, so a time before 1970, which is negative, comes back unchanged
        // through the opposite cast in DecodeSaveJournal.
        PutU64(out, static_cast<uint64_t>(move.oldTime));
    }
    out.U32(static_cast<uint32_t>(journal.patched.size()));
    for (const auto& file : journal.patched) {
        PutFile(out, file.file, folder);
        PutU64(out, file.oldSize);
        PutU64(out, static_cast<uint64_t>(file.oldTime));
        PutU64(out, file.newSize);
        out.U32(file.grownSum);
        out.U32(static_cast<uint32_t>(file.patches.size()));
        for (const FilePatch& patch : file.patches) {
            PutU64(out, patch.offset);
            out.U32(static_cast<uint32_t>(patch.bytes.size()));
            out.Raw(patch.bytes);
        }
    }
    PutFile(out, journal.timeFrom, folder);
    PutFile(out, journal.timeTo, folder);
    PutPath(out, journal.backupUnfinished, folder);
    PutPath(out, journal.backupDirectory, folder);
    std::vector<uint8_t> bytes = std::move(out.Bytes());
    uint32_t sum = Checksum(bytes);
    // Low byte first: a sum of 0x11223344 is appended as 44 33 22 11. The sum does not cover these
    // four bytes.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(sum >> shift));
    return bytes;
}

std::optional<SaveJournal> DecodeSaveJournal(std::span<const uint8_t> bytes,
                                             const std::string& folder) {
    // Must come first: with fewer than 4 bytes the subtraction below would wrap.
    if (bytes.size() < kMagic.size() + 4)
        return std::nullopt;
    auto body = bytes.first(bytes.size() - 4);
    ByteCursor tail(bytes.last(4));
    if (tail.U32() != Checksum(body))
        return std::nullopt;

    ByteCursor in(body);
    auto magic = in.Take(kMagic.size());
    if (std::string_view(reinterpret_cast<const char*>(magic.data()), magic.size()) != kMagic)
        return std::nullopt;
    SaveJournal journal;
    auto moves = TakeCount(in, kSmallestFile + kMoveFields);
    if (!moves)
        return std::nullopt;
    for (uint32_t i = 0; i < *moves && in.Ok(); ++i) {
        SaveJournal::Move move;
        // Only the time files may be unset; an entry in either list must name a file.
        if (!TakeFile(in, folder, move.file) || move.file.Empty())
            return std::nullopt;
        move.newSize = TakeU64(in);
        const uint8_t existed = in.U8();
        if (existed > 1)
            return std::nullopt;
        move.targetExisted = existed == 1;
        move.oldSize = TakeU64(in);
        move.oldTime = static_cast<int64_t>(TakeU64(in));
        journal.moves.push_back(std::move(move));
    }
    // The extra 4 bytes are the count of patches, which is there even when it is zero.
    auto patched = TakeCount(in, kSmallestFile + kPatchedFields + 4);
    if (!patched)
        return std::nullopt;
    for (uint32_t i = 0; i < *patched && in.Ok(); ++i) {
        SaveJournal::Patched file;
        if (!TakeFile(in, folder, file.file) || file.file.Empty())
            return std::nullopt;
        file.oldSize = TakeU64(in);
        file.oldTime = static_cast<int64_t>(TakeU64(in));
        file.newSize = TakeU64(in);
        file.grownSum = in.U32();
        if (!TakePatches(in, file.patches))
            return std::nullopt;
        journal.patched.push_back(std::move(file));
    }
    if (!TakeFile(in, folder, journal.timeFrom) || !TakeFile(in, folder, journal.timeTo) ||
        !TakePath(in, folder, journal.backupUnfinished) ||
        !TakePath(in, folder, journal.backupDirectory))
        return std::nullopt;
    // Catches what the loops let through: they stop when the cursor fails, without returning.
    // Bytes left over are refused too, as the encoder writes none after the last path.
    if (!in.Ok() || in.Remaining() != 0)
        return std::nullopt;
    return journal;
}

} // namespace ardunel
