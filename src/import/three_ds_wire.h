#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "import/three_ds_model.h"

namespace ardunel {

// The message in which the child process hands a ".3ds" file's content to the parent.
//
//   u32  magic "A3DW"
//   u32  version (1)
//   u32  number of bytes that follow this field
//   u8   status: 1 loaded, 2 the library could not load the file
//   when loaded:
//     u32 mesh count, then per mesh:
//       name; f32 scale; 3 f32 centre
//       u32 vertex count; per vertex 3 f32 position, 2 f32 uv, 3 f32 normal
//       u32 face count; per face u16 a, b, c, material
//       u32 material count (at most the face count); per material the texture, opacity and
//           bump map names
//     u32 node count, then per node:
//       name; instance name; 3 f32 pivot; 3 f32 position; 4 f32 rotation; 3 f32 scale
//   u32  end magic "A3DE"
//
// A name is a u8 length and that many bytes (no zero byte). All numbers little-endian.
//
// The parent trusts nothing of it: the decoder checks every count against the bytes that are
// left before it allocates, and accepts a message only when it is complete and its content is
// something the child can produce: finite numbers, a positive mesh scale, at most 65535 points,
// faces and materials per mesh, material indices inside the mesh's material list (index 0 when
// the list is empty). Point indices of faces are left to the conversion, which reports them.

enum class ThreeDsWireStatus : uint8_t { Loaded = 1, NotLoadable = 2 };

struct ThreeDsWireMessage {
    ThreeDsWireStatus status = ThreeDsWireStatus::NotLoadable;
    ThreeDsModel model; // empty unless loaded
};

inline constexpr uint32_t kThreeDsWireMagic = 0x57443341;    // "A3DW"
inline constexpr uint32_t kThreeDsWireEndMagic = 0x45443341; // "A3DE"
inline constexpr uint32_t kThreeDsWireVersion = 1;
inline constexpr size_t kThreeDsMaxNameBytes = 64;
inline constexpr size_t kThreeDsMaxListSize = 65535;

std::vector<uint8_t> EncodeThreeDsMessage(const ThreeDsWireMessage& message);

std::optional<ThreeDsWireMessage> DecodeThreeDsMessage(std::span<const uint8_t> bytes);

} // namespace ardunel
