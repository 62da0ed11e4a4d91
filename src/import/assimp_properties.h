#pragma once

#include "import/three_ds_model.h"

#include <string>

struct aiMetadata;

namespace ardunel {

// The values a node's properties give the mesh it places, as assimp keeps them in the node's
// metadata: glTF "extras" and FBX user properties (what Blender writes for custom properties).
// Booleans, numbers and strings become values of those types (a whole number that an Int
// cannot hold becomes a Float), objects and arrays become groups (an array's members all take
// its name). FBX's own node properties, which assimp keeps beside the user's, are not values and
// are passed over; whatever else no value can hold is counted in `leftOut`. Runs in the child,
// on metadata from any file: every count and pointer is checked as it is used.
ThreeDsProperties PropertiesOf(const aiMetadata& metadata, const std::string& mesh);

} // namespace ardunel
