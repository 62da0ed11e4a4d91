#pragma once

#include "scene/scene.h"

namespace ardunel {

struct AppContext;

// How imported objects enter the level. Kept in section "Import3ds" of the settings and confirmed
// by the user before every import run.
struct ImportOptions {
    bool replaceInstances = false;
    bool replaceMeshes = false;
    // When a mesh is replaced, carry the old mesh's stored import scale over to the new one.
    bool useStoredScale = false;
    // Store the scale used in the mesh's KScript as "ext_ImportScale".
    bool saveScale = false;
    Vector3 offset{};
    // At least 1e-8 once the user has confirmed it.
    float scaleFactor = 1.0f;
};

} // namespace ardunel
