/*
 * Turns one directory entry into a Mesh. ReadMesh resolves the references in the mesh record, then
 * reads either the name and materials alone or the geometry, the mapping and the materials in that
 * order. The order matters because a format 1 mapping fills in texture coordinates and materials
 * on vertices and faces that the geometry step has created. Counts from the file are checked
 * against the bytes left before an array is taken or memory is sized by them. A failure travels up
 * as false, and ReadMesh then drops the half-filled mesh and returns null. Bytes lent by the
 * reader last only until its next read, so each record is used up before the next is fetched.
 */
#include "base/byte_cursor.h"
#include "base/little_endian.h"
#include "formats/container/container_layout.h"
#include "formats/container/mesh_layout.h"
#include "formats/container/mesh_records.h"
#include "formats/container/scene_reader.h"

#include <bit>

namespace ardunel {

namespace {

// Kept words hold the numbers of the file; on a little-endian host the bytes as read are
// already those numbers.
void WordsFromLittleEndian(std::vector<uint32_t>& words) {
    // Decided at compile time, so a little-endian build has no loop at all. On a big-endian host
    // the bytes 01 00 00 00 lie in memory as 0x01000000, and loading them low byte first gives 1.
    if constexpr (std::endian::native != std::endian::little) {
        for (uint32_t& word : words)
            word = LoadU32(reinterpret_cast<const uint8_t*>(&word));
    }
}

// Format 1: triangles over a position list with a normal at every corner. Every face gets
// three vertices of its own.
bool DecodeGeometry1(SceneReader& reader, Mesh& mesh, std::span<const uint8_t> record) {
    using namespace geometry1;
    ByteCursor cursor(record);
    auto head = TakeRecord<Geometry1Head>(cursor);
    mesh.geometryVector = head.vector;
    mesh.colour = Geometry1Colour(head.colourWords);
    uint32_t positionCount = head.positionCount;
    uint32_t faceCount = head.faceCount;
    // The check comes before the Take, and the count is widened to size_t before it is multiplied,
    // so with a 64-bit size_t the product cannot wrap.
    if (!cursor.CanRead(positionCount, kPositionSize))
        return reader.Damaged("a geometry record holds fewer positions than it counts");
    const uint8_t* positions = cursor.Take(size_t{positionCount} * kPositionSize).data();
    // One check stands for the three per-face arrays that follow back to back: corner indices,
    // face normals, corner normals. The two Takes and the Skip must keep that order.
    if (!cursor.CanRead(faceCount, kBytesPerFace))
        return reader.Damaged("a geometry record holds fewer faces than it counts");
    const uint8_t* indices = cursor.Take(size_t{faceCount} * kFaceIndicesSize).data();
    // The face normals are passed over, since the mesh does not store them; EncodeGeometry1
    // computes them again from the positions.
    cursor.Skip(size_t{faceCount} * kFaceNormalSize);
    const uint8_t* normals = cursor.Take(size_t{faceCount} * kCornerNormalsSize).data();

    mesh.faces.resize(faceCount);
    // Sized only after the checks above, so memory is claimed for no more faces than the record
    // can hold. Two faces give six vertices, and face 1 owns vertices 3, 4 and 5.
    mesh.vertices.resize(size_t{faceCount} * 3);
    for (uint32_t f = 0; f < faceCount; ++f) {
        uint32_t first = f * 3;
        // Material and flags start at 0. DecodeMapping1 sets the material later, while the flags
        // of a format 1 face stay 0.
        mesh.faces[f] = {first, first + 1, first + 2, 0, 0};
        for (uint32_t corner = 0; corner < 3; ++corner) {
            uint32_t position =
                LoadU32(indices + size_t{f} * kFaceIndicesSize + corner * kIndexSize);
            // The index comes from the file and becomes a byte offset into the positions below, so
            // it must be below positionCount first.
            if (position >= positionCount)
                return reader.Damaged("a face names a vertex that the geometry lacks");
            Vertex& vertex = mesh.vertices[first + corner];
            vertex.position = LoadFloats<3>(positions + size_t{position} * kPositionSize);
            // Stays at zero for a mesh without a mapping record; otherwise DecodeMapping1
            // overwrites it.
            vertex.uv = {0, 0};
            vertex.normal =
                LoadFloats<3>(normals + size_t{f} * kCornerNormalsSize + corner * kNormalSize);
        }
    }
    return true;
}

// Format 2: shared corners and polygons, each polygon a fan of triangles around its first
// corner.
bool DecodeGeometry2(SceneReader& reader, Mesh& mesh, std::span<const uint8_t> record) {
    using namespace geometry2;
    ByteCursor cursor(record);
    auto head = TakeRecord<Geometry2Head>(cursor);
    mesh.colour = Geometry2Colour(head.colourWord);
    mesh.geometryVector = head.vector;
    uint32_t positionCount = head.positionCount;
    uint32_t cornerCount = head.cornerCount;
    uint32_t indexCount = head.indexCount;
    uint32_t polygonCount = head.polygonCount;
    // Positions, corners, corner indices and polygons follow one another, so each check measures
    // what the earlier Takes have left. Changing the order would read one array as another.
    if (!cursor.CanRead(positionCount, kPositionSize))
        return reader.Damaged("a geometry record holds fewer positions than it counts");
    const uint8_t* positions = cursor.Take(size_t{positionCount} * kPositionSize).data();
    if (!cursor.CanRead(cornerCount, kCornerSize))
        return reader.Damaged("a geometry record holds fewer corners than it counts");
    const uint8_t* corners = cursor.Take(size_t{cornerCount} * kCornerSize).data();
    if (!cursor.CanRead(indexCount, kIndexSize))
        return reader.Damaged("a geometry record holds fewer corner indices than it counts");
    const uint8_t* indices = cursor.Take(size_t{indexCount} * kIndexSize).data();
    if (!cursor.CanRead(polygonCount, kPolygonSize))
        return reader.Damaged("a geometry record holds fewer polygons than it counts");
    const uint8_t* polygons = cursor.Take(size_t{polygonCount} * kPolygonSize).data();

    mesh.vertices.resize(cornerCount);
    // Corner i becomes vertex i, so the indices of the polygons serve as vertex indices unchanged.
    // Positions are copied, so two corners that name the same position become two separate
    // vertices.
    for (uint32_t i = 0; i < cornerCount; ++i) {
        auto corner = LoadRecord<Geometry2Corner>(corners + size_t{i} * kCornerSize);
        if (corner.position >= positionCount)
            return reader.Damaged("a corner names a position that the geometry lacks");
        Vertex& vertex = mesh.vertices[i];
        vertex.position = LoadFloats<3>(positions + size_t{corner.position} * kPositionSize);
        vertex.normal = corner.normal;
        vertex.uv = corner.uv;
    }
    auto indexAt = [indices](size_t i) { return LoadU32(indices + i * kIndexSize); };
    // Checks the whole index list once, including entries that no polygon uses. The fan loop below
    // can then store indices as vertex numbers without testing each again.
    for (uint32_t i = 0; i < indexCount; ++i) {
        if (indexAt(i) >= cornerCount)
            return reader.Damaged("a polygon names a corner that the geometry lacks");
    }

    // Count the fan triangles first; the polygons' ranges are checked on the way.
    size_t faceTotal = 0;
    for (uint32_t p = 0; p < polygonCount; ++p) {
        auto polygon = LoadRecord<Geometry2Polygon>(polygons + size_t{p} * kPolygonSize);
        uint32_t count = polygon.cornerCount;
        uint32_t first = polygon.firstIndex;
        // Fewer than three corners make no triangle. Such a polygon is skipped before its range is
        // looked at, so its first index may be anything, and count - 2 below cannot wrap.
        if (count < 3)
            continue;
        // Written with a subtraction because first + count could wrap in 32 bits. With 10 indices,
        // first 8 and count 3, only 2 entries remain, so the polygon is refused. The first test
        // keeps the subtraction from going below zero.
        if (first > indexCount || count > indexCount - first)
            return reader.Damaged("a polygon's corners lie outside the index list");
        faceTotal += count - 2;
    }
    mesh.faces.reserve(faceTotal);
    // Must skip the same polygons as the counting loop: the ranges were checked only there, and
    // the reserved size rests on its total.
    for (uint32_t p = 0; p < polygonCount; ++p) {
        auto polygon = LoadRecord<Geometry2Polygon>(polygons + size_t{p} * kPolygonSize);
        uint32_t count = polygon.cornerCount;
        size_t first = polygon.firstIndex;
        if (count < 3)
            continue;
        uint32_t hub = indexAt(first);
        // A polygon with corners 0 to 4 gives the triangles 0 1 2, 0 2 3 and 0 3 4, which is count
        // - 2 = 3. The triangles all take the material and flags of their polygon.
        for (uint32_t k = 0; k + 2 < count; ++k)
            mesh.faces.push_back({hub, indexAt(first + k + 1), indexAt(first + k + 2),
                                  polygon.material, polygon.flags});
    }
    return true;
}

// The texture coordinates and face materials of a format 1 mapping record.
bool DecodeMapping1(SceneReader& reader, Mesh& mesh, std::span<const uint8_t> record) {
    using namespace mapping_record;
    ByteCursor cursor(record);
    auto head = TakeRecord<MappingHead>(cursor);
    uint32_t uvCount = head.uvCount;
    uint32_t faceCount = head.faceCount;
    // The record holds the texture coordinates first, then three coordinate indices per face, then
    // one material per face. The single check on faceCount below stands for both of the face
    // arrays.
    if (!cursor.CanRead(uvCount, kUvSize))
        return reader.Damaged("a mapping record holds fewer texture coordinates than it counts");
    const uint8_t* uvs = cursor.Take(size_t{uvCount} * kUvSize).data();
    if (!cursor.CanRead(faceCount, kBytesPerFace))
        return reader.Damaged("a mapping record holds fewer faces than it counts");
    // Fewer faces than the geometry are accepted; the remaining ones keep material 0 and zero
    // texture coordinates. More would index past mesh.faces.
    if (faceCount > mesh.faces.size())
        return reader.Damaged("a mapping record has more faces than its geometry");
    const uint8_t* indices = cursor.Take(size_t{faceCount} * kFaceUvIndicesSize).data();
    const uint8_t* materials = cursor.Take(size_t{faceCount} * kFaceMaterialSize).data();
    for (uint32_t f = 0; f < faceCount; ++f) {
        Face& face = mesh.faces[f];
        // Writing the coordinate straight into the vertex works because DecodeGeometry1 gave each
        // face its own three vertices. With shared vertices a later face would overwrite the
        // coordinates of an earlier one.
        const uint32_t corners[3] = {face.a, face.b, face.c};
        for (uint32_t corner = 0; corner < 3; ++corner) {
            uint32_t uv = LoadU32(indices + size_t{f} * kFaceUvIndicesSize + corner * kUvIndexSize);
            if (uv >= uvCount)
                return reader.Damaged("a face names a texture coordinate that the mapping lacks");
            mesh.vertices[corners[corner]].uv = LoadFloats<2>(uvs + size_t{uv} * kUvSize);
        }
        face.material = LoadU32(materials + size_t{f} * kFaceMaterialSize);
    }
    return true;
}

// Replaces the materials of the mesh with those of a material section: a count, the columns of
// name ids, filler words, and a tail of fixed length. This calls for another section, so bytes
// lent earlier by the reader must no longer be needed.
bool ReadMaterials(SceneReader& reader, Mesh& mesh, const DirectoryEntry& entry) {
    auto bytes = reader.SectionBytes(entry);
    if (!bytes)
        return false;
    ByteCursor cursor(*bytes);
    using namespace material;
    uint32_t count = cursor.U32();
    if (!cursor.CanRead(count, kBytesPerMaterial))
        return reader.Damaged("a material record holds fewer materials than it counts");
    // The ids are stored column by column, not material by material, so the pointer to the whole
    // block is kept and LoadMaterialNameIds gathers the ids of one material from it.
    const uint8_t* columns = cursor.Take(size_t{count} * kNameColumns * 4).data();
    // The filler is not kept; the writer puts material::kFiller in its place.
    cursor.Skip(size_t{count} * kFillerWords * 4);
    mesh.materials.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        MaterialNameIds ids = LoadMaterialNameIds(columns, count, i);
        mesh.materials[i].texture = reader.NameOf(ids[kTextureColumn]);
        mesh.materials[i].opacity = reader.NameOf(ids[kOpacityColumn]);
        mesh.materials[i].bumpmap = reader.NameOf(ids[kBumpmapColumn]);
    }
    // The tail is kept as plain numbers so that WriteMeshRecords can write it back. One test after
    // the loop is enough, as it relies on the cursor remembering a read that failed.
    for (uint32_t& word : mesh.materialTail)
        word = cursor.U32();
    if (!cursor.Ok())
        return reader.Damaged("a material record runs past its section");
    return true;
}

} // namespace

namespace {

// The material record that a mapping record names, from the mapping record's first word.
const DirectoryEntry* MaterialEntryOf(SceneReader& reader, std::span<const uint8_t> mapping) {
    // Returns null both for a mapping too short to hold the reference and for a reference without
    // an entry. ReadNamedMaterials reports the two with one message.
    ByteCursor cursor(mapping);
    uint32_t reference = cursor.U32At(mapping_record::kMaterialReference);
    return cursor.Ok() ? reader.EntryOf(reference) : nullptr;
}

// Takes the result of MaterialEntryOf unchecked, so that the full read and the scan for materials
// report a missing record alike.
bool ReadNamedMaterials(SceneReader& reader, Mesh& mesh, const DirectoryEntry* materials) {
    if (materials == nullptr)
        return reader.Damaged("the mapping record of mesh '" + mesh.name +
                              "' names no material record");
    return ReadMaterials(reader, mesh, *materials);
}

// Only the name and the materials: a scan for textures needs no geometry.
bool ReadMaterialsOnly(SceneReader& reader, Mesh& mesh, const DirectoryEntry* mapping) {
    // No mapping record means a mesh without materials, which is valid and leaves the list empty.
    if (mapping == nullptr)
        return true;
    // Asks for the bytes up to the end of the material reference and no more, since the texture
    // coordinates behind it are not needed here.
    auto head = reader.SectionHead(*mapping, mapping_record::kMaterialReference + 4);
    return head && ReadNamedMaterials(reader, mesh, MaterialEntryOf(reader, *head));
}

// The bytes of a geometry or mapping record. With `kept`, the words are copied there and the
// bytes are theirs; without, the bytes are the reader's, valid until its next read.
std::optional<std::span<const uint8_t>>
RecordBytes(SceneReader& reader, const DirectoryEntry& entry, std::vector<uint32_t>* kept) {
    if (kept == nullptr)
        return reader.SectionWordBytes(entry);
    if (!reader.ReadSectionWords(entry, *kept))
        return std::nullopt;
    // The span points into the kept vector, so the vector must not be resized or moved while the
    // span is in use.
    return BytesOf(*kept);
}

// Decodes a mesh in full and, with keepRecords, also keeps the raw words of its geometry and
// mapping for writing back. Geometry must be finished before the mapping is fetched, because
// without keepRecords its bytes end with the next read.
bool ReadGeometryAndMaterials(SceneReader& reader, Mesh& mesh, const DirectoryEntry& geometry,
                              const DirectoryEntry* mapping, bool keepRecords) {
    auto geometryBytes = RecordBytes(reader, geometry, keepRecords ? &mesh.keptGeometry : nullptr);
    if (!geometryBytes)
        return false;

    // A four-byte mapping record belongs to format 2; without one, the untextured flag of the
    // format 2 geometry record tells.
    if (mapping != nullptr) {
        mesh.geometryType = mapping->size == mapping_record::kFormat2Size ? 2 : 1;
    } else {
        ByteCursor flag(*geometryBytes);
        uint32_t untextured = flag.U32At(geometry2::kUntexturedFlag);
        if (!flag.Ok())
            return reader.Damaged("the geometry record of mesh '" + mesh.name + "' is too short");
        // Only the exact value 1 selects format 2; any other number at that offset is taken as
        // format 1.
        mesh.geometryType = untextured == 1 ? 2 : 1;
    }

    bool decoded = mesh.geometryType == 1 ? DecodeGeometry1(reader, mesh, *geometryBytes)
                                          : DecodeGeometry2(reader, mesh, *geometryBytes);
    if (!decoded)
        return false;
    if (mapping != nullptr) {
        auto mappingBytes =
            RecordBytes(reader, *mapping, keepRecords ? &mesh.keptMapping : nullptr);
        if (!mappingBytes)
            return false;
        // A format 2 mapping holds nothing but the material reference, as its texture coordinates
        // and materials came with the geometry. The reference is therefore read for both formats,
        // the rest for format 1 alone.
        if (mesh.geometryType == 1 && !DecodeMapping1(reader, mesh, *mappingBytes))
            return false;
        if (!ReadNamedMaterials(reader, mesh, MaterialEntryOf(reader, *mappingBytes)))
            return false;
    }
    // Done last because the decoders read these same vectors as bytes in file order. Converting
    // earlier would spoil their input on a big-endian host. Vectors that were not filled are empty
    // and stay so.
    WordsFromLittleEndian(mesh.keptGeometry);
    WordsFromLittleEndian(mesh.keptMapping);
    return true;
}

} // namespace

// Returns null on failure, after the damage has been reported to the reader or the reader itself
// has failed. The index is used as it is, so it must be below the number of entries.
std::unique_ptr<Mesh> ReadMesh(SceneReader& reader, size_t entryIndex, MeshParts parts) {
    auto mesh = CreateMesh();
    auto record = reader.SectionBytes(reader.Entries()[entryIndex]);
    if (!record)
        return nullptr;
    ByteCursor cursor(*record);
    auto fields = PeekRecord<MeshRecord>(cursor);
    if (!cursor.Ok()) {
        reader.Damaged("a mesh record is shorter than 12 bytes");
        return nullptr;
    }
    // Set before the references are followed, so that the messages about this mesh can name it.
    mesh->name = reader.NameOf(fields.nameId);

    const DirectoryEntry* geometry = reader.EntryOf(fields.geometryReference);
    // Reference 0 stands for no mapping. Any other value must lead to an entry, so the test below
    // tells a mesh without a mapping from a broken reference.
    const DirectoryEntry* mapping =
        fields.mappingReference != 0 ? reader.EntryOf(fields.mappingReference) : nullptr;
    if (geometry == nullptr || (fields.mappingReference != 0 && mapping == nullptr)) {
        reader.Damaged("mesh '" + mesh->name + "' names a section that does not exist");
        return nullptr;
    }
    // The geometry entry must exist even when only the materials are wanted. Raw records are kept
    // for MeshParts::Everything alone.
    bool read = parts == MeshParts::NameAndMaterials
                    ? ReadMaterialsOnly(reader, *mesh, mapping)
                    : ReadGeometryAndMaterials(reader, *mesh, *geometry, mapping,
                                               parts == MeshParts::Everything);
    return read ? std::move(mesh) : nullptr;
}

} // namespace ardunel
