/*
 * Turns the records of one mesh into faces, vertices and materials. ReadMesh reads the mesh
 * record, follows its references to the geometry and mapping sections, and decides between the two
 * geometry formats. The matching decoder fills the mesh from the kept geometry words; for format
 * 1, DecodeMapping1 then adds texture coordinates and face materials, which format 2 holds in its
 * geometry record. ReadMaterials comes last, through the reference at the start of the mapping
 * record. The kept words stay in file byte order until all decoding is done.
 */
#include "base/byte_cursor.h"
#include "base/little_endian.h"
#include "scene/container_layout.h"
#include "scene/mesh_layout.h"
#include "scene/scene_reader.h"

#include <bit>

namespace ardunel {

namespace {

Vector3 LoadVector(const uint8_t* bytes) {
    return {LoadF32(bytes), LoadF32(bytes + 4), LoadF32(bytes + 8)};
}

// Kept words hold the numbers of the file; on a little-endian host the bytes as read are
// already those numbers.
void WordsFromLittleEndian(std::vector<uint32_t>& words) {
    if constexpr (std::endian::native != std::endian::little) {
        for (uint32_t& word : words)
            word = LoadU32(reinterpret_cast<const uint8_t*>(&word));
    }
}

// Format 1: triangles over a position list with a normal at every corner. Every face gets
// three vertices of its own.
bool DecodeGeometry1(SceneReader& reader, Mesh& mesh) {
    ByteCursor cursor(BytesOf(mesh.keptGeometry));
    for (float& component : mesh.geometryVector)
        component = cursor.F32();
    uint32_t positionCount = cursor.U32();
    uint32_t faceCount = cursor.U32();
    cursor.Skip(8);
    // Each colour component takes a whole word, of which the low byte is kept, and they are stored
    // in the reverse order of mesh.colour.
    mesh.colour[2] = static_cast<uint8_t>(cursor.U32());
    mesh.colour[1] = static_cast<uint8_t>(cursor.U32());
    mesh.colour[0] = static_cast<uint8_t>(cursor.U32());
    if (!cursor.CanRead(positionCount, 12))
        return reader.Damaged("a geometry record holds fewer positions than it counts");
    const uint8_t* positions = cursor.Take(size_t{positionCount} * 12).data();
    // One check covers the three arrays that follow, since the 60 bytes per face are 12 of
    // indices, 12 of face normal and 36 of corner normals.
    if (!cursor.CanRead(faceCount, geometry1::kBytesPerFace))
        return reader.Damaged("a geometry record holds fewer faces than it counts");
    // The arrays lie one after another, not interleaved by face: all indices, then all face
    // normals, then all corner normals.
    const uint8_t* indices = cursor.Take(size_t{faceCount} * 12).data();
    cursor.Skip(size_t{faceCount} * 12); // face normals
    const uint8_t* normals = cursor.Take(size_t{faceCount} * 36).data();

    mesh.faces.resize(faceCount);
    mesh.vertices.resize(size_t{faceCount} * 3);
    for (uint32_t f = 0; f < faceCount; ++f) {
        uint32_t first = f * 3;
        // Face 2 gets vertices 6, 7 and 8. Its material stays 0 unless DecodeMapping1 sets it
        // later.
        mesh.faces[f] = {first, first + 1, first + 2, 0, 0};
        for (uint32_t corner = 0; corner < 3; ++corner) {
            uint32_t position = LoadU32(indices + (size_t{f} * 3 + corner) * 4);
            // Indices come straight from the file, so each is checked before it is used to address
            // the position list.
            if (position >= positionCount)
                return reader.Damaged("a face names a vertex that the geometry lacks");
            Vertex& vertex = mesh.vertices[first + corner];
            vertex.position = LoadVector(positions + size_t{position} * 12);
            vertex.uv = {0, 0};
            vertex.normal = LoadVector(normals + (size_t{f} * 3 + corner) * 12);
        }
    }
    return true;
}

// Format 2: shared corners and polygons, each polygon a fan of triangles around its first
// corner.
bool DecodeGeometry2(SceneReader& reader, Mesh& mesh) {
    ByteCursor cursor(BytesOf(mesh.keptGeometry));
    cursor.Skip(8); // material reference, untextured flag
    uint32_t colourWord = cursor.U32();
    // The colour is packed into one word here: 0x112233 gives 0x11, 0x22, 0x33.
    mesh.colour = {static_cast<uint8_t>(colourWord >> 16), static_cast<uint8_t>(colourWord >> 8),
                   static_cast<uint8_t>(colourWord)};
    for (float& component : mesh.geometryVector)
        component = cursor.F32();
    uint32_t positionCount = cursor.U32();
    uint32_t cornerCount = cursor.U32();
    uint32_t indexCount = cursor.U32();
    cursor.Skip(4); // trailing vectors
    uint32_t polygonCount = cursor.U32();
    // The four arrays follow each other directly, so each is checked and taken in file order;
    // taking one moves the cursor to the next.
    if (!cursor.CanRead(positionCount, 12))
        return reader.Damaged("a geometry record holds fewer positions than it counts");
    const uint8_t* positions = cursor.Take(size_t{positionCount} * 12).data();
    if (!cursor.CanRead(cornerCount, geometry2::kCornerSize))
        return reader.Damaged("a geometry record holds fewer corners than it counts");
    const uint8_t* corners = cursor.Take(size_t{cornerCount} * geometry2::kCornerSize).data();
    if (!cursor.CanRead(indexCount, 4))
        return reader.Damaged("a geometry record holds fewer corner indices than it counts");
    const uint8_t* indices = cursor.Take(size_t{indexCount} * 4).data();
    if (!cursor.CanRead(polygonCount, geometry2::kPolygonSize))
        return reader.Damaged("a geometry record holds fewer polygons than it counts");
    const uint8_t* polygons = cursor.Take(size_t{polygonCount} * geometry2::kPolygonSize).data();

    // Corners map one to one to vertices, so the index list can serve as vertex numbers unchanged.
    mesh.vertices.resize(cornerCount);
    for (uint32_t i = 0; i < cornerCount; ++i) {
        // Within a corner the position index is at byte 0, the normal at 4 and the texture
        // coordinate at 16; the last 8 bytes are not read.
        const uint8_t* corner = corners + size_t{i} * geometry2::kCornerSize;
        uint32_t position = LoadU32(corner);
        if (position >= positionCount)
            return reader.Damaged("a corner names a position that the geometry lacks");
        Vertex& vertex = mesh.vertices[i];
        vertex.position = LoadVector(positions + size_t{position} * 12);
        vertex.normal = LoadVector(corner + 4);
        vertex.uv = {LoadF32(corner + 16), LoadF32(corner + 20)};
    }
    // Checking the whole index list here lets the fan loop below use its entries without further
    // tests. An entry that no polygon uses is checked too.
    for (uint32_t i = 0; i < indexCount; ++i) {
        if (LoadU32(indices + size_t{i} * 4) >= cornerCount)
            return reader.Damaged("a polygon names a corner that the geometry lacks");
    }

    // Count the fan triangles first; the polygons' ranges are checked on the way.
    size_t faceTotal = 0;
    for (uint32_t p = 0; p < polygonCount; ++p) {
        const uint8_t* polygon = polygons + size_t{p} * geometry2::kPolygonSize;
        uint32_t count = LoadU32(polygon);
        uint32_t first = LoadU32(polygon + 4);
        // Fewer than three corners make no triangle. Both loops skip such polygons before using
        // their ranges; the second must not read a hub for them, as their range was not checked.
        if (count < 3)
            continue;
        // Written as a subtraction because first + count could wrap in 32 bits: 0xFFFFFFFF + 3
        // gives 2, which would pass for a valid end.
        if (first > indexCount || count > indexCount - first)
            return reader.Damaged("a polygon's corners lie outside the index list");
        // A fan over n corners has n - 2 triangles, so a pentagon adds 3.
        faceTotal += count - 2;
    }
    mesh.faces.reserve(faceTotal);
    for (uint32_t p = 0; p < polygonCount; ++p) {
        const uint8_t* polygon = polygons + size_t{p} * geometry2::kPolygonSize;
        uint32_t count = LoadU32(polygon);
        uint32_t first = LoadU32(polygon + 4);
        // Bytes 8 to 23 of the polygon, its normal and plane distance, are passed over.
        uint32_t material = LoadU32(polygon + 24);
        uint32_t flags = LoadU32(polygon + 28);
        if (count < 3)
            continue;
        uint32_t hub = LoadU32(indices + size_t{first} * 4);
        // For the corners 10, 11, 12, 13, 14 this yields (10, 11, 12), (10, 12, 13) and (10, 13,
        // 14), which keeps the polygon's winding.
        for (uint32_t k = 0; k + 2 < count; ++k) {
            uint32_t b = LoadU32(indices + (size_t{first} + k + 1) * 4);
            uint32_t c = LoadU32(indices + (size_t{first} + k + 2) * 4);
            mesh.faces.push_back({hub, b, c, material, flags});
        }
    }
    return true;
}

// The texture coordinates and face materials of a format 1 mapping record.
bool DecodeMapping1(SceneReader& reader, Mesh& mesh) {
    ByteCursor cursor(BytesOf(mesh.keptMapping));
    cursor.Skip(4); // material reference
    uint32_t uvCount = cursor.U32();
    uint32_t faceCount = cursor.U32();
    if (!cursor.CanRead(uvCount, 8))
        return reader.Damaged("a mapping record holds fewer texture coordinates than it counts");
    const uint8_t* uvs = cursor.Take(size_t{uvCount} * 8).data();
    // 16 bytes per face: three texture coordinate indices and, in a separate array after all of
    // those, one material number.
    if (!cursor.CanRead(faceCount, 16))
        return reader.Damaged("a mapping record holds fewer faces than it counts");
    // The loop writes into faces that DecodeGeometry1 created, so it must not run past them. Fewer
    // faces are accepted; the rest keep texture coordinate (0, 0) and material 0.
    if (faceCount > mesh.faces.size())
        return reader.Damaged("a mapping record has more faces than its geometry");
    const uint8_t* indices = cursor.Take(size_t{faceCount} * 12).data();
    const uint8_t* materials = cursor.Take(size_t{faceCount} * 4).data();
    for (uint32_t f = 0; f < faceCount; ++f) {
        Face& face = mesh.faces[f];
        const uint32_t corners[3] = {face.a, face.b, face.c};
        for (uint32_t corner = 0; corner < 3; ++corner) {
            uint32_t uv = LoadU32(indices + (size_t{f} * 3 + corner) * 4);
            if (uv >= uvCount)
                return reader.Damaged("a face names a texture coordinate that the mapping lacks");
            const uint8_t* pair = uvs + size_t{uv} * 8;
            // Format 1 gives each face its own three vertices, so this never overwrites the
            // coordinate of another face.
            mesh.vertices[corners[corner]].uv = {LoadF32(pair), LoadF32(pair + 4)};
        }
        face.material = LoadU32(materials + size_t{f} * 4);
    }
    return true;
}

// Fills mesh.materials and the tail words from the material section, resolving name ids through
// the reader.
bool ReadMaterials(SceneReader& reader, Mesh& mesh, const DirectoryEntry& entry) {
    std::vector<uint8_t> bytes;
    if (!reader.ReadSection(entry, bytes))
        return false;
    ByteCursor cursor(bytes);
    uint32_t count = cursor.U32();
    if (!cursor.CanRead(count, material::kBytesPerMaterial))
        return reader.Damaged("a material record holds fewer materials than it counts");
    const uint8_t* ids = cursor.Take(size_t{count} * 12).data();
    cursor.Skip(size_t{count} * 12); // 128, 128, 128 per material
    mesh.materials.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The ids are stored by column: all textures, then all opacities, then all bumpmaps. With
        // 2 materials, the second one's ids are words 1, 3 and 5.
        mesh.materials[i].texture = reader.NameOf(LoadU32(ids + size_t{i} * 4));
        mesh.materials[i].opacity = reader.NameOf(LoadU32(ids + (size_t{count} + i) * 4));
        mesh.materials[i].bumpmap = reader.NameOf(LoadU32(ids + (size_t{count} * 2 + i) * 4));
    }
    for (uint32_t& word : mesh.materialTail)
        word = cursor.U32();
    // The tail words were read without a check of their own, so a section that ends among them is
    // caught here.
    if (!cursor.Ok())
        return reader.Damaged("a material record runs past its section");
    return true;
}

} // namespace

// Reads the mesh whose record is at entryIndex, which must be a valid index into the reader's
// entries. Any failure gives null, and the partly filled mesh is discarded.
std::unique_ptr<Mesh> ReadMesh(SceneReader& reader, size_t entryIndex) {
    auto mesh = CreateMesh();
    std::vector<uint8_t> record;
    if (!reader.ReadSection(reader.Entries()[entryIndex], record))
        return nullptr;
    ByteCursor cursor(record);
    uint32_t nameId = cursor.U32();
    uint32_t geometryReference = cursor.U32();
    uint32_t mappingReference = cursor.U32();
    // One test after the three reads covers them all; the reserved words behind them are not
    // needed.
    if (!cursor.Ok()) {
        reader.Damaged("a mesh record is shorter than 12 bytes");
        return nullptr;
    }
    mesh->name = reader.NameOf(nameId);

    const DirectoryEntry* geometry = reader.EntryOf(geometryReference);
    const DirectoryEntry* mapping =
        mappingReference != 0 ? reader.EntryOf(mappingReference) : nullptr;
    // A mapping reference of 0 is valid and means no materials, whereas one that is not 0 but
    // finds no entry is damage.
    if (geometry == nullptr || (mappingReference != 0 && mapping == nullptr)) {
        reader.Damaged("mesh '" + mesh->name + "' names a section that does not exist");
        return nullptr;
    }
    if (!reader.ReadSectionWords(*geometry, mesh->keptGeometry))
        return nullptr;

    // A four-byte mapping record belongs to format 2; without one, the untextured flag of the
    // format 2 geometry record tells.
    if (mapping != nullptr) {
        mesh->geometryType = mapping->size == geometry2::kMappingSize ? 2 : 1;
    } else {
        // The second word is the flag in format 2 but a float of the geometry vector in format 1.
        // Read as a float, the integer 1 would be a denormal of about 1.4e-45, so an ordinary
        // component is not mistaken for the flag.
        ByteCursor flag(BytesOf(mesh->keptGeometry));
        flag.Skip(4);
        uint32_t untextured = flag.U32();
        if (!flag.Ok()) {
            reader.Damaged("the geometry record of mesh '" + mesh->name + "' is too short");
            return nullptr;
        }
        mesh->geometryType = untextured == 1 ? 2 : 1;
    }

    bool decoded =
        mesh->geometryType == 1 ? DecodeGeometry1(reader, *mesh) : DecodeGeometry2(reader, *mesh);
    if (!decoded)
        return nullptr;
    // The mapping comes after the geometry because DecodeMapping1 writes into the faces and
    // vertices made there.
    if (mapping != nullptr) {
        if (!reader.ReadSectionWords(*mapping, mesh->keptMapping))
            return nullptr;
        if (mesh->geometryType == 1 && !DecodeMapping1(reader, *mesh))
            return nullptr;
        // The material reference is the first word of the mapping record in both formats. An empty
        // record has no such word, so it is treated like a reference that finds nothing.
        const DirectoryEntry* materials =
            mesh->keptMapping.empty() ? nullptr
                                      : reader.EntryOf(LoadU32(BytesOf(mesh->keptMapping).data()));
        if (materials == nullptr) {
            reader.Damaged("the mapping record of mesh '" + mesh->name +
                           "' names no material record");
            return nullptr;
        }
        if (!ReadMaterials(reader, *mesh, *materials))
            return nullptr;
    }
    // Must stay behind all decoding: the decoders and the material lookup read these words as
    // little-endian bytes, and on a big-endian host a swap before them would reverse every value.
    WordsFromLittleEndian(mesh->keptGeometry);
    WordsFromLittleEndian(mesh->keptMapping);
    return mesh;
}

} // namespace ardunel
