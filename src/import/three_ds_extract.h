#pragma once

#include "import/three_ds_model.h"

struct Lib3dsFile;

namespace ardunel {

// Converts a file that lib3ds has loaded: every mesh of its mesh list, normalised, with its
// per-mesh material list and the normals lib3ds computes from the smoothing groups, and every
// top-level object node except "$$$DUMMY", evaluated at frame 0.
//
// Runs in the child process, on data lib3ds has not checked. Faces naming points past the
// point list are kept (the parent reports them) but take no part in the normals, since lib3ds
// would index its point tables with them.
ThreeDsModel ExtractThreeDsModel(Lib3dsFile& file);

} // namespace ardunel
