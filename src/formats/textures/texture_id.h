#pragma once

#include <cstdint>
#include <string_view>

namespace ardunel {

struct Material;
struct Mesh;

// The game's directory names no texture; each entry carries this number, computed from the
// names of the texture's files and the material's diffuse factor.
using TextureId = uint32_t;

// The CRC-32 of textureName followed by bumpName (ASCII upper case folded to lower case, every
// backslash made a slash) followed by the four little-endian bytes of `diffuseBits`.
TextureId MakeTextureIdFromBits(uint32_t diffuseBits, std::string_view textureName,
                                std::string_view bumpName);

// The same with the diffuse factor as a float; 1.0 contributes the bytes 00 00 80 3F.
TextureId MakeTextureId(float diffuse, std::string_view textureName, std::string_view bumpName);

// The id of a material of a mesh: its texture and bump map names with the diffuse factor of the
// mesh's values (the payload of the first "Diffuse" member whatever its type, 1.0 without one).
TextureId MaterialTextureId(const Mesh& mesh, const Material& material);

} // namespace ardunel
