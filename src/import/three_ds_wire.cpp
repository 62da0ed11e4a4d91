/*
 * Turns converted meshes, nodes and their extras into a byte message in the child, and back into a
 * checked ThreeDsModel in the parent. A message opens with magic, version and status, followed by
 * either a short reason or a run of records, each a kind byte, a four-byte little-endian length
 * and a payload. ThreeDsWireWriter builds one record at a time in a reused buffer and hands it to
 * its send function; once a send fails, nothing more goes out. ReadThreeDsMessage pulls the same
 * bytes from a ByteSource and gives up at the first thing that does not fit. Writing and decoding
 * mirror each other field by field, so a layout change has to touch both.
 */
#include "import/three_ds_wire.h"

#include "base/byte_cursor.h"
#include "base/byte_writer.h"
#include "platform/memory_pages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

namespace ardunel {

namespace {

// The first byte of a record. Numbering starts at 1, so the zeros StartRecord leaves as a
// placeholder name no kind, and ReadRecords refuses a number it does not know. Mesh records have
// to come before node records and the end record closes the message; the other kinds may stand
// anywhere before it.
enum RecordKind : uint8_t {
    kMeshRecord = 1,
    kNodeRecord = 2,
    kEndRecord = 3,
    kEmbeddedTextureRecord = 4,
    kEmbeddedImageRecord = 5,
    kTextureReferenceRecord = 6,
    kCutNameRecord = 7,
    kPropertiesRecord = 8,
};

// The type tags of properties on the wire.
enum PropertyTag : uint8_t {
    kBoolProperty = 1,
    kIntProperty = 2,
    kFloatProperty = 3,
    kStringProperty = 4,
    kGroupProperty = 5,
};

// Sizes on the wire, without padding: 9 bytes open a message and 5 open a record. A vertex takes
// 32 (position 12, uv 8, normal 12), a face 8 (three points and a material), and a node 13 floats,
// or 52 bytes, after its two names. DecodeMesh steps through its slices by these sizes, so they
// must match what WriteMesh puts out.
constexpr size_t kHeaderBytes = 4 + 4 + 1;
constexpr size_t kRecordHeaderBytes = 1 + 4;
constexpr size_t kVertexBytes = 8 * 4;
constexpr size_t kFaceBytes = 4 * 2;
constexpr size_t kNodeFloats = 3 + 3 + 4 + 3;
// Not part of the message: DecodeMesh gives this value to the faces it keeps.
constexpr uint32_t kImportedFaceFlags = 4;

// ---- writing ----

void WriteName(ByteWriter& out, const std::string& name) {
    // A long name is cut, not refused. The length goes out as a single byte, so
    // kThreeDsMaxNameBytes must not exceed 255, or the cast would drop its upper bits and the
    // reader would lose its place.
    size_t length = std::min(name.size(), kThreeDsMaxNameBytes);
    out.U8(static_cast<uint8_t>(length));
    out.Raw(std::string_view(name).substr(0, length));
}

template <size_t N> void WriteFloats(ByteWriter& out, const std::array<float, N>& values) {
    for (float value : values)
        out.F32(value);
}

// An upper bound that counts names at full length, so the record's buffer need not grow while
// WriteMesh fills it. The fixed part holds the name, four floats (scale and centre), three colour
// bytes and three counts; a mesh of three vertices and one face adds 96 + 8 = 104 bytes to that.
size_t MeshBytes(const ThreeDsMesh& mesh) {
    size_t size = kRecordHeaderBytes + 1 + kThreeDsMaxNameBytes + 4 * 4 + 3 + 3 * 4;
    size += mesh.vertices.size() * kVertexBytes + mesh.faces.size() * kFaceBytes;
    size += mesh.materials.size() * 3 * (1 + kThreeDsMaxNameBytes);
    return size;
}

// Appends little-endian 32-bit words for the big blocks of a mesh in one go; byte-by-byte
// appending would cost more than converting the mesh.
class BlockWriter {
public:
    // Writing starts where the buffer ended before it grew. `at_` is initialised from `bytes_`, so
    // `bytes_` has to stay declared first. Nothing checks the writes against `bytes`: the caller
    // must put in exactly that many, since fewer leave zeros behind and more run past the end.
    BlockWriter(ByteWriter& out, size_t bytes) : bytes_(out.Bytes()), at_(bytes_.size()) {
        bytes_.resize(at_ + bytes);
    }
    void U16(uint16_t value) {
        bytes_[at_++] = static_cast<uint8_t>(value);
        bytes_[at_++] = static_cast<uint8_t>(value >> 8);
    }
    void F32(float value) {
        uint32_t bits = std::bit_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            bytes_[at_++] = static_cast<uint8_t>(bits >> (8 * i));
    }
    template <size_t N> void Floats(const std::array<float, N>& values) {
        for (float value : values)
            F32(value);
    }

private:
    std::vector<uint8_t>& bytes_;
    size_t at_;
};

// The three counts go ahead of the lists so that DecodeMesh can hold them against the bytes left
// before it allocates anything for them.
void WriteMesh(ByteWriter& out, const ThreeDsMesh& mesh) {
    WriteName(out, mesh.name);
    out.F32(mesh.scale);
    WriteFloats(out, mesh.centre);
    for (uint8_t channel : mesh.colour)
        out.U8(channel);
    out.U32(static_cast<uint32_t>(mesh.vertices.size()));
    out.U32(static_cast<uint32_t>(mesh.faces.size()));
    out.U32(static_cast<uint32_t>(mesh.materials.size()));
    // Vertices and faces share one block, which the next two loops fill exactly. Material names
    // vary in length, so they are appended through `out` once the block is full.
    BlockWriter block(out, mesh.vertices.size() * kVertexBytes + mesh.faces.size() * kFaceBytes);
    for (const ThreeDsVertex& vertex : mesh.vertices) {
        block.Floats(vertex.position);
        block.Floats(vertex.uv);
        block.Floats(vertex.normal);
    }
    for (const ThreeDsFace& face : mesh.faces) {
        block.U16(face.a);
        block.U16(face.b);
        block.U16(face.c);
        block.U16(face.material);
    }
    for (const ThreeDsMaterial& material : mesh.materials) {
        WriteName(out, material.texture);
        WriteName(out, material.opacity);
        WriteName(out, material.bumpmap);
    }
}

void WriteNode(ByteWriter& out, const ThreeDsNode& node) {
    WriteName(out, node.name);
    WriteName(out, node.instanceName);
    WriteFloats(out, node.pivot);
    WriteFloats(out, node.position);
    WriteFloats(out, node.rotation);
    WriteFloats(out, node.scale);
}

// ---- reading ----

// Reserves room for `count` items in an empty list, on fresh pages.
template <typename T> void ReserveMapped(std::vector<T>& list, size_t count) {
    // The capacity reserved here must cover the items added later; growing past it would move the
    // list off the pages mapped for it.
    list.reserve(count);
    MapFreshPages(list.data(), count * sizeof(T));
}

uint16_t LoadU16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Little-endian floats from a slice already known to be long enough; false when one of them
// is not finite.
template <size_t N> bool LoadFloats(const uint8_t* bytes, std::array<float, N>& values) {
    bool finite = true;
    for (size_t i = 0; i < N; ++i, bytes += 4) {
        // The top byte is widened before its shift, because 24 places would carry a promoted int
        // into its sign bit.
        uint32_t bits = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
        // An exponent of all ones marks infinity and NaN: 1.0f is 0x3F800000 and passes,
        // 0x7F800000 is infinity and does not. The `&=` keeps an earlier failure when later values
        // are fine.
        finite &= (bits & 0x7F800000u) != 0x7F800000u;
        values[i] = std::bit_cast<float>(bits);
    }
    return finite;
}

// Decodes one record's payload and remembers whether everything read made sense; the cursor's
// own failure covers running out of bytes.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : in_(bytes) {}

    // A failure sticks. Decoders may read on after one and ask once at the end, but what they read
    // must not be used before this says yes.
    bool Ok() const { return ok_ && in_.Ok(); }
    // For the end of a payload: bytes left over are refused like bytes missing, since either means
    // that the two sides disagree on the layout.
    bool Complete() const { return Ok() && in_.Remaining() == 0; }
    void Fail() { ok_ = false; }
    ByteCursor& In() { return in_; }

    // One length byte, then the text without a terminator. A length above the limit or a zero byte
    // inside the text marks the reader as failed, yet a string is still returned, so callers have
    // to check Ok() or Complete().
    std::string Name() {
        size_t length = in_.U8();
        if (length > kThreeDsMaxNameBytes)
            Fail();
        auto bytes = in_.Take(length);
        if (std::find(bytes.begin(), bytes.end(), 0) != bytes.end())
            Fail();
        return std::string(bytes.begin(), bytes.end());
    }

    float Float() {
        float value = in_.F32();
        if (!std::isfinite(value))
            Fail();
        return value;
    }

    template <size_t N> void Floats(std::array<float, N>& values) {
        for (float& value : values)
            value = Float();
    }

private:
    ByteCursor in_;
    bool ok_ = true;
};

std::optional<ThreeDsEmbeddedImage> DecodeEmbeddedImage(std::span<const uint8_t> payload) {
    Reader in(payload);
    ThreeDsEmbeddedImage image;
    image.name = in.Name();
    const uint32_t length = in.In().U32();
    // The image must fill the rest of the payload exactly. Checking that before the copy means the
    // length alone cannot cause a large allocation.
    if (image.name.empty() || length == 0 || length != in.In().Remaining())
        return std::nullopt;
    auto bytes = in.In().Take(length);
    image.bytes.assign(bytes.begin(), bytes.end());
    if (!in.Complete())
        return std::nullopt;
    return image;
}

bool IsSendableReference(std::string_view reference) {
    return !reference.empty() && reference.size() <= kThreeDsMaxReferenceBytes &&
           reference.find('\0') == std::string_view::npos;
}

// The payload is a name, a two-byte length and the path. DecodeCutName reads through this function
// too, so a rule added here binds cut names as well.
std::optional<ThreeDsTextureReference> DecodeTextureReference(std::span<const uint8_t> payload) {
    Reader in(payload);
    ThreeDsTextureReference reference;
    reference.name = in.Name();
    const uint16_t length = in.In().U16();
    auto bytes = in.In().Take(length);
    reference.reference.assign(bytes.begin(), bytes.end());
    if (!in.Complete() || reference.name.empty() || !IsSendableReference(reference.reference))
        return std::nullopt;
    return reference;
}

std::optional<ThreeDsCutName> DecodeCutName(std::span<const uint8_t> payload) {
    // A cut name travels in the layout of a texture reference: the cut form where the texture name
    // stands, the original where the path stands.
    std::optional<ThreeDsTextureReference> pair = DecodeTextureReference(payload);
    if (!pair)
        return std::nullopt;
    return ThreeDsCutName{std::move(pair->name), std::move(pair->reference)};
}

// Keeping the tags apart from ValueType's own numbers lets that enum be reordered without changing
// the message. A type without a tag gives an empty result, which IsSendableProperty takes as a
// refusal.
std::optional<uint8_t> TagOf(ValueType type) {
    switch (type) {
    case ValueType::Bool:
        return kBoolProperty;
    case ValueType::Int:
        return kIntProperty;
    case ValueType::Float:
        return kFloatProperty;
    case ValueType::String:
        return kStringProperty;
    case ValueType::Group:
        return kGroupProperty;
    }
    return std::nullopt;
}

// The inverse of TagOf. A new property type needs a case in both, and its own payload branch in
// AddProperties and DecodeProperties.
std::optional<ValueType> TypeOf(uint8_t tag) {
    switch (tag) {
    case kBoolProperty:
        return ValueType::Bool;
    case kIntProperty:
        return ValueType::Int;
    case kFloatProperty:
        return ValueType::Float;
    case kStringProperty:
        return ValueType::String;
    case kGroupProperty:
        return ValueType::Group;
    default:
        return std::nullopt;
    }
}

// The exponent test of LoadFloats, for a float still held as bits.
bool IsFinitePayload(uint32_t bits) {
    return (bits & 0x7F800000u) != 0x7F800000u;
}

// Whether the property may follow `before` (null for the first): the object's own at depth 0,
// a group's members one deeper, and nothing past the deepest nesting.
bool FitsAfter(const ThreeDsProperty& property, const ThreeDsProperty* before) {
    if (property.depth > kThreeDsMaxPropertyDepth)
        return false;
    // A property may go one level deeper only straight after a group, but may step back out by any
    // number of levels. After a group at depth 0, depth 1 fits and depth 2 does not; after an Int
    // at depth 1, depths 0 and 1 fit. With no property before it, only depth 0 does.
    const unsigned deepest =
        before == nullptr ? 0u : before->depth + (before->type == ValueType::Group ? 1u : 0u);
    return property.depth <= deepest;
}

// Writer and reader both apply this rule, so the child holds back a property list that the parent
// would refuse, and one bad list does not cost the whole model.
bool IsSendableProperty(const ThreeDsProperty& property, const ThreeDsProperty* before) {
    if (!TagOf(property.type) || property.name.empty() ||
        property.name.size() > kThreeDsMaxNameBytes ||
        property.name.find('\0') != std::string::npos || !FitsAfter(property, before))
        return false;
    switch (property.type) {
    case ValueType::Bool:
        return property.payload <= 1;
    case ValueType::Float:
        return IsFinitePayload(property.payload);
    case ValueType::String:
        return property.text.size() <= kThreeDsMaxReferenceBytes &&
               property.text.find('\0') == std::string::npos;
    // An Int may hold any 32 bits, and a group sends no payload to check.
    default:
        return true;
    }
}

std::optional<ThreeDsProperties> DecodeProperties(std::span<const uint8_t> payload) {
    Reader in(payload);
    ThreeDsProperties properties;
    properties.mesh = in.Name();
    properties.leftOut = in.In().U16();
    const uint16_t count = in.In().U16();
    // The count is held to the limit before it decides how much to reserve.
    if (!in.Ok() || properties.mesh.empty() || count > kThreeDsMaxProperties)
        return std::nullopt;
    properties.values.reserve(count);
    for (uint16_t i = 0; i < count && in.Ok(); ++i) {
        ThreeDsProperty property;
        property.depth = in.In().U8();
        std::optional<ValueType> type = TypeOf(in.In().U8());
        property.name = in.Name();
        if (!type)
            return std::nullopt;
        property.type = *type;
        if (*type == ValueType::Bool) {
            property.payload = in.In().U8();
        } else if (*type == ValueType::Int || *type == ValueType::Float) {
            property.payload = in.In().U32();
        } else if (*type == ValueType::String) {
            // The two-byte length is read as the argument, so the cursor already stands on the
            // text when Take runs.
            auto bytes = in.In().Take(in.In().U16());
            property.text.assign(bytes.begin(), bytes.end());
        }
        // Points at the last accepted property and is used only before the push_back below, which
        // could otherwise leave it dangling.
        const ThreeDsProperty* before =
            properties.values.empty() ? nullptr : &properties.values.back();
        if (!in.Ok() || !IsSendableProperty(property, before))
            return std::nullopt;
        properties.values.push_back(std::move(property));
    }
    if (!in.Complete())
        return std::nullopt;
    return properties;
}

// Decodes a mesh in the order WriteMesh wrote it. Damage to the layout, a number that is not
// finite or an unknown material refuses the whole mesh, while a face naming a missing point is
// only dropped and counted.
std::optional<ThreeDsLoadedMesh> DecodeMesh(std::span<const uint8_t> payload) {
    Reader in(payload);
    auto mesh = CreateMesh();
    mesh->name = in.Name();
    mesh->scale = in.Float();
    // Written as a negation so that NaN, for which each comparison is false, is refused together
    // with zero and negative scales.
    if (!(mesh->scale > 0.0f))
        in.Fail();
    in.Floats(mesh->centre);
    for (uint8_t& channel : mesh->colour)
        channel = in.In().U8();

    uint32_t vertexCount = in.In().U32();
    uint32_t faceCount = in.In().U32();
    // The smallest possible size of the three lists is checked next, with each material counted as
    // three bytes, the lengths of three empty names. The sums are made in size_t so that large
    // counts do not wrap in 32 bits.
    uint32_t materialCount = in.In().U32();
    // Materials exist only through the faces that use them, which also bounds what a message
    // can make the parent allocate for them.
    if (vertexCount > kThreeDsMaxListSize || faceCount > kThreeDsMaxListSize ||
        materialCount > faceCount ||
        !in.In().CanRead(size_t{vertexCount} * kVertexBytes + size_t{faceCount} * kFaceBytes +
                         size_t{materialCount} * 3))
        return std::nullopt;

    if (!in.Ok())
        return std::nullopt;
    // The two big blocks are decoded straight from their slices, whose sizes were checked.
    ReserveMapped(mesh->vertices, vertexCount);
    const uint8_t* vertexBytes = in.In().Take(size_t{vertexCount} * kVertexBytes).data();
    for (uint32_t i = 0; i < vertexCount; ++i, vertexBytes += kVertexBytes) {
        // Within the 32 bytes, the position starts at 0, the uv at 12 and the normal at 20.
        Vertex& vertex = mesh->vertices.emplace_back();
        if (!LoadFloats(vertexBytes, vertex.position) || !LoadFloats(vertexBytes + 12, vertex.uv) ||
            !LoadFloats(vertexBytes + 20, vertex.normal))
            return std::nullopt;
    }

    ThreeDsLoadedMesh loaded;
    ReserveMapped(mesh->faces, faceCount);
    // A mesh without materials still has faces with material number 0, so the limit is at least 1:
    // with no materials, number 0 is accepted and number 1 refuses the message.
    uint32_t materialLimit = std::max<uint32_t>(materialCount, 1);
    const uint8_t* faceBytes = in.In().Take(size_t{faceCount} * kFaceBytes).data();
    for (uint32_t i = 0; i < faceCount; ++i, faceBytes += kFaceBytes) {
        uint32_t a = LoadU16(faceBytes);
        uint32_t b = LoadU16(faceBytes + 2);
        uint32_t c = LoadU16(faceBytes + 4);
        uint32_t material = LoadU16(faceBytes + 6);
        if (material >= materialLimit)
            return std::nullopt;
        // With three vertices, a face 0, 1, 2 is kept and a face 0, 1, 3 is skipped. Checking here
        // lets the faces in the level's mesh index its vertices without a further test.
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            ++loaded.skippedFaces;
        else
            mesh->faces.push_back({a, b, c, material, kImportedFaceFlags});
    }

    mesh->materials.resize(materialCount);
    for (Material& material : mesh->materials) {
        material.texture = in.Name();
        material.opacity = in.Name();
        material.bumpmap = in.Name();
    }
    // Covers the names read just above as well as bytes left over after the last material.
    if (!in.Complete())
        return std::nullopt;
    loaded.mesh = std::move(mesh);
    return loaded;
}

// Reads are not checked one by one: a bad name or a float that is not finite is remembered by the
// Reader and refused at the end.
std::optional<ThreeDsNode> DecodeNode(std::span<const uint8_t> payload) {
    Reader in(payload);
    ThreeDsNode node;
    node.name = in.Name();
    node.instanceName = in.Name();
    in.Floats(node.pivot);
    in.Floats(node.position);
    in.Floats(node.rotation);
    in.Floats(node.scale);
    if (!in.Complete())
        return std::nullopt;
    return node;
}

// Holds one record's payload at a time. It grows without clearing, since each read fills it
// whole or fails.
class PayloadBuffer {
public:
    // The returned span shares this buffer, so it holds good only until the next call. ReadRecords
    // relies on the decoders copying what they keep out of it.
    std::span<uint8_t> Take(size_t length) {
        if (length > capacity_) {
            // The old block is freed first, so that two large payloads are not held at the same
            // time.
            bytes_.reset();
            bytes_.reset(new uint8_t[length]);
            capacity_ = length;
            MapFreshPages(bytes_.get(), length);
        }
        return {bytes_.get(), length};
    }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t capacity_ = 0;
};

// Reads records until the end record and returns true only if that one agrees with what arrived.
// On false, `model` may be partly filled, and the caller discards it.
bool ReadRecords(ByteSource& source, ThreeDsModel& model) {
    PayloadBuffer buffer;
    for (;;) {
        uint8_t head[kRecordHeaderBytes];
        if (!source.Read(head))
            return false;
        ByteCursor header(head);
        uint8_t kind = header.U8();
        uint32_t length = header.U32();
        // The length comes from the message, so it is limited before a buffer of that size is
        // made.
        if (length > kThreeDsMaxRecordBytes)
            return false;
        std::span<uint8_t> payload = buffer.Take(length);
        if (!source.Read(payload))
            return false;

        if (kind == kMeshRecord) {
            // Meshes come first; a mesh after a node is not something the child sends.
            if (!model.nodes.empty())
                return false;
            std::optional<ThreeDsLoadedMesh> mesh = DecodeMesh(payload);
            if (!mesh)
                return false;
            model.meshes.push_back(std::move(*mesh));
        } else if (kind == kNodeRecord) {
            std::optional<ThreeDsNode> node = DecodeNode(payload);
            if (!node)
                return false;
            model.nodes.push_back(std::move(*node));
        } else if (kind == kEmbeddedTextureRecord) {
            Reader in(payload);
            std::string material = in.Name();
            if (!in.Complete())
                return false;
            model.embeddedTextureMaterials.push_back(std::move(material));
        } else if (kind == kEmbeddedImageRecord) {
            std::optional<ThreeDsEmbeddedImage> image = DecodeEmbeddedImage(payload);
            if (!image)
                return false;
            model.embeddedImages.push_back(std::move(*image));
        } else if (kind == kTextureReferenceRecord) {
            std::optional<ThreeDsTextureReference> reference = DecodeTextureReference(payload);
            if (!reference)
                return false;
            model.textureReferences.push_back(std::move(*reference));
        } else if (kind == kCutNameRecord) {
            std::optional<ThreeDsCutName> name = DecodeCutName(payload);
            if (!name)
                return false;
            model.cutNames.push_back(std::move(*name));
        } else if (kind == kPropertiesRecord) {
            std::optional<ThreeDsProperties> properties = DecodeProperties(payload);
            if (!properties)
                return false;
            model.properties.push_back(std::move(*properties));
        } else if (kind == kEndRecord) {
            // The counts show that no mesh or node was lost on the way. The other record kinds are
            // not counted, so a writer may leave one of those out and still end the message
            // properly.
            ByteCursor end(payload);
            uint32_t meshes = end.U32();
            uint32_t nodes = end.U32();
            return end.Ok() && end.Remaining() == 0 && meshes == model.meshes.size() &&
                   nodes == model.nodes.size();
        } else {
            return false;
        }
    }
}

} // namespace

bool IsSendableProperties(const ThreeDsProperties& properties) {
    if (properties.mesh.empty() || properties.mesh.size() > kThreeDsMaxNameBytes ||
        properties.mesh.find('\0') != std::string::npos ||
        properties.values.size() > kThreeDsMaxProperties)
        return false;
    // Null for the first property, which therefore has to be at depth 0.
    const ThreeDsProperty* before = nullptr;
    for (const ThreeDsProperty& property : properties.values) {
        if (!IsSendableProperty(property, before))
            return false;
        before = &property;
    }
    return true;
}

// Clearing keeps the vector's capacity, so later records reuse the memory of earlier ones.
// `expectedBytes` includes the record header and is only a hint: a record that outgrows it still
// fits.
bool ThreeDsWireWriter::StartRecord(size_t expectedBytes) {
    record_.Bytes().clear();
    record_.Bytes().reserve(expectedBytes);
    // The header is filled in once the length is known.
    record_.Zeros(kRecordHeaderBytes);
    return ok_;
}

bool ThreeDsWireWriter::SendRecord(uint8_t kind) {
    std::vector<uint8_t>& bytes = record_.Bytes();
    // The length counts the payload alone. A node with two empty names has 2 + 52 = 54 payload
    // bytes and goes out as 59.
    auto length = static_cast<uint32_t>(bytes.size() - kRecordHeaderBytes);
    bytes[0] = kind;
    for (int i = 0; i < 4; ++i)
        bytes[1 + i] = static_cast<uint8_t>(length >> (8 * i));
    // Once a send has failed, the short circuit keeps later records from being sent, so the
    // receiver cannot get a message with a gap in the middle.
    ok_ = ok_ && send_(bytes);
    return ok_;
}

// Must be called once, before the first record. A refusal does not start here, since Refuse sends
// a header of its own.
bool ThreeDsWireWriter::Begin(ThreeDsWireStatus status) {
    ByteWriter out;
    out.U32(kThreeDsWireMagic);
    out.U32(kThreeDsWireVersion);
    out.U8(static_cast<uint8_t>(status));
    ok_ = ok_ && send_(out.Bytes());
    return ok_;
}

// Sends a complete message by itself: no Begin before it, no records and no End after it. An empty
// reason is allowed and goes out as length 0.
bool ThreeDsWireWriter::Refuse(std::string_view reason) {
    // A reader's message may hold anything; the parent takes no zero byte, and needs no more
    // than a few lines.
    std::string kept(reason.substr(0, kThreeDsMaxReasonBytes));
    std::replace(kept.begin(), kept.end(), '\0', ' ');
    ByteWriter out;
    out.U32(kThreeDsWireMagic);
    out.U32(kThreeDsWireVersion);
    out.U8(static_cast<uint8_t>(ThreeDsWireStatus::NotLoadable));
    out.U16(static_cast<uint16_t>(kept.size()));
    out.Raw(kept);
    ok_ = ok_ && send_(out.Bytes());
    return ok_;
}

// Meshes have to be added before the first node, or ReadRecords refuses the message. Their floats
// must be finite and the scale above zero, since DecodeMesh accepts nothing else.
bool ThreeDsWireWriter::AddMesh(const ThreeDsMesh& mesh) {
    StartRecord(MeshBytes(mesh));
    WriteMesh(record_, mesh);
    ++meshes_;
    return SendRecord(kMeshRecord);
}

bool ThreeDsWireWriter::AddNode(const ThreeDsNode& node) {
    // Room for the record header, two names at full length and 13 floats.
    StartRecord(kRecordHeaderBytes + 2 * (1 + kThreeDsMaxNameBytes) + kNodeFloats * 4);
    WriteNode(record_, node);
    ++nodes_;
    return SendRecord(kNodeRecord);
}

bool ThreeDsWireWriter::AddEmbeddedTexture(const std::string& materialName) {
    StartRecord(kRecordHeaderBytes + 1 + kThreeDsMaxNameBytes);
    WriteName(record_, materialName);
    return SendRecord(kEmbeddedTextureRecord);
}

bool ThreeDsWireWriter::AddEmbeddedImage(const ThreeDsEmbeddedImage& image) {
    // An image that does not qualify is turned away before StartRecord and leaves `ok_` alone, so
    // the message can go on without it. False can therefore mean either a refused item or a failed
    // send; the same holds for the texture references, cut names and properties below.
    if (image.name.empty() || image.name.size() > kThreeDsMaxNameBytes || image.bytes.empty() ||
        image.bytes.size() > kThreeDsMaxEmbeddedImageBytes)
        return false;
    StartRecord(kRecordHeaderBytes + 1 + image.name.size() + 4 + image.bytes.size());
    WriteName(record_, image.name);
    record_.U32(static_cast<uint32_t>(image.bytes.size()));
    record_.Raw(image.bytes);
    return SendRecord(kEmbeddedImageRecord);
}

bool ThreeDsWireWriter::AddTextureReference(const ThreeDsTextureReference& reference) {
    if (reference.name.empty() || reference.name.size() > kThreeDsMaxNameBytes ||
        !IsSendableReference(reference.reference))
        return false;
    StartRecord(kRecordHeaderBytes + 1 + reference.name.size() + 2 + reference.reference.size());
    WriteName(record_, reference.name);
    record_.U16(static_cast<uint16_t>(reference.reference.size()));
    record_.Raw(reference.reference);
    return SendRecord(kTextureReferenceRecord);
}

bool ThreeDsWireWriter::AddCutName(const ThreeDsCutName& name) {
    // The original is shortened to what a reference may hold, while the cut name must already fit,
    // because it has to stay the name used in the level.
    const std::string original = name.original.substr(0, kThreeDsMaxReferenceBytes);
    if (name.cut.empty() || name.cut.size() > kThreeDsMaxNameBytes ||
        !IsSendableReference(original))
        return false;
    StartRecord(kRecordHeaderBytes + 1 + name.cut.size() + 2 + original.size());
    WriteName(record_, name.cut);
    record_.U16(static_cast<uint16_t>(original.size()));
    record_.Raw(original);
    return SendRecord(kCutNameRecord);
}

bool ThreeDsWireWriter::AddProperties(const ThreeDsProperties& properties) {
    // The list goes out whole or not at all: one property that does not qualify holds back the
    // rest.
    if (!IsSendableProperties(properties))
        return false;
    // Each value is reckoned as depth, tag, a full-length name and four bytes. Long string texts
    // can exceed that, and the buffer then simply grows.
    StartRecord(kRecordHeaderBytes + 1 + properties.mesh.size() + 4 +
                properties.values.size() * (2 + 1 + kThreeDsMaxNameBytes + 4));
    WriteName(record_, properties.mesh);
    record_.U16(properties.leftOut);
    record_.U16(static_cast<uint16_t>(properties.values.size()));
    for (const ThreeDsProperty& property : properties.values) {
        record_.U8(property.depth);
        // The optional holds a value here, because IsSendableProperties has already refused types
        // without a tag.
        record_.U8(*TagOf(property.type));
        WriteName(record_, property.name);
        // A group writes nothing after its name. Its members are the properties that follow it one
        // level deeper, so the order of the list carries the nesting.
        if (property.type == ValueType::Bool) {
            record_.U8(static_cast<uint8_t>(property.payload));
        } else if (property.type == ValueType::Int || property.type == ValueType::Float) {
            record_.U32(property.payload);
        } else if (property.type == ValueType::String) {
            record_.U16(static_cast<uint16_t>(property.text.size()));
            record_.Raw(property.text);
        }
    }
    return SendRecord(kPropertiesRecord);
}

// Without this record the reader runs out of bytes and refuses the message, which is how a child
// that stopped halfway is told from one that finished.
bool ThreeDsWireWriter::End() {
    StartRecord(kRecordHeaderBytes + 8);
    record_.U32(meshes_);
    record_.U32(nodes_);
    return SendRecord(kEndRecord);
}

// Takes all the bytes asked for or none: on false the source has not moved.
bool SpanSource::Read(std::span<uint8_t> out) {
    if (out.size() > bytes_.size())
        return false;
    // An empty span may have a null pointer, which memcpy does not accept even for zero bytes.
    if (!out.empty())
        std::memcpy(out.data(), bytes_.data(), out.size());
    bytes_ = bytes_.subspan(out.size());
    return true;
}

// Reads no further than the message's own end, so bytes after it stay in the source for the caller
// to judge.
std::optional<ThreeDsWireMessage> ReadThreeDsMessage(ByteSource& source) {
    uint8_t head[kHeaderBytes];
    if (!source.Read(head))
        return std::nullopt;
    ByteCursor header(head);
    uint32_t magic = header.U32();
    uint32_t version = header.U32();
    uint8_t status = header.U8();
    if (magic != kThreeDsWireMagic || version != kThreeDsWireVersion)
        return std::nullopt;

    ThreeDsWireMessage message;
    if (status == static_cast<uint8_t>(ThreeDsWireStatus::NotLoadable)) {
        message.status = ThreeDsWireStatus::NotLoadable;
        uint8_t count[2];
        if (!source.Read(count))
            return std::nullopt;
        // Low byte first: 44 and 1 give 44 + 256 = 300. The length is checked before the string is
        // resized to it.
        const size_t length = count[0] | size_t{count[1]} << 8;
        if (length > kThreeDsMaxReasonBytes)
            return std::nullopt;
        message.reason.resize(length);
        if (!source.Read(std::span(reinterpret_cast<uint8_t*>(message.reason.data()), length)) ||
            message.reason.find('\0') != std::string::npos)
            return std::nullopt;
        return message;
    }
    if (status != static_cast<uint8_t>(ThreeDsWireStatus::Loaded))
        return std::nullopt;
    message.status = ThreeDsWireStatus::Loaded;
    if (!ReadRecords(source, message.model))
        return std::nullopt;
    return message;
}

std::optional<ThreeDsWireMessage> DecodeThreeDsMessage(std::span<const uint8_t> bytes) {
    SpanSource source(bytes);
    std::optional<ThreeDsWireMessage> message = ReadThreeDsMessage(source);
    // A span should hold one message and nothing else, so bytes after the end record or the reason
    // make it invalid.
    if (!message || source.Remaining() != 0)
        return std::nullopt;
    return message;
}

std::vector<uint8_t> EncodeThreeDsMessage(ThreeDsWireStatus status,
                                          const std::vector<ThreeDsMesh>& meshes,
                                          const std::vector<ThreeDsNode>& nodes,
                                          const std::vector<std::string>& embeddedTextures,
                                          const std::vector<ThreeDsEmbeddedImage>& images,
                                          const std::vector<ThreeDsTextureReference>& references,
                                          const std::vector<ThreeDsCutName>& cutNames,
                                          const std::vector<ThreeDsProperties>& properties) {
    std::vector<uint8_t> bytes;
    // The pieces are appended as they come, and this send function never fails, so a false from an
    // Add call below can only mean an item that did not qualify. Such an item is left out and the
    // message stays complete.
    ThreeDsWireWriter writer([&bytes](std::span<const uint8_t> piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return true;
    });
    if (status != ThreeDsWireStatus::Loaded) {
        // Without a loaded status the lists are ignored and the message is a refusal with no
        // reason.
        writer.Refuse("");
        return bytes;
    }
    writer.Begin(status);
    for (const ThreeDsMesh& mesh : meshes)
        writer.AddMesh(mesh);
    for (const ThreeDsNode& node : nodes)
        writer.AddNode(node);
    for (const std::string& material : embeddedTextures)
        writer.AddEmbeddedTexture(material);
    for (const ThreeDsEmbeddedImage& image : images)
        writer.AddEmbeddedImage(image);
    for (const ThreeDsTextureReference& reference : references)
        writer.AddTextureReference(reference);
    for (const ThreeDsCutName& name : cutNames)
        writer.AddCutName(name);
    for (const ThreeDsProperties& list : properties)
        writer.AddProperties(list);
    writer.End();
    return bytes;
}

} // namespace ardunel
