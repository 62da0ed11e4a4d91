/*
 * Computes texture ids as a running CRC-32 over the normalised names and then the diffuse factor's
 * bits. A material's id passes through MakeTextureId to MakeTextureIdFromBits, so all three give
 * the same id for the same input.
 */
#include "formats/textures/texture_id.h"

#include "model/scene.h"
#include "model/value.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <zlib.h>

namespace ardunel {

namespace {

// Only ASCII letters fold: names may hold bytes above 127 that must stay as they are.
char NormaliseNameByte(char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    if (c == '\\')
        return '/';
    return c;
}

uLong Crc(uLong crc, const void* data, size_t size) {
    const auto* bytes = static_cast<const Bytef*>(data);
    // zlib takes the length as uInt; feed very long names in pieces.
    while (size > 0) {
        // At most 2^30 bytes a piece, which fits uInt; carrying the crc along gives the same
        // result as a single pass.
        uInt piece = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
        crc = crc32(crc, bytes, piece);
        bytes += piece;
        size -= piece;
    }
    return crc;
}

} // namespace

TextureId MakeTextureIdFromBits(uint32_t diffuseBits, std::string_view textureName,
                                std::string_view bumpName) {
    // The names are joined with no separator, so "ab" with "c" gives the same id as "a" with "bc".
    std::string text;
    text.reserve(textureName.size() + bumpName.size());
    for (char c : textureName)
        text += NormaliseNameByte(c);
    for (char c : bumpName)
        text += NormaliseNameByte(c);

    // Shifts fix the byte order on any machine: 0.5, bits 0x3F000000, gives 00 00 00 3F.
    std::array<uint8_t, 4> diffuse = {
        static_cast<uint8_t>(diffuseBits), static_cast<uint8_t>(diffuseBits >> 8),
        static_cast<uint8_t>(diffuseBits >> 16), static_cast<uint8_t>(diffuseBits >> 24)};
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = Crc(crc, text.data(), text.size());
    crc = Crc(crc, diffuse.data(), diffuse.size());
    return static_cast<TextureId>(crc);
}

TextureId MakeTextureId(float diffuse, std::string_view textureName, std::string_view bumpName) {
    // The bits count, not the value: 0.0 and -0.0 compare equal but give different ids.
    return MakeTextureIdFromBits(std::bit_cast<uint32_t>(diffuse), textureName, bumpName);
}

TextureId MaterialTextureId(const Mesh& mesh, const Material& material) {
    return MakeTextureId(GetDiffuse(mesh.values.get()), material.texture, material.bumpmap);
}

} // namespace ardunel
