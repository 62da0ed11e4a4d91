#pragma once

#include "formats/bitmaps/image_decode.h"

#include <cstddef>
#include <cstdint>
#include <stb_image_write.h>
#include <vector>

namespace ardunel::test {

// True-colour pictures as image editors write them, for the decoding tests and the seeds of the
// image fuzz target (tools/write_fuzz_seeds.cpp). Header-only, so that the tool shares it.

// A picture with few colours, transparent in its left quarter when `withAlpha`.
inline RgbaImage Picture(int width, int height, bool withAlpha) {
    RgbaImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &image.rgba[(size_t(y) * width + x) * 4];
            pixel[0] = static_cast<uint8_t>((x / 4) * 40);
            pixel[1] = static_cast<uint8_t>((y / 4) * 30);
            pixel[2] = static_cast<uint8_t>(((x + y) % 3) * 100);
            pixel[3] = withAlpha && x < width / 4 ? 10 : 255;
        }
    }
    return image;
}

namespace encoded_images {
inline void Append(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    auto* begin = static_cast<uint8_t*>(data);
    bytes->insert(bytes->end(), begin, begin + size);
}
} // namespace encoded_images

enum class Format { Png, Tga, Bmp, Bmp24, Jpeg };

// The image as stb_image_write writes it; a 24-bit BMP and a JPEG keep no alpha.
inline std::vector<uint8_t> Encode(const RgbaImage& image, Format format) {
    std::vector<uint8_t> bytes;
    const int w = image.width, h = image.height;
    const void* data = image.rgba.data();
    switch (format) {
    case Format::Png:
        stbi_write_png_to_func(encoded_images::Append, &bytes, w, h, 4, data, w * 4);
        break;
    case Format::Tga:
        stbi_write_tga_with_rle = 0;
        stbi_write_tga_to_func(encoded_images::Append, &bytes, w, h, 4, data);
        break;
    case Format::Bmp:
        stbi_write_bmp_to_func(encoded_images::Append, &bytes, w, h, 4, data);
        break;
    case Format::Bmp24: {
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < image.rgba.size(); i += 4)
            rgb.insert(rgb.end(), image.rgba.begin() + long(i), image.rgba.begin() + long(i) + 3);
        stbi_write_bmp_to_func(encoded_images::Append, &bytes, w, h, 3, rgb.data());
        break;
    }
    case Format::Jpeg:
        stbi_write_jpg_to_func(encoded_images::Append, &bytes, w, h, 4, data, 100);
        break;
    }
    return bytes;
}

} // namespace ardunel::test
