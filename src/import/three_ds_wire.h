#pragma once

#include "base/byte_writer.h"
#include "import/three_ds_model.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace ardunel {

// The message in which the child process hands a ".3ds" file's content to the parent. It is
// sent piece by piece, so that the parent decodes one mesh while the child converts the next.
//
//   header:  u32 magic "A3DW", u32 version (5), u8 status (1 loaded, 2 the reader refused the
//            file); after status 2, u16 byte count and the reader's reason (at most
//            kThreeDsMaxReasonBytes, no zero byte), and nothing more
//   when loaded, records until the end record, each: u8 kind, u32 payload length, payload
//     kind 1, mesh:  name; f32 scale; 3 f32 centre; 3 u8 colour;
//                    u32 vertex count, u32 face count, u32 material count (at most the faces);
//                    per vertex 3 f32 position, 2 f32 uv, 3 f32 normal;
//                    per face u16 a, b, c, material;
//                    per material the names of its texture, opacity and bump maps
//     kind 2, node:  name; instance name; 3 f32 pivot; 3 f32 position; 4 f32 rotation (x, y,
//                    z, w); 3 f32 scale
//     kind 3, end:   u32 mesh count, u32 node count
//     kind 4, embedded map: the name of a material with a map inside the model file that was
//                    left out
//     kind 5, embedded image: the texture name given to it; u32 byte count; the image file's
//                    bytes (at least one)
//     kind 6, texture reference: the texture name given to a map; u16 byte count; the map's
//                    path as the model file holds it (1 to kThreeDsMaxReferenceBytes bytes, no
//                    zero byte)
//     kind 7, cut name: a name as the level holds it; u16 byte count; the name the model file
//                    gave (1 to kThreeDsMaxReferenceBytes bytes, no zero byte)
//     kind 8, properties: the name of the mesh whose values they are; u16 count of properties
//                    left out; u16 count (at most kThreeDsMaxProperties); per property u8 depth
//                    (0, or at most one past the one before when that one is a group, and at most
//                    kThreeDsMaxPropertyDepth), u8 type (1 bool, 2 int, 3 float, 4 string,
//                    5 group), its name (not empty), then a bool's u8 0 or 1, an int's i32, a
//                    float's finite f32, a string's u16 byte count and bytes (at most
//                    kThreeDsMaxReferenceBytes, no zero byte), nothing for a group
//   All meshes come before all nodes; records of kinds 4 to 8 may come anywhere before the end. A
//   name is a u8 length and that many bytes (at most 64, no zero byte). Numbers are little-endian.
//
// The parent trusts nothing of it: each record is read into a buffer of its announced length
// (at most kThreeDsMaxRecordBytes) and decoded from there with every count checked against the
// bytes left before anything is allocated. A message is accepted only when it is complete and
// holds what the child can produce: finite numbers, a positive mesh scale, at most 65535
// points and faces per mesh, material indices inside the mesh's material list (0 when it is
// empty), and an end record that counts the records sent. Faces naming points the mesh does
// not have are left out and counted, since lib3ds lets such faces through.

enum class ThreeDsWireStatus : uint8_t { Loaded = 1, NotLoadable = 2 };

inline constexpr uint32_t kThreeDsWireMagic = 0x57443341; // "A3DW"
inline constexpr uint32_t kThreeDsWireVersion = 6;
inline constexpr size_t kThreeDsMaxNameBytes = 64;
inline constexpr size_t kThreeDsMaxListSize = 65535;
// The longest reason a refusal carries; a longer one is cut.
inline constexpr size_t kThreeDsMaxReasonBytes = 512;
// The longest map path a texture reference carries; a longer one is not sent.
inline constexpr size_t kThreeDsMaxReferenceBytes = 1024;
inline constexpr size_t kThreeDsMaxRecordBytes = size_t{16} << 20;
// The most properties one object sends, and how deep its groups nest: far beyond what modellers
// attach to an object.
inline constexpr size_t kThreeDsMaxProperties = 1024;
inline constexpr uint8_t kThreeDsMaxPropertyDepth = 8;
// The largest image file an embedded-image record carries.
inline constexpr size_t kThreeDsMaxEmbeddedImageBytes =
    kThreeDsMaxRecordBytes - 1 - kThreeDsMaxNameBytes - 4;

// Writes the child's message; every finished piece goes to `send` at once. Each call returns
// false once sending failed.
class ThreeDsWireWriter {
public:
    using Send = std::function<bool(std::span<const uint8_t>)>;
    explicit ThreeDsWireWriter(Send send) : send_(std::move(send)) {}

    bool Begin(ThreeDsWireStatus status);
    // The whole message of a file the reader refused, with its reason (may be empty).
    bool Refuse(std::string_view reason);
    bool AddMesh(const ThreeDsMesh& mesh);
    bool AddNode(const ThreeDsNode& node);
    bool AddEmbeddedTexture(const std::string& materialName);
    // False without sending when the image is empty, has no name or is larger than
    // kThreeDsMaxEmbeddedImageBytes.
    bool AddEmbeddedImage(const ThreeDsEmbeddedImage& image);
    // False without sending when the name is empty or too long, or the reference is empty,
    // longer than kThreeDsMaxReferenceBytes or holds a zero byte.
    bool AddTextureReference(const ThreeDsTextureReference& reference);
    // The same checks, for a name cut to fit; a longer original is sent cut to the limit.
    bool AddCutName(const ThreeDsCutName& name);
    // False without sending when the mesh name is empty or too long, or the list is not one
    // the parent accepts (see kind 8).
    bool AddProperties(const ThreeDsProperties& properties);
    bool End();

private:
    bool StartRecord(size_t expectedBytes);
    bool SendRecord(uint8_t kind);

    Send send_;
    ByteWriter record_;
    uint32_t meshes_ = 0;
    uint32_t nodes_ = 0;
    bool ok_ = true;
};

// Where the parent reads the message from: the child's pipe, or memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills `out` completely, or returns false.
    virtual bool Read(std::span<uint8_t> out) = 0;
};

class SpanSource : public ByteSource {
public:
    explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool Read(std::span<uint8_t> out) override;
    size_t Remaining() const { return bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
};

struct ThreeDsWireMessage {
    ThreeDsWireStatus status = ThreeDsWireStatus::NotLoadable;
    ThreeDsModel model; // empty unless loaded
    std::string reason; // why the reader refused the file, when it said
};

// Reads one message from the source, up to its end record; nothing when it is incomplete or
// not a message the child can produce.
std::optional<ThreeDsWireMessage> ReadThreeDsMessage(ByteSource& source);

// The same over bytes in memory, which must hold exactly one message.
std::optional<ThreeDsWireMessage> DecodeThreeDsMessage(std::span<const uint8_t> bytes);

// A whole message in memory, as the child would send it.
std::vector<uint8_t>
EncodeThreeDsMessage(ThreeDsWireStatus status, const std::vector<ThreeDsMesh>& meshes,
                     const std::vector<ThreeDsNode>& nodes,
                     const std::vector<std::string>& embeddedTextures = {},
                     const std::vector<ThreeDsEmbeddedImage>& images = {},
                     const std::vector<ThreeDsTextureReference>& references = {},
                     const std::vector<ThreeDsCutName>& cutNames = {},
                     const std::vector<ThreeDsProperties>& properties = {});

// Whether the parent takes this list of properties (kind 8's rules); the child checks before it
// sends.
bool IsSendableProperties(const ThreeDsProperties& properties);

} // namespace ardunel
