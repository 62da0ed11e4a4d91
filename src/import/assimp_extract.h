#pragma once

#include "import/model_axes.h"
#include "import/three_ds_model.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

struct aiScene;

namespace ardunel {

// Where the pieces of a converted scene go, each as soon as it is done.
struct AssimpPieces {
    std::function<void(ThreeDsMesh&&)> onMesh;
    std::function<void(ThreeDsNode&&)> onNode;
    // The name of a material with an opacity or bump map stored inside the model file, or a
    // texture there that cannot be sent: those maps are left out.
    std::function<void(const std::string& material)> onEmbeddedTexture;
    // An image stored inside the model file that a material's texture is, once, before the
    // first mesh with that material.
    std::function<void(ThreeDsEmbeddedImage&&)> onEmbeddedImage;
    // A map whose path in the file says more than its texture name, once per texture name,
    // before the first mesh with it.
    std::function<void(ThreeDsTextureReference&&)> onTextureReference;
    // A mesh or instance name cut to what a level name holds, once each.
    std::function<void(ThreeDsCutName&&)> onCutName;
    // The properties of the node first placing a mesh (see PropertiesOf), for each piece of the
    // mesh, when the node has any.
    std::function<void(ThreeDsProperties&&)> onProperties;
};

// The texture name given to an image stored inside a model file: the model file's name without
// its ending, a hash of the image file's bytes and the image's kind ("scene-3fa2c9e01b7d.png"),
// the stem cut so that the name fits the wire. Named by content, two different images never
// share a name, even from two files both called "scene.glb", and one image imported twice is one
// texture.
std::string EmbeddedImageName(std::string_view modelStem, std::span<const uint8_t> bytes,
                              std::string_view formatHint);

// The axes an FBX file declares in the metadata assimp keeps for it (UpAxis, UpAxisSign,
// FrontAxis, FrontAxisSign, CoordAxis, CoordAxisSign, UnitScaleFactor in centimetres); the
// defaults for whatever is missing.
DeclaredAxes AxesFromMetadata(const aiScene& scene);

// Converts a scene assimp has read, triangulated, into the model the 3DS reader makes, so that
// both take one path into the level:
// - every mesh becomes a mesh, in order: positions and normals taken to the level's axes by
//   `toLevel`, then normalised; triangles only (other faces are left out); the file's normals,
//   or else each point gets the normal of the last face naming it, as 3DS faces without a
//   smoothing group give; one material with the file-name part of its diffuse, opacity and bump
//   maps as their texture names, and the map's whole path sent to `onTextureReference` where it
//   says more ("textures/wood.png"); two different paths with one file name give two texture
//   names ("wood.png", "wood-2.png"); the mesh colour from the diffuse colour. A mesh with more
//   points or faces than the wire carries is left out with the nodes that place it (assimp splits
//   such meshes first).
// - every node that places a mesh gives one node per mesh it places, in depth-first order, with
//   its global transform taken to the level's axes.
// - names follow what a 3DS file holds: a mesh without a name takes the name of the first node
//   placing it, else "Mesh" and its number; an instance without a name takes its mesh's name;
//   names are cut to what the wire carries and made unique within the file by ".1", ".2" ...;
//   a mesh that one node places alone takes the node's name, and a name that says nothing
//   ("0", "defaultobject", "Mesh") takes the model file's stem before it ("rifle_0").
// - the properties of the first node placing a mesh (glTF "extras", FBX user properties) go to
//   `onProperties` as the values of the mesh and of each of its pieces.
// - a material whose texture is an image inside the file takes EmbeddedImageName(modelStem...)
//   as its texture, and the image's file bytes (pixels kept as texels become a PNG) go once to
//   `onEmbeddedImage`; a material with an opacity or bump map inside the file, or a texture
//   there that cannot be sent, is told once to `onEmbeddedTexture` and keeps no such map.
// Runs in the child process, on whatever assimp made of the file: mesh and material indices,
// face indices and the node tree are checked as they are used.
void ExtractAssimpModel(const aiScene& scene, const Matrix3& toLevel, const AssimpPieces& pieces,
                        std::string_view modelStem);

} // namespace ardunel
