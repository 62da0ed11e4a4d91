#include "import/assimp_load.h"

#include "base/paths.h"
#include "base/strings.h"
#include "import/assimp_extract.h"
#include "import/three_ds_wire.h"
#include "platform/file_system.h"

#include <algorithm>
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace ardunel {

namespace {

constexpr uint64_t kMegabyte = uint64_t{1} << 20;

constexpr unsigned kPostProcessing =
    aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_ValidateDataStructure;

bool IsIndexed(const std::string& path) {
    return EndsWithIgnoringCase(path, ".gltf") || EndsWithIgnoringCase(path, ".glb");
}

// glTF stores indexed points, which the level keeps as they are; the other formats' readers give
// each corner of each face a point of its own, which the level would hold many times over.
unsigned PostProcessingFor(const std::string& path) {
    return kPostProcessing | (IsIndexed(path) ? 0u
                                              : unsigned{aiProcess_JoinIdenticalVertices |
                                                         aiProcess_SplitLargeMeshes});
}

bool HoldsMeshPastTheWire(const aiScene& scene) {
    for (unsigned i = 0; i < scene.mNumMeshes; ++i) {
        const aiMesh* mesh = scene.mMeshes != nullptr ? scene.mMeshes[i] : nullptr;
        if (mesh != nullptr &&
            (mesh->mNumVertices > kThreeDsMaxListSize || mesh->mNumFaces > kThreeDsMaxListSize))
            return true;
    }
    return false;
}

// The model file's name without its ending: the start of the names of the images stored inside.
std::string ModelStem(const std::string& path) {
    std::string name = SplitPath(path).second;
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Runs in the child: read, convert and send one piece at a time.
int LoadInChild(const std::string& path, bool declaresAxes, int outputFd) {
    ThreeDsWireWriter writer(
        [outputFd](std::span<const uint8_t> piece) { return WriteAllToFd(outputFd, piece); });
    Assimp::Importer importer;
    // Points and lines have no place in a level; meshes are split to what a record holds.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                                aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT,
                                static_cast<int>(kThreeDsMaxListSize));
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_TRIANGLE_LIMIT,
                                static_cast<int>(kThreeDsMaxListSize));
    const aiScene* scene = importer.ReadFile(path, PostProcessingFor(path));
    // An indexed mesh too large for a record is cut by assimp, which gives each corner of each
    // face a point of its own: identical points are joined again (assimp joins them after
    // cutting by faces and before cutting by points). The join costs, so only such files pay it.
    if (scene != nullptr && IsIndexed(path) && HoldsMeshPastTheWire(*scene))
        scene = importer.ApplyPostProcessing(aiProcess_SplitLargeMeshes |
                                             aiProcess_JoinIdenticalVertices);
    if (scene == nullptr)
        return writer.Refuse(importer.GetErrorString()) ? 0 : 1;
    writer.Begin(ThreeDsWireStatus::Loaded);
    Matrix3 toLevel = LevelAxesFrom(declaresAxes ? AxesFromMetadata(*scene) : DeclaredAxes{});
    AssimpPieces pieces;
    pieces.onMesh = [&writer](ThreeDsMesh&& mesh) { writer.AddMesh(mesh); };
    pieces.onNode = [&writer](ThreeDsNode&& node) { writer.AddNode(node); };
    pieces.onEmbeddedTexture = [&writer](const std::string& material) {
        writer.AddEmbeddedTexture(material);
    };
    pieces.onEmbeddedImage = [&writer](ThreeDsEmbeddedImage&& image) {
        writer.AddEmbeddedImage(image);
    };
    // A path too long for the wire is not sent: the texture is then looked for by its name.
    pieces.onTextureReference = [&writer](ThreeDsTextureReference&& reference) {
        writer.AddTextureReference(reference);
    };
    pieces.onCutName = [&writer](ThreeDsCutName&& name) { writer.AddCutName(name); };
    pieces.onProperties = [&writer](ThreeDsProperties&& properties) {
        writer.AddProperties(properties);
    };
    ExtractAssimpModel(*scene, toLevel, pieces, ModelStem(path));
    return writer.End() ? 0 : 1;
}

// A ".gltf" keeps its data in buffers beside it, usually ".bin" files of the same directory;
// the limits must allow for them.
uint64_t ModelBytes(const std::string& path, uint64_t fileSize) {
    if (!EndsWithIgnoringCase(path, ".gltf"))
        return fileSize;
    std::string directory = SplitPath(path).first;
    uint64_t total = fileSize;
    for (const std::string& name : ListFilesWithEnding(directory, ".bin"))
        total += FileSize(directory + name).value_or(0);
    return total;
}

} // namespace

bool IsAssimpModelPath(const std::string& path) {
    return std::any_of(std::begin(kAssimpModelEndings), std::end(kAssimpModelEndings),
                       [&](const char* ending) { return EndsWithIgnoringCase(path, ending); });
}

ChildLimits AssimpChildLimits(uint64_t modelBytes) {
    uint64_t sizeMb = modelBytes / kMegabyte;
    ChildLimits limits;
    limits.extraAddressSpace = 1024 * kMegabyte + 128 * modelBytes;
    limits.cpuSeconds = static_cast<unsigned>(std::min<uint64_t>(10 + 2 * sizeMb, 600));
    limits.wallMilliseconds = limits.cpuSeconds * 1500 + 1000;
    // A point of a text file can come back as 32 bytes for each corner naming it, and FBX
    // arrays are compressed; still far below this.
    limits.maxOutputBytes = static_cast<size_t>(64 * modelBytes + 16 * kMegabyte);
    return limits;
}

ThreeDsLoadResult LoadAssimpModel(const std::string& path, const ChildLimits* limits) {
    ThreeDsLoadResult result;
    std::string resolved = ResolvePath(path);
    std::optional<uint64_t> size = FileSize(resolved);
    if (!size || !CanOpen(resolved, "rb")) {
        result.error = ThreeDsLoadError::NotLoadable;
        result.reason = UnopenableReason(resolved, size.has_value());
        return result;
    }
    ChildLimits chosen =
        limits != nullptr ? *limits : AssimpChildLimits(ModelBytes(resolved, *size));
    bool declaresAxes = EndsWithIgnoringCase(resolved, ".fbx");
    return LoadModelInChild(
        [&](int outputFd) { return LoadInChild(resolved, declaresAxes, outputFd); }, chosen);
}

bool ConvertAssimpFile(const std::string& path, const ThreeDsSink& sink,
                       const ChildLimits* limits) {
    return ConvertLoadedModel(LoadAssimpModel(path, limits), path, sink, kAssimpNotLoadedFormat);
}

} // namespace ardunel
