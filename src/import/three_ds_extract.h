#pragma once

#include "import/three_ds_model.h"

#include <functional>

struct Lib3dsFile;
struct Lib3dsMesh;

namespace ardunel {

// Converts a file that lib3ds has loaded and hands over each piece as soon as it is done: every
// mesh of its mesh list, in order, normalised, with its per-mesh material list and the normals
// lib3ds's smoothing groups give; then every top-level object node except
// "$$$DUMMY", in order, evaluated at frame 0.
//
// Runs in the child process, on data lib3ds has not checked. Faces naming points past the
// point list are kept (the parent reports them) but take no part in the normals. Meshes are
// converted on up to `threads` threads; `onMesh` is always called on the calling thread, in order.
void ExtractThreeDsModel(Lib3dsFile& file, const std::function<void(ThreeDsMesh&&)>& onMesh,
                         const std::function<void(ThreeDsNode&&)>& onNode, unsigned threads = 1);

// Moves and scales positions given in the mesh's own space into a box from -1 to 1 on their
// largest axis, and keeps the factor and the box centre in the mesh. Every model format's meshes
// are normalised this way.
void NormaliseMeshPositions(ThreeDsMesh& mesh);

// Cuts a mesh into pieces of at most `limit` points and `limit` faces, walking its faces in
// order; each piece keeps the points its faces share as one point, and every material. A face
// naming a point the mesh lacks goes with its piece still naming no point of it, for the parent
// to count. A mesh within the limit comes back whole. Positions are not normalised here.
std::vector<ThreeDsMesh> CutIntoPieces(ThreeDsMesh&& whole, size_t limit);

// One mesh of that conversion, for tests.
ThreeDsMesh ExtractThreeDsMesh(Lib3dsFile& file, Lib3dsMesh& mesh);

} // namespace ardunel
