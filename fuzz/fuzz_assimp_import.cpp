// The child's conversion of what assimp read: the input is read in this process with assimp
// (any format it recognises; the seeds are files assimp's own exporter wrote, see
// tests/import/fuzz_seeds_test.cpp) and converted under both the default axes and those the
// input's metadata declares, so that the sanitizers watch the conversion; inside the child a
// fault would only be told as a crash. Every message it produces must be one the parent takes.

#include "import/assimp_extract.h"
#include "import/three_ds_wire.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace ardunel;

namespace {

template <size_t N> bool Finite(const std::array<float, N>& values) {
    for (float value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

bool AllFinite(const ThreeDsMesh& mesh) {
    for (const ThreeDsVertex& vertex : mesh.vertices)
        if (!Finite(vertex.position) || !Finite(vertex.uv) || !Finite(vertex.normal))
            return false;
    return std::isfinite(mesh.scale) && Finite(mesh.centre);
}

bool AllFinite(const ThreeDsNode& node) {
    return Finite(node.pivot) && Finite(node.position) && Finite(node.rotation) &&
           Finite(node.scale);
}

void Convert(const aiScene& scene, const Matrix3& toLevel) {
    std::vector<uint8_t> bytes;
    ThreeDsWireWriter writer([&bytes](std::span<const uint8_t> piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return true;
    });
    writer.Begin(ThreeDsWireStatus::Loaded);
    bool finite = true;
    AssimpPieces pieces;
    pieces.onMesh = [&](ThreeDsMesh&& mesh) {
        if (mesh.vertices.size() > kThreeDsMaxListSize || mesh.faces.size() > kThreeDsMaxListSize)
            __builtin_trap();
        finite = finite && AllFinite(mesh);
        writer.AddMesh(mesh);
    };
    pieces.onNode = [&](ThreeDsNode&& node) {
        finite = finite && AllFinite(node);
        writer.AddNode(node);
    };
    pieces.onEmbeddedTexture = [&](const std::string& material) {
        writer.AddEmbeddedTexture(material);
    };
    ExtractAssimpModel(scene, toLevel, pieces);
    writer.End();
    // Numbers the file made infinite are refused by the parent as a whole; anything else the
    // conversion sends must be taken.
    if (finite && !DecodeThreeDsMessage(bytes))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Assimp::Importer importer;
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                                aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT,
                                static_cast<int>(kThreeDsMaxListSize));
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_TRIANGLE_LIMIT,
                                static_cast<int>(kThreeDsMaxListSize));
    const aiScene* scene = importer.ReadFileFromMemory(
        data, size,
        aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
            aiProcess_SplitLargeMeshes | aiProcess_ValidateDataStructure);
    if (scene == nullptr)
        return 0;
    Convert(*scene, LevelAxesFrom({}));
    Convert(*scene, LevelAxesFrom(AxesFromMetadata(*scene)));
    return 0;
}
