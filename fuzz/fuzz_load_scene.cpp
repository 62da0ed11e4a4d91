// Loads the input as a geometry file, plain or compressed, and writes back what loaded.
#include "formats/container/container.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ardunel::Diagnostics quiet;
    ardunel::Scene scene;
    if (ardunel::LoadSceneFromBytes(scene, {data, size}, quiet))
        ardunel::BuildGrf(ardunel::SceneView(scene), quiet);
    return 0;
}
