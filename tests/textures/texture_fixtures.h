#pragma once

#include "platform/diagnostics.h"
#include "scene/byte_writer.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ardunel::test {

// The bytes of a Windows bitmap with a 40-byte info header. Pixel (x, y) of the file's row order
// is pixel(x, y); rows are padded to 4 bytes as the format wants.
struct BmpLayout {
    int32_t width = 4;
    int32_t height = 4;
    uint16_t bitsPerPixel = 8;
    uint32_t coloursUsed = 0;    // the header field; 0 means 256
    uint32_t paletteEntries = 0; // entries actually written; 0: as many as the header announces
    uint8_t (*pixel)(int x, int y) = [](int x, int y) { return static_cast<uint8_t>(x + 16 * y); };
};

inline std::vector<uint8_t> MakeBmp(const BmpLayout& layout) {
    uint32_t entries = layout.paletteEntries != 0 ? layout.paletteEntries
                       : layout.coloursUsed != 0  ? layout.coloursUsed
                                                  : 256;
    uint32_t rowSize = (static_cast<uint32_t>(layout.width) * layout.bitsPerPixel / 8 + 3) / 4 * 4;
    uint32_t pixelOffset = 54 + entries * 4;
    int32_t rows = layout.height < 0 ? -layout.height : layout.height;
    ByteWriter w;
    w.U8('B');
    w.U8('M');
    w.U32(pixelOffset + rowSize * static_cast<uint32_t>(rows)); // file size
    w.U32(0);                                                   // reserved
    w.U32(pixelOffset);
    w.U32(40); // info header size
    w.I32(layout.width);
    w.I32(layout.height);
    w.U16(1); // planes
    w.U16(layout.bitsPerPixel);
    w.U32(0); // compression
    w.U32(rowSize * static_cast<uint32_t>(rows));
    w.U32(2835);
    w.U32(2835);
    w.U32(layout.coloursUsed);
    w.U32(0); // important colours
    for (uint32_t i = 0; i < entries; ++i) {
        w.U8(static_cast<uint8_t>(i));       // blue
        w.U8(static_cast<uint8_t>(255 - i)); // green
        w.U8(static_cast<uint8_t>(i / 2));   // red
        w.U8(0);
    }
    for (int y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < rowSize; ++x)
            w.U8(x < static_cast<uint32_t>(layout.width) && layout.bitsPerPixel == 8
                     ? layout.pixel(static_cast<int>(x), y)
                     : 0xEE); // padding, or pixels of other depths
    }
    return w.Bytes();
}

// Diagnostics whose output the test can read.
class CapturedDiagnostics {
public:
    CapturedDiagnostics() : stream_(open_memstream(&buffer_, &size_)), diagnostics_(stream_) {}
    ~CapturedDiagnostics() {
        std::fclose(stream_);
        std::free(buffer_);
    }
    Diagnostics& Get() { return diagnostics_; }
    std::string Text() {
        std::fflush(stream_);
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    size_t size_ = 0;
    std::FILE* stream_;
    Diagnostics diagnostics_;
};

} // namespace ardunel::test
