// The child's conversion of what lib3ds loaded: a mesh built in memory from the input, with
// face indices past the points, any smoothing groups, undefined face normals and odd mesh
// matrices, as damaged files leave them. The conversion runs here, in this process, so that the
// sanitizers watch it; inside the child a fault would only be told as a crash.

#include "base/byte_cursor.h"
#include "import/three_ds_extract.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/vector.h>
#include <span>

using namespace ardunel;

namespace {

// Counts stay small so that each run is short; what matters is how faces and points meet.
constexpr unsigned kMaxCount = 600;

const char* MaterialName(uint8_t choice) {
    static const char* const names[] = {"", "Default", "Stone", "Missing"};
    return names[choice % 4];
}

Lib3dsMesh* MeshFrom(ByteCursor& input) {
    Lib3dsMesh* mesh = lib3ds_mesh_new("Fuzzed");
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            if (input.U8() % 4 == 0)
                mesh->matrix[row][column] = input.F32();
    unsigned points = input.U16() % kMaxCount;
    unsigned texels = input.U16() % kMaxCount;
    unsigned faces = input.U16() % kMaxCount;
    if (points != 0)
        lib3ds_mesh_new_point_list(mesh, points);
    if (texels != 0)
        lib3ds_mesh_new_texel_list(mesh, texels);
    if (faces != 0)
        lib3ds_mesh_new_face_list(mesh, faces);
    // Coordinates are small whole numbers unless the input says otherwise, so that faces share
    // planes and points as real models do.
    for (unsigned i = 0; i < points; ++i)
        for (float& value : mesh->pointL[i].pos) {
            uint8_t byte = input.U8();
            value = byte == 0xff ? input.F32() : static_cast<float>(byte % 8);
        }
    for (unsigned i = 0; i < faces; ++i) {
        Lib3dsFace& face = mesh->faceL[i];
        for (Lib3dsWord& point : face.points) {
            uint8_t byte = input.U8();
            point = byte == 0xff ? input.U16() : static_cast<Lib3dsWord>(byte % (points + 1));
        }
        face.smoothing = input.U8() % 8;
        if (face.smoothing == 7)
            face.smoothing = input.U32();
        std::strcpy(face.material, MaterialName(input.U8()));
        bool known = face.points[0] < points && face.points[1] < points && face.points[2] < points;
        if (known)
            lib3ds_vector_normal(face.normal, mesh->pointL[face.points[0]].pos,
                                 mesh->pointL[face.points[1]].pos,
                                 mesh->pointL[face.points[2]].pos);
        if (!known || input.U8() == 0xff)
            for (float& value : face.normal)
                value = input.F32();
    }
    return mesh;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteCursor input(std::span(data, size));
    Lib3dsFile* file = lib3ds_file_new();
    Lib3dsMaterial* stone = lib3ds_material_new();
    std::strcpy(stone->name, "Stone");
    std::strcpy(stone->texture1_map.name, "stone.bmp");
    lib3ds_file_insert_material(file, stone);
    Lib3dsMesh* mesh = MeshFrom(input);
    lib3ds_file_insert_mesh(file, mesh);

    ThreeDsMesh out = ExtractThreeDsMesh(*file, *mesh);
    if (out.vertices.size() != mesh->points || out.faces.size() != mesh->faces)
        __builtin_trap();
    for (const ThreeDsFace& face : out.faces)
        if (face.material >= std::max<size_t>(out.materials.size(), 1))
            __builtin_trap();
    lib3ds_file_free(file);
    return 0;
}
