// Runs the checks of a level verification over a level whose geometry file and texture
// directory come from the input: four bytes give the directory's length (little-endian), the
// directory follows, and the rest is the geometry file.
#include "formats/container/container.h"
#include "formats/textures/pid_reader.h"
#include "verify/class_rules.h"
#include "verify/instance_references.h"
#include "verify/level_checks.h"
#include "verify/texture_checks.h"
#include "verify/verification_state.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ardunel;
    if (size < 4)
        return 0;
    size_t pidSize =
        size_t{data[0]} | size_t{data[1]} << 8 | size_t{data[2]} << 16 | size_t{data[3]} << 24;
    data += 4;
    size -= 4;
    if (pidSize > size)
        pidSize = size;

    static const Diagnostics quiet;
    Scene scene;
    LoadSceneFromBytes(scene, {data + pidSize, size - pidSize}, quiet);
    PidDirectory pid;
    bool havePid = ParsePid(pid, {data, pidSize});

    VerificationState state(scene, [](const std::string&) {});
    SupportLists lists;
    lists.knownValues = {"Class", "Anim%02d", "Detail%d", "A%d", "Body", "File"};
    lists.ignoreTextures = {"wood.bmp"};
    state.UseSupportLists(lists);
    UsedMeshes used;
    CheckInstances(state, used);
    CheckMeshes(state, used);
    for (const Mesh* mesh : used.InOrder()) {
        if (mesh->values)
            CheckInstanceReferences(state, *mesh->values, "");
    }
    if (havePid) {
        state.SetPid(&pid);
        state.levelName = "level";
    }
    for (const Mesh* mesh : used.InOrder()) {
        if (mesh->values)
            CheckClassRules(state, *mesh->values);
    }
    ReportClassCounts(state);
    if (havePid) {
        CheckPid(state, pid);
        for (const PidEntry& entry : pid.entries)
            EntryEndsPast(entry, size);
    }
    return 0;
}
