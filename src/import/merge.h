#pragma once

#include "import/import_options.h"
#include "import/import_set.h"
#include "model/scene.h"
#include "verify/support_lists.h"

namespace ardunel {

class Reporter;

// Moves what an import run gathered into the level: meshes first, by name, then instances, each
// scaled and moved by the import options. Names the level already has are replaced or dropped as
// the options say. Returns true when the level changed.
//
// Afterwards the level owns every mesh and instance that went in, the set's instances are gone,
// its meshes too (set.mergedMeshes names those that went into the level), and whatever was
// dropped or replaced is destroyed. Name lookups go through indexes built once, so the cost grows
// with the sizes of the level and the set, not with their product; the first object of a name
// wins every lookup.
bool MergeImportSet(Reporter& report, const KnownValueIndex& knownValues, ImportSet& set,
                    Scene& level, const ImportOptions& options);

} // namespace ardunel
