// Text models: sections, geometry, object lines and the kscripts section.
#include "actions/context.h"
#include "import/tpm_reader.h"
#include "platform/text_file.h"
#include "ui/scripted_user_interface.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ardunel;
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    std::string text = ToTextMode(std::string_view(reinterpret_cast<const char*>(data), size));
    // A small face limit keeps overlapping mesh ranges from running into the fuzzer's memory
    // limit while still reaching the limit's own path.
    auto scene = ReadTpmText(ctx.report, text, "fuzz.tpm", 1 << 16);
    for (const auto& instance : scene->instances) {
        // Every instance places a mesh of the same scene.
        bool found = false;
        for (const auto& mesh : scene->meshes)
            found = found || mesh.get() == instance->mesh;
        if (!found)
            __builtin_trap();
    }
    for (const auto& mesh : scene->meshes) {
        for (const Face& face : mesh->faces) {
            if (face.a >= mesh->vertices.size() || face.b >= mesh->vertices.size() ||
                face.c >= mesh->vertices.size())
                __builtin_trap();
        }
    }
    return 0;
}
