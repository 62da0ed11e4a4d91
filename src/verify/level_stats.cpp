/*
 * Gathers the counts of a level from its scene and texture directory, and from the laid-out
 * texture pages when there are any. GatherLevelStats first has TextureNamesOf turn the scene's
 * materials into a map from id to name, then TexturesOf joins that map with the directory's
 * entries. The value groups are counted by class in a separate pass over the meshes.
 */
#include "verify/level_stats.h"

#include "verify/texture_checks.h"

#include <unordered_map>

namespace ardunel {

namespace {

std::vector<TextureStats> TexturesOf(const PidDirectory& directory,
                                     const std::map<TextureId, std::string>& names) {
    std::vector<TextureStats> textures;
    std::unordered_map<TextureId, size_t> byId;
    for (const PidEntry& entry : directory.entries) {
        if (IsPackingRecord(entry))
            continue;
        // The first entry of an id stores the index its texture is about to get; later ones find
        // that index and just raise the level count. Ids 7, 7, 9 give texture 0 with two levels
        // and texture 1 with one.
        auto [found, added] = byId.try_emplace(entry.id, textures.size());
        if (!added) {
            ++textures[found->second].mipLevels;
            continue;
        }
        // The directory lists a texture's largest level first.
        TextureStats texture;
        texture.id = entry.id;
        if (auto name = names.find(entry.id); name != names.end())
            texture.name = name->second;
        texture.width = entry.width;
        texture.height = entry.height;
        texture.mipLevels = 1;
        texture.paletteIndex = entry.paletteIndex;
        textures.push_back(std::move(texture));
    }
    return textures;
}

// Verification takes a group's class from its "Class" member, and only from a group.
std::vector<ClassCount> ClassesOf(const Scene& scene) {
    // The ordered map is what puts the resulting list in order of class name.
    std::map<std::string, size_t> counts;
    for (const auto& mesh : scene.meshes)
        if (mesh->values && mesh->values->IsGroup())
            ++counts[GetClass(mesh->values.get())];
    std::vector<ClassCount> classes;
    for (const auto& [className, groups] : counts)
        classes.push_back({className, groups});
    return classes;
}

} // namespace

// The id is made from the mesh as well as the material, so one texture name can stand under
// several ids. try_emplace keeps the name met first when an id comes up again.
std::map<TextureId, std::string> TextureNamesOf(const Scene& scene) {
    std::map<TextureId, std::string> names;
    for (const auto& mesh : scene.meshes)
        for (const Material& material : mesh->materials)
            if (!material.texture.empty())
                names.try_emplace(MaterialTextureId(*mesh, material), material.texture);
    return names;
}

LevelStats GatherLevelStats(const Scene& scene, const PidDirectory& directory,
                            const TexturePagesLayout* pages) {
    LevelStats stats;
    stats.meshes = scene.meshes.size();
    stats.instances = scene.instances.size();
    for (const auto& mesh : scene.meshes) {
        stats.faces += mesh->faces.size();
        stats.materials += mesh->materials.size();
    }
    stats.textures = TexturesOf(directory, TextureNamesOf(scene));
    stats.palettes = directory.palettes.size();
    stats.paletteRoom = kPidPaletteRoom;
    // Without a layout `space` stays unset, which keeps unknown pages apart from pages of size
    // zero.
    if (pages != nullptr)
        stats.space = LevelStats::Space{pages->pageCount, pages->UsedTotal(), pages->FreeTotal()};
    stats.classes = ClassesOf(scene);
    return stats;
}

} // namespace ardunel
