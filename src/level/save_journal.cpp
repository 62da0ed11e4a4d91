#include "level/save_journal.h"

#include "base/byte_cursor.h"
#include "base/byte_writer.h"

#include <algorithm>
#include <array>
#include <utility>
#include <zlib.h>

namespace ardunel {

namespace {

constexpr std::string_view kMagic = "ARDUNEL-SAVE-JOURNAL-2";

uint32_t Checksum(std::span<const uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as unsigned int; a journal is far smaller.
    return static_cast<uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

void PutU64(ByteWriter& out, uint64_t value) {
    out.U32(static_cast<uint32_t>(value));
    out.U32(static_cast<uint32_t>(value >> 32));
}

uint64_t TakeU64(ByteCursor& in) {
    uint64_t low = in.U32();
    return low | (uint64_t{in.U32()} << 32);
}

void PutText(ByteWriter& out, const std::string& text) {
    out.U32(static_cast<uint32_t>(text.size()));
    out.Raw(text);
}

std::string TakeText(ByteCursor& in) {
    uint32_t size = in.U32();
    auto bytes = in.Take(size);
    return std::string(bytes.begin(), bytes.end());
}

// A count read from the journal, refused when fewer bytes remain than its items need at least.
std::optional<uint32_t> TakeCount(ByteCursor& in, size_t smallestItem) {
    uint32_t count = in.U32();
    if (!in.CanRead(count, smallestItem))
        return std::nullopt;
    return count;
}

bool TakePatches(ByteCursor& in, std::vector<FilePatch>& patches) {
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

// The fixed fields of a file changed in place: sizes, time and checksum.
constexpr size_t kPatchedFields = 8 + 8 + 8 + 4;

// The journal's size, so that its bytes are written into one block: the pages it holds can
// be most of a level's texture space.
size_t EncodedSize(const SaveJournal& journal) {
    size_t size = kMagic.size() + 4 + 4;
    for (const std::string* text :
         {&journal.timeFrom, &journal.timeTo, &journal.backupUnfinished, &journal.backupDirectory})
        size += 4 + text->size();
    for (const auto& move : journal.moves)
        size += 8 + move.from.size() + move.to.size();
    for (const auto& file : journal.patched) {
        size += 4 + file.path.size() + kPatchedFields + 4;
        for (const FilePatch& patch : file.patches)
            size += 12 + patch.bytes.size();
    }
    return size + 4;
}

uint32_t ChecksumOfZeros(uint32_t crc, uint64_t count) {
    static constexpr std::array<uint8_t, 4096> kZeros{};
    while (count > 0) {
        const auto chunk = static_cast<uInt>(std::min<uint64_t>(count, kZeros.size()));
        crc = static_cast<uint32_t>(crc32(crc, kZeros.data(), chunk));
        count -= chunk;
    }
    return crc;
}

uint32_t ChecksumOf(uint32_t crc, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto chunk = static_cast<uInt>(std::min<size_t>(bytes.size(), 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, bytes.data(), chunk));
        bytes = bytes.subspan(chunk);
    }
    return crc;
}

struct Piece {
    uint64_t offset;
    std::span<const uint8_t> bytes;
};

} // namespace

uint32_t GrowthChecksum(std::span<const FilePatch> patches, uint64_t from, uint64_t to) {
    std::vector<Piece> pieces;
    for (const FilePatch& patch : patches) {
        const uint64_t end = patch.offset + patch.bytes.size();
        if (end <= from || patch.offset >= to)
            continue;
        const uint64_t start = std::max(patch.offset, from);
        const uint64_t stop = std::min(end, to);
        pieces.push_back(
            {start, std::span(patch.bytes).subspan(start - patch.offset, stop - start)});
    }
    std::vector<Piece> sorted = pieces;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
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
    uint64_t at = from;
    for (const Piece& piece : sorted) {
        crc = ChecksumOfZeros(crc, piece.offset - at);
        crc = ChecksumOf(crc, piece.bytes);
        at = piece.offset + piece.bytes.size();
    }
    return ChecksumOfZeros(crc, to - at);
}

std::vector<uint8_t> EncodeSaveJournal(const SaveJournal& journal) {
    ByteWriter out;
    out.Bytes().reserve(EncodedSize(journal));
    out.Raw(kMagic);
    out.U32(static_cast<uint32_t>(journal.moves.size()));
    for (const auto& move : journal.moves) {
        PutText(out, move.from);
        PutText(out, move.to);
    }
    out.U32(static_cast<uint32_t>(journal.patched.size()));
    for (const auto& file : journal.patched) {
        PutText(out, file.path);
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
    PutText(out, journal.timeFrom);
    PutText(out, journal.timeTo);
    PutText(out, journal.backupUnfinished);
    PutText(out, journal.backupDirectory);
    std::vector<uint8_t> bytes = std::move(out.Bytes());
    uint32_t sum = Checksum(bytes);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(sum >> shift));
    return bytes;
}

std::optional<SaveJournal> DecodeSaveJournal(std::span<const uint8_t> bytes) {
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
    auto moves = TakeCount(in, 8);
    if (!moves)
        return std::nullopt;
    for (uint32_t i = 0; i < *moves && in.Ok(); ++i) {
        SaveJournal::Move move;
        move.from = TakeText(in);
        move.to = TakeText(in);
        journal.moves.push_back(std::move(move));
    }
    auto patched = TakeCount(in, 4 + kPatchedFields + 4);
    if (!patched)
        return std::nullopt;
    for (uint32_t i = 0; i < *patched && in.Ok(); ++i) {
        SaveJournal::Patched file;
        file.path = TakeText(in);
        file.oldSize = TakeU64(in);
        file.oldTime = static_cast<int64_t>(TakeU64(in));
        file.newSize = TakeU64(in);
        file.grownSum = in.U32();
        if (!TakePatches(in, file.patches))
            return std::nullopt;
        journal.patched.push_back(std::move(file));
    }
    journal.timeFrom = TakeText(in);
    journal.timeTo = TakeText(in);
    journal.backupUnfinished = TakeText(in);
    journal.backupDirectory = TakeText(in);
    if (!in.Ok() || in.Remaining() != 0)
        return std::nullopt;
    return journal;
}

} // namespace ardunel
