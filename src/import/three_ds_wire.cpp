#include "import/three_ds_wire.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene/byte_cursor.h"
#include "scene/byte_writer.h"

namespace ardunel {

namespace {

constexpr size_t kVertexBytes = 8 * 4;
constexpr size_t kFaceBytes = 4 * 2;
constexpr size_t kNodeFloats = 3 + 3 + 4 + 3;

// ---- writing ----

void WriteName(ByteWriter& out, const std::string& name) {
    size_t length = std::min(name.size(), kThreeDsMaxNameBytes);
    out.U8(static_cast<uint8_t>(length));
    out.Raw(std::string_view(name).substr(0, length));
}

template <size_t N> void WriteFloats(ByteWriter& out, const std::array<float, N>& values) {
    for (float value : values)
        out.F32(value);
}

size_t NameBytes(const std::string& name) {
    return 1 + std::min(name.size(), kThreeDsMaxNameBytes);
}

// The exact size of the body, so that the buffer is allocated once.
size_t PlannedSize(const ThreeDsModel& model) {
    size_t size = 4 + 4 + 4 + 1 + 4 + 4 + 4;
    for (const ThreeDsMesh& mesh : model.meshes) {
        size += NameBytes(mesh.name) + 4 * 4 + 3 * 4;
        size += mesh.vertices.size() * kVertexBytes + mesh.faces.size() * kFaceBytes;
        for (const ThreeDsMaterial& material : mesh.materials)
            size += NameBytes(material.texture) + NameBytes(material.opacity) +
                    NameBytes(material.bumpmap);
    }
    for (const ThreeDsNode& node : model.nodes)
        size += NameBytes(node.name) + NameBytes(node.instanceName) + kNodeFloats * 4;
    return size;
}

void WriteMesh(ByteWriter& out, const ThreeDsMesh& mesh) {
    WriteName(out, mesh.name);
    out.F32(mesh.scale);
    WriteFloats(out, mesh.centre);
    out.U32(static_cast<uint32_t>(mesh.vertices.size()));
    for (const ThreeDsVertex& vertex : mesh.vertices) {
        WriteFloats(out, vertex.position);
        WriteFloats(out, vertex.uv);
        WriteFloats(out, vertex.normal);
    }
    out.U32(static_cast<uint32_t>(mesh.faces.size()));
    for (const ThreeDsFace& face : mesh.faces) {
        out.U16(face.a);
        out.U16(face.b);
        out.U16(face.c);
        out.U16(face.material);
    }
    out.U32(static_cast<uint32_t>(mesh.materials.size()));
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

// Reads from a cursor and remembers whether everything read made sense; the cursor's own
// failure covers running out of bytes.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : in_(bytes) {}

    bool Ok() const { return ok_ && in_.Ok(); }
    void Fail() { ok_ = false; }
    ByteCursor& In() { return in_; }

    std::string Name() {
        size_t length = in_.U8();
        if (length > kThreeDsMaxNameBytes)
            Fail();
        auto bytes = in_.Take(length);
        if (std::memchr(bytes.data(), 0, bytes.size()) != nullptr)
            Fail();
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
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

    // A list length, accepted only when at most `limit` and when that many items of `itemSize`
    // bytes can still follow.
    size_t Count(size_t itemSize, size_t limit) {
        uint32_t count = in_.U32();
        if (count > limit || !in_.CanRead(count, itemSize)) {
            Fail();
            return 0;
        }
        return count;
    }

private:
    ByteCursor in_;
    bool ok_ = true;
};

bool ReadMesh(Reader& in, ThreeDsMesh& mesh) {
    mesh.name = in.Name();
    mesh.scale = in.Float();
    if (!(mesh.scale > 0.0f))
        in.Fail();
    in.Floats(mesh.centre);

    mesh.vertices.resize(in.Count(kVertexBytes, kThreeDsMaxListSize));
    for (ThreeDsVertex& vertex : mesh.vertices) {
        in.Floats(vertex.position);
        in.Floats(vertex.uv);
        in.Floats(vertex.normal);
    }

    mesh.faces.resize(in.Count(kFaceBytes, kThreeDsMaxListSize));
    for (ThreeDsFace& face : mesh.faces) {
        face.a = in.In().U16();
        face.b = in.In().U16();
        face.c = in.In().U16();
        face.material = in.In().U16();
    }

    // Materials exist only through the faces that use them, which also bounds what a message
    // can make the parent allocate for them.
    size_t materialCount = in.Count(3, mesh.faces.size());
    for (size_t i = 0; i < materialCount && in.Ok(); ++i) {
        ThreeDsMaterial& material = mesh.materials.emplace_back();
        material.texture = in.Name();
        material.opacity = in.Name();
        material.bumpmap = in.Name();
    }
    size_t materialLimit = std::max<size_t>(mesh.materials.size(), 1);
    for (const ThreeDsFace& face : mesh.faces)
        if (face.material >= materialLimit)
            in.Fail();
    return in.Ok();
}

bool ReadNode(Reader& in, ThreeDsNode& node) {
    node.name = in.Name();
    node.instanceName = in.Name();
    in.Floats(node.pivot);
    in.Floats(node.position);
    in.Floats(node.rotation);
    in.Floats(node.scale);
    return in.Ok();
}

bool ReadModel(Reader& in, ThreeDsModel& model) {
    // The smallest mesh: an empty name, scale, centre and three empty lists.
    constexpr size_t kMinMeshBytes = 1 + 4 * 4 + 3 * 4;
    constexpr size_t kMinNodeBytes = 2 + kNodeFloats * 4;
    // A count proves only that the smallest form of its items fits, so the lists grow as items
    // actually arrive instead of being sized from the count.
    size_t meshCount = in.Count(kMinMeshBytes, SIZE_MAX);
    for (size_t i = 0; i < meshCount && in.Ok(); ++i)
        if (!ReadMesh(in, model.meshes.emplace_back()))
            return false;
    size_t nodeCount = in.Count(kMinNodeBytes, SIZE_MAX);
    for (size_t i = 0; i < nodeCount && in.Ok(); ++i)
        if (!ReadNode(in, model.nodes.emplace_back()))
            return false;
    return in.Ok();
}

} // namespace

std::vector<uint8_t> EncodeThreeDsMessage(const ThreeDsWireMessage& message) {
    ByteWriter out;
    bool loaded = message.status == ThreeDsWireStatus::Loaded;
    out.Bytes().reserve(loaded ? PlannedSize(message.model) : 32);
    out.U32(kThreeDsWireMagic);
    out.U32(kThreeDsWireVersion);
    size_t lengthSlot = out.Reserve32();
    out.U8(static_cast<uint8_t>(message.status));
    if (loaded) {
        out.U32(static_cast<uint32_t>(message.model.meshes.size()));
        for (const ThreeDsMesh& mesh : message.model.meshes)
            WriteMesh(out, mesh);
        out.U32(static_cast<uint32_t>(message.model.nodes.size()));
        for (const ThreeDsNode& node : message.model.nodes)
            WriteNode(out, node);
    }
    out.U32(kThreeDsWireEndMagic);
    out.Patch32(lengthSlot, static_cast<uint32_t>(out.Size() - lengthSlot - 4));
    return std::move(out.Bytes());
}

std::optional<ThreeDsWireMessage> DecodeThreeDsMessage(std::span<const uint8_t> bytes) {
    Reader in(bytes);
    if (in.In().U32() != kThreeDsWireMagic || in.In().U32() != kThreeDsWireVersion)
        return std::nullopt;
    uint32_t length = in.In().U32();
    if (!in.Ok() || length != in.In().Remaining())
        return std::nullopt;

    ThreeDsWireMessage message;
    uint8_t status = in.In().U8();
    if (status == static_cast<uint8_t>(ThreeDsWireStatus::Loaded)) {
        message.status = ThreeDsWireStatus::Loaded;
        if (!ReadModel(in, message.model))
            return std::nullopt;
    } else if (status == static_cast<uint8_t>(ThreeDsWireStatus::NotLoadable)) {
        message.status = ThreeDsWireStatus::NotLoadable;
    } else {
        return std::nullopt;
    }
    if (in.In().U32() != kThreeDsWireEndMagic || !in.Ok() || in.In().Remaining() != 0)
        return std::nullopt;
    return message;
}

} // namespace ardunel
