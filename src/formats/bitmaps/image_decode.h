#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ardunel {

// A true-colour image: red, green, blue and alpha bytes per pixel, the top row first.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width * height * 4 bytes

    bool operator==(const RgbaImage&) const = default;
};

// The longest side decoded: far beyond any texture, small enough that a header that lies
// about its size costs no memory.
inline constexpr int kMaxDecodedSide = 8192;

// Decodes a PNG, TGA, JPEG or BMP file held in memory, in this process: for the child process
// below and for fuzzing. Nothing when the bytes are no image it can read, or one wider or higher
// than kMaxDecodedSide.
std::optional<RgbaImage> DecodeImage(std::span<const uint8_t> file);

enum class ImageLoadError {
    None,
    NotAnImage,   // missing, unreadable, or no image the decoder takes
    Crashed,      // the child process died
    TimedOut,     // the child ran past its time
    BadMessage,   // the child's message was incomplete or not something it can produce
    CouldNotStart // no child process could be started
};

struct ImageLoadResult {
    std::optional<RgbaImage> image;
    ImageLoadError error = ImageLoadError::None;
};

// Decodes an image file in a child process: decoders meet files from anywhere, and a fault in
// one ends with the child. The parent checks the child's message before it takes the image.
ImageLoadResult LoadImageFile(const std::string& path);

// An image to decode: a file, or when `path` is empty the bytes of an image file held in memory
// (an image stored inside a model file), which must outlive the load.
struct ImageSource {
    std::string path;
    std::span<const uint8_t> bytes;
};

// LoadImageFile for each source, in as few child processes as the sources allow: a child decodes
// them in turn and sends each as it is done, and when a source makes it fail, that source alone
// is told as failed and a new child goes on with the next.
std::vector<ImageLoadResult> LoadImages(const std::vector<ImageSource>& sources);

// LoadImages of files.
std::vector<ImageLoadResult> LoadImageFiles(const std::vector<std::string>& paths);

} // namespace ardunel
