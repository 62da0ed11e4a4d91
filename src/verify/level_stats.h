#pragma once

#include "formats/textures/pid_directory.h"
#include "formats/textures/texture_id.h"
#include "formats/textures/texture_page_picture.h"
#include "model/scene.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ardunel {

// One texture of the directory: its largest level's size and how many levels it has.
struct TextureStats {
    TextureId id = 0;
    std::string name; // the first material that names the texture; empty when none does
    uint32_t width = 0;
    uint32_t height = 0;
    int mipLevels = 0;
    int32_t paletteIndex = -1;
};

// How many meshes' value groups hold one class value.
struct ClassCount {
    std::string className; // empty for groups without a "Class" member
    size_t groups = 0;
};

// What a level holds, counted.
struct LevelStats {
    size_t meshes = 0;
    size_t instances = 0;
    size_t faces = 0;
    size_t materials = 0;
    std::vector<TextureStats> textures; // in directory order of their largest levels
    size_t palettes = 0;
    int paletteRoom = 0;
    // The texture pages, when the level's pages were found and laid out.
    struct Space {
        int64_t pages = 0;
        int64_t usedBytes = 0;
        int64_t freeBytes = 0;
    };
    std::optional<Space> space;
    std::vector<ClassCount> classes; // by class name; a class found the way verification does
};

// The texture each material of the scene names, by id: the first material's texture name.
std::map<TextureId, std::string> TextureNamesOf(const Scene& scene);

LevelStats GatherLevelStats(const Scene& scene, const PidDirectory& directory,
                            const TexturePagesLayout* pages);

} // namespace ardunel
