/*
 * Turns a model file into a list of triangle corners, nine floats to a triangle, and a caption.
 * BuildModelPreview turns files away by size, then ReadPreview picks a reader by the path's ending
 * and brings what it loads down to plain Mesh pointers. PreviewOf counts the faces behind them,
 * samples them and writes the caption. The pointers own nothing, so the scene or loaded model has
 * to stay alive until PreviewOf returns. A failed read ends as a caption with the bare name.
 */
#include "import/model_preview.h"

#include "base/paths.h"
#include "base/report.h"
#include "formats/container/container.h"
#include "import/assimp_load.h"
#include "import/three_ds_load.h"
#include "import/tpm_reader.h"
#include "platform/diagnostics.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace ardunel {

namespace {

// The preview is no part of the import's report: what the readers find is said by the import.
class SilentReporter final : public Reporter {
public:
    void LogV(const char*, va_list) override {}
    void ProblemV(const ProblemInfo&, const char*, va_list) override {}
    void FindingV(const ProblemInfo&, const char*, va_list) override {}
    bool Detailed() const override { return false; }
};

std::vector<const Mesh*> MeshesOf(const Scene& scene) {
    std::vector<const Mesh*> meshes;
    for (const auto& mesh : scene.meshes)
        meshes.push_back(mesh.get());
    return meshes;
}

// Lowers limits and never raises them: with 3 seconds, 10 s of processor time becomes 3 s and
// 15000 ms of wall time becomes 3500 ms, while a limit already below that stays.
ChildLimits Shortened(ChildLimits limits, unsigned seconds) {
    limits.cpuSeconds = std::min(limits.cpuSeconds, seconds);
    limits.wallMilliseconds = std::min(limits.wallMilliseconds, seconds * 1000 + 500);
    return limits;
}

// A mesh's point where the model file has it: the child readers hand meshes over scaled to a
// unit box around their centre.
std::array<float, 3> FilePosition(const Mesh& mesh, const Vertex& vertex) {
    // The centre is in scaled units, so it is added before the scale is applied: vertex 0.5,
    // centre 2 and scale 10 give 25.
    std::array<float, 3> position;
    for (size_t axis = 0; axis < 3; ++axis)
        position[axis] = (vertex.position[axis] + mesh.centre[axis]) * mesh.scale;
    return position;
}

// Appends the face's corners when it names points the mesh has and lies at finite coordinates.
void AddFace(const Mesh& mesh, const Face& face, std::vector<float>& triangles) {
    const size_t points = mesh.vertices.size();
    if (face.a >= points || face.b >= points || face.c >= points)
        return;
    // Corners are gathered here first, so that a bad value in the last one leaves no partial
    // triangle behind; PreviewOf counts on the list's size being a multiple of nine.
    float corners[9];
    size_t at = 0;
    for (uint32_t index : {face.a, face.b, face.c}) {
        for (float value : FilePosition(mesh, mesh.vertices[index])) {
            if (!std::isfinite(value))
                return;
            corners[at++] = value;
        }
    }
    triangles.insert(triangles.end(), std::begin(corners), std::end(corners));
}

std::string Counted(size_t count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

// Rounding the stride up keeps the sample within the limit: 20000 faces at a limit of 8000 give
// 27999 / 8000 = 3, so faces 0, 3, 6 and so on are taken, 6667 at most. A limit of 0 has its own
// case because it cannot be divided by.
ModelPreview PreviewOf(const std::string& name, const std::vector<const Mesh*>& meshes,
                       size_t maxTriangles) {
    size_t faces = 0;
    for (const Mesh* mesh : meshes)
        faces += mesh->faces.size();
    // Every stride-th face, so that a sample still covers the whole model.
    const size_t stride = maxTriangles == 0 ? faces + 1 : (faces + maxTriangles - 1) / maxTriangles;
    ModelPreview preview;
    preview.triangles.reserve(std::min(faces, maxTriangles) * 9);
    // Runs on across mesh boundaries; starting again at each mesh would take every mesh's first
    // face and could exceed the limit.
    size_t index = 0;
    for (const Mesh* mesh : meshes) {
        for (const Face& face : mesh->faces) {
            if (stride <= 1 || index % stride == 0)
                AddFace(*mesh, face, preview.triangles);
            ++index;
        }
    }
    preview.caption = name + ": " + Counted(meshes.size(), "mesh", "meshes") + ", " +
                      Counted(faces, "triangle", "triangles");
    // The number shown is what AddFace kept, which can be less than the faces sampled.
    if (stride > 1)
        preview.caption += " (" + std::to_string(preview.triangles.size() / 9) + " shown)";
    return preview;
}

std::optional<ModelPreview> ReadPreview(const std::string& path, const std::string& name,
                                        uint64_t size, const ModelPreviewLimits& limits) {
    if (EndsWithIgnoringCase(path, ".grf")) {
        Scene scene;
        // Without a sink: the readers' progress lines belong to the import too.
        if (!LoadScene(scene, path, Diagnostics()))
            return std::nullopt;
        return PreviewOf(name, MeshesOf(scene), limits.maxTriangles);
    }
    if (EndsWithIgnoringCase(path, ".tpm")) {
        SilentReporter silent;
        std::unique_ptr<Scene> scene = ReadTpmFile(silent, path);
        if (!scene)
            return std::nullopt;
        return PreviewOf(name, MeshesOf(*scene), limits.maxTriangles);
    }
    const bool assimp = IsAssimpModelPath(path);
    const ChildLimits childLimits =
        Shortened(assimp ? AssimpChildLimits(size) : ThreeDsChildLimits(size), limits.childSeconds);
    ThreeDsLoadResult loaded =
        assimp ? LoadAssimpModel(path, &childLimits) : LoadThreeDsModel(path, &childLimits);
    if (!loaded.model)
        return std::nullopt;
    std::vector<const Mesh*> meshes;
    for (const ThreeDsLoadedMesh& loadedMesh : loaded.model->meshes)
        meshes.push_back(loadedMesh.mesh.get());
    return PreviewOf(name, meshes, limits.maxTriangles);
}

bool IsTextModel(const std::string& path) {
    for (const char* ending : {".tpm", ".obj", ".gltf", ".dae"})
        if (EndsWithIgnoringCase(path, ending))
            return true;
    return false;
}

} // namespace

ModelPreview BuildModelPreview(const std::string& path, const ModelPreviewLimits& limits) {
    const std::string name = SplitPath(path).second;
    const std::optional<uint64_t> size = FileSize(path);
    // A file of exactly the limit is still read; one whose size cannot be had is not.
    if (!size || *size > (IsTextModel(path) ? limits.maxTextFileBytes : limits.maxFileBytes))
        return ModelPreview{name, {}};
    std::optional<ModelPreview> preview = ReadPreview(path, name, *size, limits);
    if (!preview || preview->triangles.empty())
        return ModelPreview{name, {}};
    // Without the move, returning the optional's content would copy the triangles, up to 72000
    // floats at the default limit.
    return std::move(*preview);
}

} // namespace ardunel
