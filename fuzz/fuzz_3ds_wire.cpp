// The parent's side of the 3DS import: decoding the child process's message and turning it into
// meshes and placed instances. A crashed or subverted child may send any bytes at all.

#include "import/three_ds_convert.h"
#include "import/three_ds_wire.h"
#include "support/recording_sink.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

using namespace ardunel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<ThreeDsWireMessage> message = DecodeThreeDsMessage(std::span(data, size));
    if (!message || message->status != ThreeDsWireStatus::Loaded)
        return 0;

    // Keep every mesh, and place every instance on the first mesh of its name.
    test::RecordingSink recorded;
    recorded.check = [](const Mesh& mesh) {
        for (const Face& face : mesh.faces)
            if (face.a >= mesh.vertices.size() || face.b >= mesh.vertices.size() ||
                face.c >= mesh.vertices.size() ||
                (face.material != 0 && face.material >= mesh.materials.size()))
                __builtin_trap();
    };
    ConvertThreeDsModel(std::move(message->model), "fuzz.3ds", recorded.Sink());

    // Nothing infinite or undefined may come out of the placement.
    for (const auto& instance : recorded.instances) {
        for (int axis = 0; axis < 3; ++axis)
            if (!std::isfinite(instance->position[axis]) ||
                !std::isfinite(instance->rotation[axis]))
                __builtin_trap();
        if (!std::isfinite(instance->scale))
            __builtin_trap();
    }
    return 0;
}
