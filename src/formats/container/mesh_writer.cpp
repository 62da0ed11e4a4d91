/*
 * Writes a mesh as consecutive sections: the mesh record, the geometry and, if there are
 * materials, the mapping and the materials. Words kept from reading are written back with only
 * their material references renewed; otherwise the records are encoded from the vertices and
 * faces. The encoders must lay out their arrays in the order in which the reader's decoders take
 * them. RegisterMeshNames hands over the section and material names that WriteMeshRecords later
 * uses, so the two must agree on them.
 */
#include "formats/container/container_layout.h"
#include "formats/container/mesh_layout.h"
#include "formats/container/mesh_records.h"
#include "formats/container/scene_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ardunel {

namespace {

// A mesh is untextured when it has no materials or one material without a texture.
bool IsUntextured(const Mesh& mesh) {
    // Two or more materials count as textured even if none of them names a texture.
    return mesh.materials.empty() ||
           (mesh.materials.size() == 1 && mesh.materials[0].texture.empty());
}

// The vertex a face names; a zero vertex for an index past the list, so that a mesh that
// breaks the rules is written with harmless numbers instead of reading outside the list.
const Vertex& VertexAt(const Mesh& mesh, uint32_t index) {
    // Static, so that the returned reference stays valid after the call.
    static const Vertex kZero{};
    return index < mesh.vertices.size() ? mesh.vertices[index] : kZero;
}

// A point p lies on the plane when normal · p + distance is 0. The defaults are also the answer
// for a face without an area.
struct Plane {
    Vector3 normal{};
    float distance = 0;
};

// The unit normal (b - a) x (c - a) and the plane distance of a face. The cross product is
// rounded to single precision, the rest computed in double. A face of no area gets the zero
// normal and distance 0.
Plane PlaneOf(const Mesh& mesh, const Face& face) {
    const Vector3& a = VertexAt(mesh, face.a).position;
    const Vector3& b = VertexAt(mesh, face.b).position;
    const Vector3& c = VertexAt(mesh, face.c).position;
    float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    float vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    // The product of two floats is exact in double, so rounding is left to the subtraction and the
    // cast. For a = (0,0,5), b = (1,0,5), c = (0,1,5) the edges are (1,0,0) and (0,1,0), and the
    // cross product is (0,0,1).
    auto cx = static_cast<float>(double{uy} * vz - double{uz} * vy);
    auto cy = static_cast<float>(double{uz} * vx - double{ux} * vz);
    auto cz = static_cast<float>(double{ux} * vy - double{uy} * vx);
    double length = std::sqrt(double{cx} * cx + double{cy} * cy + double{cz} * cz);
    Plane plane;
    // The negated comparison is also true for a length that is not a number, and the second test
    // catches infinity. Either would otherwise spread into the normal by the division.
    if (!(length > 0) || !std::isfinite(length))
        return plane;
    double nx = cx / length, ny = cy / length, nz = cz / length;
    plane.normal = {static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)};
    // Uses the double normal, not the rounded one. In the example above the result is -5.
    plane.distance = static_cast<float>(-(nx * a[0] + ny * a[1] + nz * a[2]));
    return plane;
}

void PutVector(ByteWriter& out, const Vector3& v) {
    out.F32(v[0]);
    out.F32(v[1]);
    out.F32(v[2]);
}

// The eight corners of the box around all vertices: x from the largest when k & 4, y when
// k & 1, z when k & 2.
void PutBox(ByteWriter& out, const Mesh& mesh) {
    Vector3 low{}, high{};
    if (!mesh.vertices.empty()) {
        // Starts from the first vertex, since starting from zero would stretch the box of a
        // distant mesh to the origin. A mesh without vertices keeps the zeros and writes eight
        // zero corners.
        low = high = mesh.vertices[0].position;
        for (const Vertex& vertex : mesh.vertices) {
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], vertex.position[axis]);
                high[axis] = std::max(high[axis], vertex.position[axis]);
            }
        }
    }
    // For k = 5 the bits 4 and 1 are set, which gives the largest x, the largest y and the
    // smallest z.
    for (uint32_t k = 0; k < 8; ++k)
        PutVector(out, {(k & 4) ? high[0] : low[0], (k & 1) ? high[1] : low[1],
                        (k & 2) ? high[2] : low[2]});
}

void PutWords(ByteWriter& out, const std::vector<uint32_t>& words) {
    // Both branches write the same bytes. On a little-endian host the words already lie in file
    // order and can go out in one piece.
    if constexpr (std::endian::native == std::endian::little) {
        out.Raw({reinterpret_cast<const uint8_t*>(words.data()), words.size() * 4});
    } else {
        for (uint32_t word : words)
            out.U32(word);
    }
}

// Writes the head, positions, face indices, face normals, corner normals and box, in the order
// DecodeGeometry1 expects. Shared vertices are written once but do not survive a round trip: 4
// vertices and 2 faces come back as 6 vertices, three for each face.
void EncodeGeometry1(ByteWriter& out, const Mesh& mesh) {
    auto faceCount = static_cast<uint32_t>(mesh.faces.size());
    WriteRecord(out, Geometry1Head{.vector = mesh.geometryVector,
                                   .positionCount = static_cast<uint32_t>(mesh.vertices.size()),
                                   .faceCount = faceCount,
                                   .cornerCount = faceCount * 3,
                                   .boxCornerCount = geometry1::kBoxCorners,
                                   .colourWords = Geometry1ColourWords(mesh.colour)});
    for (const Vertex& vertex : mesh.vertices)
        PutVector(out, vertex.position);
    for (const Face& face : mesh.faces) {
        out.U32(face.a);
        out.U32(face.b);
        out.U32(face.c);
    }
    for (const Face& face : mesh.faces)
        PutVector(out, PlaneOf(mesh, face).normal);
    // The normals go out per face corner, so a vertex used by several faces has its normal written
    // once for each use.
    for (const Face& face : mesh.faces) {
        PutVector(out, VertexAt(mesh, face.a).normal);
        PutVector(out, VertexAt(mesh, face.b).normal);
        PutVector(out, VertexAt(mesh, face.c).normal);
    }
    PutBox(out, mesh);
}

// Writes a format 2 record in which each face is a polygon of three corners. Polygons that were
// read with more corners come out as their separate triangles.
void EncodeGeometry2(ByteWriter& out, const Mesh& mesh, uint32_t materialReference) {
    bool untextured = IsUntextured(mesh);
    auto vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    auto faceCount = static_cast<uint32_t>(mesh.faces.size());
    // Positions and corners both number vertexCount, as no equal positions are merged. An
    // untextured mesh gets material reference 0 here and material 0 in its polygons below.
    WriteRecord(out, Geometry2Head{.materialReference = untextured ? 0 : materialReference,
                                   .untextured = untextured ? 1u : 0u,
                                   .colourWord = Geometry2ColourWord(mesh.colour),
                                   .vector = mesh.geometryVector,
                                   .positionCount = vertexCount,
                                   .cornerCount = vertexCount,
                                   .indexCount = faceCount * 3,
                                   .boxCornerCount = geometry2::kBoxCorners,
                                   .polygonCount = faceCount});
    for (const Vertex& vertex : mesh.vertices)
        PutVector(out, vertex.position);
    // Every vertex is a corner of its own position.
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const Vertex& vertex = mesh.vertices[i];
        WriteRecord(out, Geometry2Corner{.position = i, .normal = vertex.normal, .uv = vertex.uv});
    }
    for (const Face& face : mesh.faces) {
        out.U32(face.a);
        out.U32(face.b);
        out.U32(face.c);
    }
    // Face f owns three entries of the index list written above, starting at f * 3, so polygon 2
    // begins at entry 6. The faces must therefore keep the same order in both loops.
    for (uint32_t f = 0; f < faceCount; ++f) {
        const Face& face = mesh.faces[f];
        Plane plane = PlaneOf(mesh, face);
        WriteRecord(out, Geometry2Polygon{.cornerCount = 3,
                                          .firstIndex = f * 3,
                                          .normal = plane.normal,
                                          .distance = plane.distance,
                                          .material = untextured ? 0 : face.material,
                                          .flags = face.flags});
    }
    PutBox(out, mesh);
}

// Writes the counterpart of DecodeMapping1: coordinates, then indices, then materials. The face
// order must be that of the geometry record, since the two are matched by position alone.
void EncodeMapping1(ByteWriter& out, const Mesh& mesh, uint32_t materialReference) {
    WriteRecord(out, MappingHead{.materialReference = materialReference,
                                 .uvCount = static_cast<uint32_t>(mesh.vertices.size()),
                                 .faceCount = static_cast<uint32_t>(mesh.faces.size())});
    for (const Vertex& vertex : mesh.vertices) {
        out.F32(vertex.uv[0]);
        out.F32(vertex.uv[1]);
    }
    // Every vertex has its own texture coordinate, so vertex indices serve as their indices.
    for (const Face& face : mesh.faces) {
        out.U32(face.a);
        out.U32(face.b);
        out.U32(face.c);
    }
    for (const Face& face : mesh.faces)
        out.U32(face.material);
}

} // namespace

void RegisterMeshNames(ContainerWriter& writer, const Mesh& mesh) {
    writer.RegisterName(".geometry");
    writer.RegisterName(mesh.name);
    // The same condition decides in WriteMeshRecords whether the mapping and material sections are
    // written.
    if (mesh.materials.empty())
        return;
    writer.RegisterName(".mapping");
    writer.RegisterName(".material");
    for (const Material& material : mesh.materials) {
        writer.RegisterName(material.texture);
        writer.RegisterName(material.opacity);
        writer.RegisterName(material.bumpmap);
    }
}

// Changes the mesh as it writes: dirRef receives the number of the new section, and the material
// references inside kept records are overwritten.
void WriteMeshRecords(ContainerWriter& writer, Mesh& mesh) {
    ByteWriter& out = writer.Out();
    bool hasMaterials = !mesh.materials.empty();
    uint32_t record = writer.BeginSection(mesh.name, container::kKindMesh);
    mesh.dirRef = static_cast<int32_t>(record);
    // The references are fixed before their sections exist. With the mesh record at 10, geometry
    // must become 11, mapping 12 and materials 13, so the sections below must keep this order with
    // no other begun in between.
    uint32_t materialReference = record + 3;
    WriteRecord(out, MeshRecord{.nameId = writer.NameId(mesh.name),
                                .geometryReference = record + 1,
                                .mappingReference = hasMaterials ? record + 2 : 0});
    writer.EndSection();

    bool kept = !mesh.keptGeometry.empty();
    writer.BeginSection(".geometry", container::kKindGeometry);
    // The head of a format 2 record carries a material reference and the untextured flag, which
    // may no longer fit the new file or changed materials. A format 1 head has neither and goes
    // out as it was read.
    if (kept && mesh.geometryType != 1 && mesh.keptGeometry.size() >= 2) {
        bool untextured = IsUntextured(mesh);
        mesh.keptGeometry[WordIndex(geometry2::kMaterialReference)] =
            untextured ? 0 : materialReference;
        mesh.keptGeometry[WordIndex(geometry2::kUntexturedFlag)] = untextured ? 1 : 0;
    }
    // Kept words win over the decoded lists, so changes to vertices or faces reach the file only
    // when keptGeometry is empty.
    if (kept)
        PutWords(out, mesh.keptGeometry);
    else if (mesh.geometryType == 1)
        EncodeGeometry1(out, mesh);
    else
        EncodeGeometry2(out, mesh, materialReference);
    writer.EndSection();

    // The mesh record already says 0 for the mapping in this case, so nothing refers to the
    // sections left out.
    if (!hasMaterials)
        return;

    writer.BeginSection(".mapping", container::kKindMapping);
    if (kept && !mesh.keptMapping.empty()) {
        // Only the reference is renewed; texture coordinates and face materials go out as they
        // were read.
        mesh.keptMapping[WordIndex(mapping_record::kMaterialReference)] = materialReference;
        PutWords(out, mesh.keptMapping);
    } else if (mesh.geometryType == 1) {
        // Also for a kept geometry without a kept mapping (a mesh read without materials that
        // got some since): an empty mapping section would make the file unreadable.
        EncodeMapping1(out, mesh, materialReference);
    } else {
        // This one word is the whole record. Its size of four bytes is what tells the reader that
        // the geometry is format 2.
        out.U32(materialReference);
    }
    writer.EndSection();

    writer.BeginSection(".material", container::kKindMaterial);
    out.U32(static_cast<uint32_t>(mesh.materials.size()));
    // The ids are collected for all materials first, because the file wants them by column and not
    // by material.
    std::vector<MaterialNameIds> nameIds;
    nameIds.reserve(mesh.materials.size());
    for (const Material& entry : mesh.materials) {
        MaterialNameIds& ids = nameIds.emplace_back();
        ids[material::kTextureColumn] = writer.NameId(entry.texture);
        ids[material::kOpacityColumn] = writer.NameId(entry.opacity);
        ids[material::kBumpmapColumn] = writer.NameId(entry.bumpmap);
    }
    WriteMaterialNameIds(out, nameIds);
    // The number of filler words grows with the materials, and ReadMaterials skips the same amount
    // before it reads the tail.
    for (size_t i = 0; i < mesh.materials.size() * material::kFillerWords; ++i)
        out.U32(material::kFiller);
    for (uint32_t word : mesh.materialTail)
        out.U32(word);
    writer.EndSection();
}

} // namespace ardunel
