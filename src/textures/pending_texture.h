#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace ardunel {

// A texture the scan found missing from the level (or to be replaced), waiting to be saved.
struct PendingTexture {
    std::string path;        // the bitmap to add
    std::string opacityPath; // its opacity map, or empty when the material names none
    bool replaced = false;   // the level already holds a texture with this id
    bool mipmaps = true;     // smaller mip levels are made
    bool occlusion = false;  // the game's occluder texture
};

// Queued textures by TextureId, in ascending order: the order in which they are saved.
using PendingTextures = std::map<uint32_t, PendingTexture>;

} // namespace ardunel
