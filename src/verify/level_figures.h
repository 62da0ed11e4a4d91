#pragma once

#include <cstdint>
#include <optional>

namespace ardunel {

class Diagnostics;
class Scene;
struct LevelFiles;
struct PidDirectory;

// How big a level is and how full its texture store: the figures a report gives beside the
// problems. A part is missing when its file could not be read.
struct LevelFigures {
    struct Geometry {
        uint64_t meshes = 0;
        uint64_t instances = 0;
        uint64_t faces = 0;
    };
    struct Textures {
        uint64_t textures = 0;  // distinct textures of the directory, their mip levels not counted
        uint64_t spaceUsed = 0; // bytes of primary texture space
        uint64_t spaceFree = 0;
        uint64_t palettesUsed = 0;
        uint64_t palettesFree = 0;
    };
    std::optional<Geometry> geometry;
    std::optional<Textures> textures;
};

// The figures of what is given; a null part stays missing.
LevelFigures FiguresOf(const Scene* scene, const PidDirectory* pid);

// Reads the level's geometry file and texture directory for their figures.
LevelFigures ReadLevelFigures(const LevelFiles& files, const Diagnostics& diagnostics);

} // namespace ardunel
