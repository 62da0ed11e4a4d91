#include "textures/pid_update.h"

#include "formats/textures/pid_reader.h"
#include "formats/textures/pid_writer.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <span>

namespace ardunel {

namespace {

// Rows of queued images closer together than this are written with one read-modify-write of
// the bytes between them, which costs far less than a system call per row.
constexpr uint64_t kMaxCoalescedGap = 64 * 1024;
constexpr uint64_t kMaxSpanSize = 8 * 1024 * 1024;

PidUpdateResult Failure(PidUpdateStatus status, std::string detail) {
    return PidUpdateResult{status, std::move(detail)};
}

int64_t GreatestEntryExtent(const PidDirectory& directory) {
    int64_t greatest = 0;
    for (const PidEntry& entry : directory.entries)
        greatest = std::max(greatest, EntryExtent(entry));
    return greatest;
}

std::string Format(const char* format, auto... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

PidUpdateResult PagesHoldDirectory(const PidDirectory& directory, const std::string& swpPath,
                                   std::optional<uint64_t> swpSize) {
    int64_t needed = GreatestEntryExtent(directory);
    if (swpSize && static_cast<uint64_t>(needed) <= *swpSize)
        return {};
    return Failure(PidUpdateStatus::SwpTooShort,
                   Format("\"%s\" holds %" PRIu64 " bytes, but the texture directory has "
                          "textures up to byte %" PRId64,
                          swpPath.c_str(), swpSize.value_or(0), needed));
}

} // namespace

PidUpdateResult SetUpTexturePackers(PidDirectory& directory, TexturePackers& packers) {
    packers = TexturePackers{};
    bool unlimited = directory.primarySize == pid::kNoLimit;
    std::optional<int64_t> primaryLimit;
    if (!unlimited)
        primaryLimit = int64_t{directory.primarySize};

    std::optional<PidEntry> record;
    if (const PidEntry* last = FindPackingRecord(directory)) {
        record = *last;
        directory.entries.pop_back();
    }
    // Every page starts with the cells of the level's entries taken. For pages re-created from a
    // packing record that is how earlier updates' images are kept; elsewhere it guards against
    // placing an image over data that a directory changed by other means put there.
    const std::vector<PidEntry>& occupied = directory.entries;

    int64_t firstStart =
        record ? int64_t{record->swpOffset} : RoundUpToBlock(directory.primaryUsed);
    // Without an end to the primary space its packer also takes the second packer's part, so it
    // starts where that one would: after all existing data.
    if (unlimited && !record)
        firstStart = RoundUpToBlock(std::max(firstStart, GreatestEntryExtent(directory)));
    packers.first = std::make_unique<PagedTexturePacker>(firstStart, primaryLimit, occupied);

    if (record) {
        // Re-create the recorded pages in pairs. Check first that they fit, so that a damaged
        // record can neither loop nor build pages without end.
        uint64_t pairs = (uint64_t{record->height} + 1) / 2;
        uint64_t room = static_cast<uint64_t>(std::max<int64_t>(0, kSwpOffsetLimit - firstStart) /
                                              kSwpBlockSize);
        if (packers.first->HasLimit())
            room = std::min(room, static_cast<uint64_t>(packers.first->MaxBlocks()) / 2);
        if (pairs > room) {
            packers = TexturePackers{};
            return Failure(PidUpdateStatus::PackingRecordTooLarge,
                           Format("the packing record lists %" PRIu32
                                  " texture pages but the primary texture space holds %" PRIu64,
                                  record->height, room * 2));
        }
        for (uint64_t i = 0; i < pairs; ++i)
            packers.first->AddPagePair();
    }

    if (!unlimited) {
        int64_t secondStart = RoundUpToBlock(
            std::max(int64_t{directory.primarySize}, GreatestEntryExtent(directory)));
        packers.second = std::make_unique<PagedTexturePacker>(secondStart, std::nullopt, occupied);
    }
    return {};
}

std::optional<Placement> PidUpdate::PlaceImage(PackerRole role, int width, int height,
                                               std::span<const uint8_t> pixels) {
    size_t size =
        static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    return PlaceImage(
        role, width, height,
        std::vector<uint8_t>(pixels.begin(), pixels.begin() + std::min(size, pixels.size())));
}

std::optional<Placement> PidUpdate::PlaceImage(PackerRole role, int width, int height,
                                               std::vector<uint8_t>&& pixels) {
    if (!IsOpen())
        return std::nullopt;
    auto placement = Packer(role).Allocate(width, height, mipPairs_);
    if (!placement)
        return std::nullopt;
    size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    pixels.resize(size);
    queuedBytes_ += size;
    queued_.push_back({placement->offset, placement->pitch, width, height, std::move(pixels)});
    return placement;
}

void PidUpdate::Abandon() {
    swp_.Close();
    directory_.Clear();
    packers_ = TexturePackers{};
    mipPairs_ = MipPairRule{};
    queued_.clear();
    queuedBytes_ = 0;
}

// The writes that put every queued image at its place. Images are taken in order of their first
// byte and gathered into spans of the file; each span holds the file's bytes overlaid with its
// images' rows, so bytes between rows keep their value and the file is written front to back in
// a few large pieces instead of one small write per row. `endOfData` becomes the end of the
// file or of the last image, whichever is further.
bool PidUpdate::GatherQueuedImages(std::vector<PageWrite>& writes, uint64_t& endOfData) {
    struct Extent {
        uint64_t start;
        uint64_t end; // one past the image's last byte
        const QueuedImage* image;
    };
    std::vector<Extent> extents;
    extents.reserve(queued_.size());
    for (const QueuedImage& image : queued_) {
        if (image.width <= 0 || image.height <= 0)
            continue;
        uint64_t start = static_cast<uint64_t>(image.offset);
        uint64_t last = start + uint64_t(image.height - 1) * uint64_t(image.pitch);
        extents.push_back({start, last + uint64_t(image.width), &image});
    }
    std::stable_sort(extents.begin(), extents.end(),
                     [](const Extent& a, const Extent& b) { return a.start < b.start; });

    auto fileSize = swp_.Size();
    if (!fileSize)
        return false;
    endOfData = *fileSize;
    for (size_t first = 0; first < extents.size();) {
        uint64_t start = extents[first].start;
        uint64_t end = extents[first].end;
        size_t last = first + 1;
        while (last < extents.size() && extents[last].start <= end + kMaxCoalescedGap &&
               std::max(end, extents[last].end) - start <= kMaxSpanSize) {
            end = std::max(end, extents[last].end);
            ++last;
        }
        // Only the part that lies beyond the end of the file is cleared; the rest is read.
        PageWrite write{start, std::vector<uint8_t>(end - start)};
        std::span<uint8_t> span(write.bytes);
        uint64_t existing = start < *fileSize ? std::min(end, *fileSize) - start : 0;
        if (existing > 0 && swp_.ReadAt(start, span.first(existing)) != existing)
            return false;
        for (size_t i = first; i < last; ++i) {
            const QueuedImage& image = *extents[i].image;
            const size_t width = static_cast<size_t>(image.width);
            for (int r = 0; r < image.height; ++r) {
                uint64_t at = extents[i].start + uint64_t(r) * uint64_t(image.pitch) - start;
                std::copy_n(image.pixels.data() + size_t(r) * width, width, span.begin() + at);
            }
        }
        endOfData = std::max(endOfData, end);
        writes.push_back(std::move(write));
        first = last;
    }
    return true;
}

PidUpdateResult BeginPidUpdate(PidUpdate& update, const std::string& pidPath,
                               const std::string& swpPath) {
    update.Abandon();
    update.pidPath_ = pidPath;
    if (!ReadPid(update.directory_, pidPath))
        return Failure(PidUpdateStatus::PidUnreadable,
                       "\"" + pidPath + "\" cannot be read as a texture directory");
    update.swpPath_ = swpPath;
    if (!update.swp_.Open(swpPath)) {
        update.Abandon();
        return Failure(PidUpdateStatus::SwpUnwritable,
                       "\"" + swpPath + "\" cannot be opened for reading");
    }
    PidUpdateResult packers = SetUpTexturePackers(update.directory_, update.packers_);
    if (!packers.Ok()) {
        update.Abandon();
        return packers;
    }
    // Pages shorter than the directory says were cut or belong to another directory. Adding to
    // them would fill the missing part with zeros and hide the damage.
    PidUpdateResult whole = PagesHoldDirectory(update.directory_, swpPath, update.swp_.Size());
    if (!whole.Ok()) {
        update.Abandon();
        return whole;
    }
    return packers;
}

PidUpdateResult CheckTexturePages(const std::string& pidPath, const std::string& swpPath) {
    PidDirectory directory;
    if (!ReadPid(directory, pidPath))
        return Failure(PidUpdateStatus::PidUnreadable,
                       "\"" + pidPath + "\" cannot be read as a texture directory");
    // The packing record names pages of the primary space, not a texture.
    std::erase_if(directory.entries, IsPackingRecord);
    return PagesHoldDirectory(directory, swpPath, FileSize(swpPath));
}

PidUpdateResult EndPidUpdate(PidUpdate& update, bool hasSpz, TextureFilesChange& change) {
    change = TextureFilesChange{};
    if (!update.IsOpen()) {
        update.Abandon();
        return Failure(PidUpdateStatus::NotOpen, "no texture update is open");
    }
    PidDirectory& directory = update.directory_;
    AssignPaletteTags(directory);
    PagedTexturePacker& first = update.packers_.First();
    if (first.PageCount() > 0)
        directory.entries.push_back(
            MakePackingRecord(static_cast<uint32_t>(first.FirstPageOffset()),
                              static_cast<uint32_t>(first.PageCount())));
    // A start beyond 32 bits (a damaged primaryUsed rounded up) cannot be stored; keep the old
    // value then, as nothing was placed in that space.
    if (first.NextBlockOffset() <= int64_t{UINT32_MAX})
        directory.primaryUsed = static_cast<uint32_t>(first.NextBlockOffset());
    change.pid = SerializePid(directory);

    uint64_t endOfData = 0;
    if (!update.GatherQueuedImages(change.swpWrites, endOfData)) {
        std::string swpPath = update.swpPath_;
        update.Abandon();
        change = TextureFilesChange{};
        return Failure(PidUpdateStatus::SwpUnreadable, "reading \"" + swpPath + "\" failed");
    }
    // Pad the SWP to whole blocks. The byte the game's tools leave last in the padding is 0xFF
    // (what reading past the end yields, written back as a byte); the rest is 0.
    uint64_t padded = static_cast<uint64_t>(RoundUpToBlock(static_cast<int64_t>(endOfData)));
    if (padded != endOfData)
        change.swpWrites.push_back({padded - 1, {0xFF}});
    change.swpSize = padded;
    if (hasSpz)
        change.spzSwpLength = static_cast<uint32_t>(padded);
    update.Abandon();
    return {};
}

} // namespace ardunel
