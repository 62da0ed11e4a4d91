#pragma once

#include "import/three_ds_model.h"

#include <lib3ds/mesh.h>
#include <span>

namespace ardunel {

// Gives each vertex the normal lib3ds's smoothing groups give the last face corner that names
// it (faces in order, corners in order), exactly as lib3ds_mesh_calculate_normals would round
// it, without computing the corners whose normals would be overwritten anyway.
//
// Faces naming points past `vertices` take no part. A vertex that no face names, or whose
// corners all come out infinite or undefined (faces of huge extent), keeps its normal. Any
// number of faces may meet at a point; lib3ds itself writes past a fixed table beyond 128.
void SmoothingGroupNormals(std::span<const Lib3dsFace> faces, std::span<ThreeDsVertex> vertices);

} // namespace ardunel
