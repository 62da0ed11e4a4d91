#pragma once

#include "formats/container/container_writer.h"
#include "model/scene.h"

#include <vector>

namespace ardunel {

// Registers the names the records of a mesh use: ".geometry", the mesh's name and, with
// materials, ".mapping", ".material" and every material's three names.
void RegisterMeshNames(ContainerWriter& writer, const Mesh& mesh);

// Writes the mesh record, the geometry record and, with materials, the mapping and material
// records of a mesh, and sets its `dirRef`. Kept records are written back as read, with their
// references brought up to date.
void WriteMeshRecords(ContainerWriter& writer, Mesh& mesh);

// Writes the body of the value table section for the groups of the meshes, and sets
// `tableIndex` and `nameOrdinal` of every value written.
void WriteValueTable(ContainerWriter& writer, const std::vector<Mesh*>& meshes);

} // namespace ardunel
