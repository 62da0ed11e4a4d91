#pragma once

#include "level/change_summary.h"
#include "model/scene.h"
#include "textures/pending_texture.h"

#include <absl/container/btree_map.h>
#include <absl/container/flat_hash_map.h>
#include <memory>
#include <string>
#include <vector>

namespace ardunel {

class Reporter;

// What one import run gathered from its model files, before it is merged into the level.
struct ImportSet {
    // A B-tree keeps the names in order in blocks of several entries, so that the merge walks
    // a large set through a few thousand blocks instead of a node per mesh.
    using MeshMap = absl::btree_map<std::string, std::unique_ptr<Mesh>, ByteWiseLess>;

    // Every mesh gathered so far, by name (byte-wise, case-sensitive).
    MeshMap meshesByName;
    // Every instance gathered so far, in the order gathered; each places a mesh of meshesByName.
    std::vector<std::unique_ptr<Instance>> instances;
    // The model file each gathered mesh came from, by the mesh's name.
    absl::flat_hash_map<std::string, std::string> meshFiles;
    // Images stored inside the model files, by the texture name their materials were given; a
    // later file's image of the same name takes the place of an earlier one.
    EmbeddedImages embeddedImages;
    // Where the model files' map paths led, by the texture name their materials were given; a
    // later file's path of the same name takes the place of an earlier one.
    TextureSources textureSources;
    // The file of the last "File:" line the 3DS callbacks wrote.
    std::string lastFileLogged;
    // After the merge: the meshes that went into the level (added or replacing an older mesh), in
    // name order. The level owns them; the texture scan walks them.
    std::vector<Mesh*> mergedMeshes;
    // After the merge: the names of the meshes and instances it added to the level and replaced
    // in it, in the order merged.
    NamedChanges mergedMeshNames;
    NamedChanges mergedInstanceNames;

    void Clear();
};

// Moves the meshes and instances of a scene read from a model file into the set. A mesh whose
// name is already in the set takes the name over; the instances that placed the older mesh are
// moved over to the newer one, so that no instance is left placing a mesh the set no longer
// holds.
void GatherScene(Reporter& report, ImportSet& set, Scene&& scene);

} // namespace ardunel
