#pragma once

#include "formats/textures/pid_directory.h"
#include "formats/textures/swp_file.h"
#include "formats/textures/texture_packer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ardunel {

enum class PidUpdateStatus {
    Ok,
    PidUnreadable,         // the directory cannot be read or is not a texture directory
    SwpUnwritable,         // the texture pages are missing or cannot be read
    PackingRecordTooLarge, // the packing record lists more pages than the primary space holds
    SwpTooShort,           // the pages end before the directory's last texture
    NotOpen,               // ended without a successful begin
    SwpUnreadable,         // the pages under the new images could not be read
};

// The outcome of beginning or ending an update, with a sentence on what went wrong (lower case,
// no full stop) that the caller may add to its own message.
struct PidUpdateResult {
    PidUpdateStatus status = PidUpdateStatus::Ok;
    std::string detail;

    bool Ok() const { return status == PidUpdateStatus::Ok; }
};

// The primary-space packer (whose pages a packing record remembers) and the packer for the space
// after all existing data. When the primary space has no end, one packer serves both roles:
// an unlimited primary packer would otherwise grow into the second packer's blocks.
struct TexturePackers {
    std::unique_ptr<PagedTexturePacker> first;
    std::unique_ptr<PagedTexturePacker> second; // empty: `first` serves both roles

    PagedTexturePacker& First() { return *first; }
    PagedTexturePacker& Second() { return second ? *second : *first; }
};

// Builds the two packers for a directory that was just read. A packing record at its end is
// taken off the directory and its pages are re-created with the cells of the directory's
// entries taken; a record that lists more pages than the primary space holds is refused.
PidUpdateResult SetUpTexturePackers(PidDirectory& directory, TexturePackers& packers);

enum class PackerRole { First, Second };

// Bytes to write at one place of the texture pages.
struct PageWrite {
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
};

// What an update changes in the level's texture files; the level save writes it.
struct TextureFilesChange {
    std::vector<uint8_t> pid;             // the new texture directory, whole
    std::vector<PageWrite> swpWrites;     // written into the texture pages in place
    uint64_t swpSize = 0;                 // the pages' length afterwards (never shorter than now)
    std::optional<uint32_t> spzSwpLength; // the SPZ's first four bytes, when there is an SPZ
};

// One update of a level's texture directory and pages. Between BeginPidUpdate and
// EndPidUpdate the caller places images with PlaceImage and adds their entries to Directory();
// nothing on disk changes (EndPidUpdate only says what to write), so an update whose images do not
// all fit is simply abandoned (Abandon, or letting the object go) and leaves every file as it was.
class PidUpdate {
public:
    bool IsOpen() const { return swp_.IsOpen(); }

    PidDirectory& Directory() { return directory_; }
    const PidDirectory& Directory() const { return directory_; }
    PagedTexturePacker& Packer(PackerRole role) {
        return role == PackerRole::First ? packers_.First() : packers_.Second();
    }
    // The rule that keeps a texture's smaller mip levels out of the page pair of its first level.
    MipPairRule& MipPairs() { return mipPairs_; }

    // Allocates room for a width x height image on the packer, under the mip pair rule, and
    // keeps a copy of its rows (`pixels` holds height rows of width bytes) to be written when
    // the update ends. Nothing when the packer has no room.
    std::optional<Placement> PlaceImage(PackerRole role, int width, int height,
                                        std::span<const uint8_t> pixels);
    // The same, keeping `pixels` itself instead of a copy (it is left as it was when the image
    // does not fit).
    std::optional<Placement> PlaceImage(PackerRole role, int width, int height,
                                        std::vector<uint8_t>&& pixels);

    // Bytes of image data held for writing.
    size_t QueuedBytes() const { return queuedBytes_; }

    // Closes the files and forgets everything; no file has been changed.
    void Abandon();

private:
    friend PidUpdateResult BeginPidUpdate(PidUpdate&, const std::string&, const std::string&);
    friend PidUpdateResult EndPidUpdate(PidUpdate&, bool, TextureFilesChange&);

    struct QueuedImage {
        int64_t offset;
        int pitch;
        int width;
        int height;
        std::vector<uint8_t> pixels;
    };

    bool GatherQueuedImages(std::vector<PageWrite>& writes, uint64_t& endOfData);

    PidDirectory directory_;
    std::string pidPath_;
    std::string swpPath_;
    SwpFile swp_;
    TexturePackers packers_;
    MipPairRule mipPairs_;
    std::vector<QueuedImage> queued_;
    size_t queuedBytes_ = 0;
};

// Reads the directory, opens the texture pages for reading and sets up the packers.
// On failure the update is left closed and nothing has been changed.
// Whether the texture pages hold every texture the directory lists, read without opening either
// for writing: PidUnreadable when the directory cannot be read, SwpTooShort when the pages end
// before its last texture (or are missing).
PidUpdateResult CheckTexturePages(const std::string& pidPath, const std::string& swpPath);

PidUpdateResult BeginPidUpdate(PidUpdate& update, const std::string& pidPath,
                               const std::string& swpPath);

// Says in `change` what the update writes: the placed images into the SWP, the palettes tagged,
// the primary packer remembered in a packing record, the new directory, the SWP padded to whole
// blocks and, with `hasSpz`, the SWP's length for the SPZ. Nothing is written here. The update
// is closed afterwards whatever the outcome.
PidUpdateResult EndPidUpdate(PidUpdate& update, bool hasSpz, TextureFilesChange& change);

} // namespace ardunel
