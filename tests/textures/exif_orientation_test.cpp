// Photos whose EXIF data says how the camera was held: decoded turned upright; EXIF data that is
// damaged, or not where it may be, leaves the image as stored. The JPEG files are written by
// stb_image_write and given an EXIF segment built field by field (support/exif_segment.h).
#include "formats/bitmaps/exif_orientation.h"
#include "formats/bitmaps/image_decode.h"
#include "support/encoded_images.h"
#include "support/exif_segment.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace ardunel {
namespace {

using test::ExifFields;
using test::ExifSegment;

constexpr int kBlock = 8; // a JPEG block, so that each colour survives the compression whole

struct NamedColour {
    char name;
    uint8_t red, green, blue;
};
constexpr NamedColour kColours[] = {
    {'A', 255, 0, 0},   {'B', 0, 255, 0},   {'C', 0, 0, 255},     {'D', 255, 255, 0},
    {'E', 0, 255, 255}, {'F', 255, 0, 255}, {'G', 255, 255, 255}, {'H', 0, 0, 0},
};

// Four blocks across and two down, each of its own colour:
//   A B C D
//   E F G H
RgbaImage Blocks() {
    RgbaImage image{4 * kBlock, 2 * kBlock, std::vector<uint8_t>(4 * kBlock * 2 * kBlock * 4)};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const NamedColour& colour = kColours[(y / kBlock) * 4 + x / kBlock];
            uint8_t* pixel = &image.rgba[(size_t(y) * image.width + x) * 4];
            pixel[0] = colour.red;
            pixel[1] = colour.green;
            pixel[2] = colour.blue;
            pixel[3] = 255;
        }
    return image;
}

// The blocks of an image as rows of colour names, "AB/CD" for two rows of two; '?' for a block
// whose middle is near no colour of the picture.
std::string Layout(const RgbaImage& image) {
    std::string layout;
    for (int by = 0; by < image.height / kBlock; ++by) {
        if (by > 0)
            layout += '/';
        for (int bx = 0; bx < image.width / kBlock; ++bx) {
            const size_t middle =
                (size_t(by * kBlock + kBlock / 2) * image.width + bx * kBlock + kBlock / 2) * 4;
            const uint8_t* pixel = &image.rgba[middle];
            char name = '?';
            for (const NamedColour& colour : kColours)
                if (std::abs(pixel[0] - colour.red) < 40 &&
                    std::abs(pixel[1] - colour.green) < 40 && std::abs(pixel[2] - colour.blue) < 40)
                    name = colour.name;
            layout += name;
        }
    }
    return layout;
}

std::vector<uint8_t> BlocksJpeg() {
    return test::Encode(Blocks(), test::Format::Jpeg);
}

std::vector<uint8_t> JpegWith(const ExifFields& fields) {
    return test::WithSegment(BlocksJpeg(), ExifSegment(fields));
}

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) {
    return bytes;
}

// How the picture must look once upright, for each orientation of the stored picture.
TEST(ExifOrientation, EachOrientationIsTurnedUprightInEitherByteOrder) {
    struct Case {
        uint16_t orientation;
        const char* upright;
    };
    const Case cases[] = {
        {1, "ABCD/EFGH"},   {2, "DCBA/HGFE"},   {3, "HGFE/DCBA"},   {4, "EFGH/ABCD"},
        {5, "AE/BF/CG/DH"}, {6, "EA/FB/GC/HD"}, {7, "HD/GC/FB/EA"}, {8, "DH/CG/BF/AE"},
    };
    // The blocks survive the compression, each where it was.
    const std::optional<RgbaImage> stored = DecodeImage(BlocksJpeg());
    ASSERT_TRUE(stored);
    ASSERT_EQ(Layout(*stored), "ABCD/EFGH");
    for (bool bigEndian : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "orientation " << c.orientation << (bigEndian ? " MM" : " II"));
            const std::vector<uint8_t> file =
                JpegWith({.bigEndian = bigEndian, .orientation = c.orientation});
            EXPECT_EQ(JpegExifOrientation(file), static_cast<ExifOrientation>(c.orientation));
            std::optional<RgbaImage> image = DecodeImage(file);
            ASSERT_TRUE(image);
            const bool quarterTurn = c.orientation >= 5;
            EXPECT_EQ(image->width, quarterTurn ? 2 * kBlock : 4 * kBlock);
            EXPECT_EQ(image->height, quarterTurn ? 4 * kBlock : 2 * kBlock);
            EXPECT_EQ(Layout(*image), c.upright);
        }
    }
}

// Where the segment may sit among the others before the scan.
TEST(ExifOrientation, TheSegmentIsFoundAmongOthers) {
    const std::vector<uint8_t> exif = ExifSegment({.orientation = 6});
    std::vector<uint8_t> xmpFirst = Bytes({0xFF, 0xE1, 0, 8, 'h', 't', 't', 'p', ':', '/'});
    xmpFirst.insert(xmpFirst.end(), exif.begin(), exif.end());
    std::vector<uint8_t> afterFill = Bytes({0xFF, 0xFF, 0xFF});
    afterFill.insert(afterFill.end(), exif.begin() + 1, exif.end());
    std::vector<uint8_t> afterComment = Bytes({0xFF, 0xFE, 0, 4, 'h', 'i', 0xFF, 0xD0});
    afterComment.insert(afterComment.end(), exif.begin(), exif.end());
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"after an APP1 segment of XMP", xmpFirst},
        {"after 0xFF fill bytes", afterFill},
        {"after a comment and a restart marker", afterComment},
    };
    for (const auto& [where, segments] : cases) {
        const std::vector<uint8_t> file = test::WithSegment(BlocksJpeg(), segments);
        EXPECT_EQ(JpegExifOrientation(file), ExifOrientation::TurnClockwise) << where;
    }
    // Straight after the start of image, as the EXIF format has it.
    std::vector<uint8_t> first = BlocksJpeg();
    first.insert(first.begin() + 2, exif.begin(), exif.end());
    EXPECT_EQ(JpegExifOrientation(first), ExifOrientation::TurnClockwise);
}

// Offsets of the segment's fields from its start (see ExifSegment).
constexpr size_t kLength = 2;
constexpr size_t kIdentifierEnd = 9;
constexpr size_t kTiff = 10; // the byte order mark first

// Each case makes one change to a file whose EXIF data says orientation 6, for either byte order.
TEST(ExifOrientation, DamagedOrMisplacedDataLeavesTheImageAsStored) {
    const uint32_t tiffSize = uint32_t(ExifSegment({}).size() - kTiff);
    using MakeFile = std::function<std::vector<uint8_t>(ExifFields)>;
    auto changed = [](size_t offset, std::vector<uint8_t> bytes) -> MakeFile {
        return [=](ExifFields fields) {
            std::vector<uint8_t> file = JpegWith(fields);
            const size_t at = test::AfterJfifSegment(file) + offset;
            std::copy(bytes.begin(), bytes.end(), file.begin() + long(at));
            return file;
        };
    };
    auto field = [](std::function<void(ExifFields&)> change) -> MakeFile {
        return [=](ExifFields fields) {
            change(fields);
            return JpegWith(fields);
        };
    };
    const std::pair<const char*, MakeFile> cases[] = {
        {"no EXIF segment", [](ExifFields) { return BlocksJpeg(); }},
        {"no JPEG", [](ExifFields) { return test::Encode(Blocks(), test::Format::Png); }},
        {"nothing at all", [](ExifFields) { return std::vector<uint8_t>(); }},
        {"only fill bytes after the start",
         [](ExifFields) {
             std::vector<uint8_t> file(64, 0xFF);
             file[1] = 0xD8;
             return file;
         }},
        {"no marker where one must be", changed(0, {0x00})},
        {"segment length shorter than the length", changed(kLength, {0, 1})},
        {"segment longer than the file", changed(kLength, {0xFF, 0xFF})},
        {"identifier not EXIF's", changed(kIdentifierEnd, {'X'})},
        {"byte order mark of two kinds", changed(kTiff, {'I', 'M'})},
        {"TIFF number not 42", field([](ExifFields& f) { f.magic = 43; })},
        {"IFD0 at the end of the segment", field([=](ExifFields& f) { f.ifdOffset = tiffSize; })},
        {"IFD0 past the end of any data", field([](ExifFields& f) { f.ifdOffset = 0xFFFFFFFF; })},
        {"entry count past the segment", field([](ExifFields& f) { f.entryCount = 0xFFFF; })},
        {"orientation past the entry count", field([](ExifFields& f) { f.entryCount = 1; })},
        {"orientation a LONG", field([](ExifFields& f) { f.orientationType = 4; })},
        {"two orientations", field([](ExifFields& f) { f.orientationCount = 2; })},
        {"orientation 0", field([](ExifFields& f) { f.orientation = 0; })},
        {"orientation 9", field([](ExifFields& f) { f.orientation = 9; })},
        {"segment after the start of scan",
         [](ExifFields fields) {
             std::vector<uint8_t> file = JpegWith(fields);
             const size_t at = test::AfterJfifSegment(file);
             file.insert(file.begin() + long(at), {0xFF, 0xDA, 0, 2});
             return file;
         }},
        // A directory that would be read if offsets were taken against the file, not the segment.
        {"IFD0 in the segment after",
         [=](ExifFields fields) {
             std::vector<uint8_t> directory = ExifSegment(fields);
             directory.erase(directory.begin(), directory.begin() + kTiff + fields.ifdOffset);
             directory.insert(directory.begin(), {0xFF, 0xFE, 0, uint8_t(directory.size() + 2)});
             fields.ifdOffset = tiffSize + 4; // past the comment's marker and length
             std::vector<uint8_t> file = JpegWith(fields);
             const size_t end = test::AfterJfifSegment(file) + ExifSegment(fields).size();
             file.insert(file.begin() + long(end), directory.begin(), directory.end());
             return file;
         }},
    };
    for (bool bigEndian : {false, true}) {
        const ExifFields valid{.bigEndian = bigEndian, .orientation = 6};
        ASSERT_EQ(JpegExifOrientation(JpegWith(valid)), ExifOrientation::TurnClockwise);
        for (const auto& [defect, makeFile] : cases)
            EXPECT_EQ(JpegExifOrientation(makeFile(valid)), ExifOrientation::Upright)
                << defect << (bigEndian ? " MM" : " II");
    }
    // The pixels are decoded all the same.
    std::optional<RgbaImage> image = DecodeImage(JpegWith({.orientation = 9}));
    ASSERT_TRUE(image);
    EXPECT_EQ(Layout(*image), "ABCD/EFGH");
}

// A file cut anywhere inside the segment; every byte before the segment's end counts.
TEST(ExifOrientation, EveryCutInsideTheSegmentLeavesItUpright) {
    for (bool bigEndian : {false, true}) {
        const std::vector<uint8_t> file = JpegWith({.bigEndian = bigEndian, .orientation = 6});
        const size_t end = test::AfterJfifSegment(file) + ExifSegment({}).size();
        for (size_t cut = 0; cut < end; ++cut)
            EXPECT_EQ(JpegExifOrientation(std::span(file).first(cut)), ExifOrientation::Upright)
                << "cut to " << cut;
        EXPECT_EQ(JpegExifOrientation(std::span(file).first(end)), ExifOrientation::TurnClockwise);
    }
}

} // namespace
} // namespace ardunel
