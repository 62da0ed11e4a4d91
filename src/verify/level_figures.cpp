/*
 * Counts a level's geometry and sums up how full its texture directory is. ReadLevelFigures loads
 * the two files independently and hands FiguresOf a pointer for each one that succeeded. FiguresOf
 * fills just the parts it is given, so one unreadable file still leaves the other's figures.
 */
#include "verify/level_figures.h"

#include "formats/container/container.h"
#include "formats/textures/pid_directory.h"
#include "formats/textures/pid_reader.h"
#include "level/level_files.h"
#include "verify/texture_checks.h"

#include <unordered_set>

namespace ardunel {

namespace {

LevelFigures::Geometry GeometryOf(const Scene& scene) {
    LevelFigures::Geometry geometry;
    geometry.meshes = scene.meshes.size();
    geometry.instances = scene.instances.size();
    for (const auto& mesh : scene.meshes)
        geometry.faces += mesh->faces.size();
    return geometry;
}

LevelFigures::Textures TexturesOf(const PidDirectory& pid) {
    LevelFigures::Textures textures;
    // Entries for further mip levels repeat their texture's id, so the set counts a texture once.
    std::unordered_set<TextureId> ids;
    for (const PidEntry& entry : pid.entries) {
        if (!IsPackingRecord(entry))
            ids.insert(entry.id);
    }
    textures.textures = ids.size();
    textures.spaceUsed = pid.primaryUsed;
    // Clamped at zero: 120 bytes used of 100 gives 0 free, not a negative or wrapped difference.
    textures.spaceFree = pid.primarySize > pid.primaryUsed ? pid.primarySize - pid.primaryUsed : 0;
    textures.palettesUsed = pid.palettes.size();
    // With 90 palettes 98 - 90 = 8 are free; from 98 on the result is 0, as the unsigned
    // subtraction would wrap.
    textures.palettesFree = pid.palettes.size() < static_cast<size_t>(kPidPaletteRoom)
                                ? static_cast<size_t>(kPidPaletteRoom) - pid.palettes.size()
                                : 0;
    return textures;
}

} // namespace

LevelFigures FiguresOf(const Scene* scene, const PidDirectory* pid) {
    LevelFigures figures;
    if (scene != nullptr)
        figures.geometry = GeometryOf(*scene);
    if (pid != nullptr)
        figures.textures = TexturesOf(*pid);
    return figures;
}

LevelFigures ReadLevelFigures(const LevelFiles& files, const Diagnostics& diagnostics) {
    Scene scene;
    bool loaded = !files.grfPath.empty() && LoadSceneToRead(scene, files.grfPath, diagnostics);
    PidDirectory pid;
    bool read = !files.pidPath.empty() && ReadPid(pid, files.pidPath);
    // Whatever a failed load left in its object is not counted, because null is passed in its
    // place.
    return FiguresOf(loaded ? &scene : nullptr, read ? &pid : nullptr);
}

} // namespace ardunel
