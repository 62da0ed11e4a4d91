#pragma once

#include "formats/bitmaps/image_decode.h"
#include "formats/textures/texture_id.h"
#include "model/scene.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ardunel {

// The kinds of file a model is extracted to.
enum class ModelFormat {
    Grf,  // the program's own geometry file
    Glb,  // binary glTF, textures inside it
    Gltf, // glTF text with its buffer and textures beside it
    Obj,  // Wavefront OBJ with its material library and textures beside it
};

// The format a path's ending asks for, in any case: ".glb", ".gltf" and ".obj" name theirs, and
// every other path a geometry file, as extraction always wrote.
ModelFormat ModelFormatOf(const std::string& path);

// A short name of the format for the log: "grf", "glb", "gltf" or "obj".
const char* ModelFormatName(ModelFormat format);

struct ModelFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

// A texture of the level by its id; nothing when the level lacks it.
using LevelTextureSource = std::function<std::optional<RgbaImage>(TextureId)>;

struct ModelFiles {
    // The model file first, then the files written beside it (a buffer, a material library,
    // textures); empty when the model could not be written.
    std::vector<ModelFile> files;
    // The texture names of materials whose texture the level lacks, each once, in the order
    // met; such materials keep the name.
    std::vector<std::string> missingTextures;
};

// The meshes and their instances as a model file of `format` (not Grf) at `path`, made in
// memory with assimp's exporter, +Y up:
// - each mesh once, its points at the size its first instance shows it (the level keeps points
//   normalised and the size in the instance's scale); one part per material its faces use;
// - each instance a node named like it, placing its mesh with its position, rotation and the
//   rest of its scale; a mesh's further parts hang below it as nodes named instance.1, .2 ...,
//   since glTF writers merge several meshes of one node;
// - a material per texture, colour and bump map, named after the texture file without its
//   ending (or after the mesh when it has no texture); the texture is written as PNG, beside
//   the model for glTF text and OBJ (its ending made ".png"), inside a ".glb".
ModelFiles BuildModelFiles(const std::vector<Mesh*>& meshes,
                           const std::vector<Instance*>& instances, ModelFormat format,
                           const std::string& path, const LevelTextureSource& textures);

} // namespace ardunel
