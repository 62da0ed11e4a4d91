#pragma once

#include "textures/texture_convert.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ardunel {

// A texture the scan found missing from the level (or to be replaced), waiting to be saved.
struct PendingTexture {
    std::string path;        // the bitmap to add
    std::string opacityPath; // its opacity map, or empty when the material names none
    bool replaced = false;   // the level already holds a texture with this id
    bool mipmaps = true;     // smaller mip levels are made
    bool occlusion = false;  // the game's occluder texture
    // A true-colour image is converted once, by the scan; an 8-bit bitmap is read again when it
    // is saved.
    std::shared_ptr<const ConvertedTexture> converted;

    // Palette entry 0 of its levels is the transparent colour.
    bool Transparent() const {
        return !opacityPath.empty() || (converted != nullptr && converted->transparent);
    }
};

// An image stored inside a model file, for the texture scan: the model file, and the bytes of
// the image file it holds.
struct EmbeddedImage {
    std::string modelPath;
    std::vector<uint8_t> bytes;
};

// Such images by the texture name their materials were given.
using EmbeddedImages = std::map<std::string, EmbeddedImage>;

// Where a model file's map reference led: the bitmap found, or nothing, and every place looked
// at, in order, for the line that says it was not found.
struct TextureSource {
    std::string reference; // the map's path as the model file holds it
    std::string found;     // empty when no place held a regular file
    std::vector<std::string> tried;
};

// Such sources by the texture name the materials were given.
using TextureSources = std::map<std::string, TextureSource>;

// Queued textures by TextureId, in ascending order: the order in which they are saved.
using PendingTextures = std::map<uint32_t, PendingTexture>;

} // namespace ardunel
