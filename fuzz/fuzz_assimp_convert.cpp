// The child's conversion of what assimp read, in this process so that the sanitizers watch it
// (inside the child a fault would only be told as a crash). The input does not go through
// assimp's readers, which leak and fail on damaged files in ways the child absorbs: it is turned
// into a scene directly, as any reader could leave one, with indices, counts, numbers, names,
// the node tree and the axis metadata all taken from the bytes. The scene is converted under the
// default axes and those its metadata declares; every message the conversion produces must be
// one the parent takes.

#include "import/assimp_extract.h"
#include "import/three_ds_wire.h"

#include <assimp/material.h>
#include <assimp/metadata.h>
#include <assimp/scene.h>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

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
    pieces.onEmbeddedImage = [&](ThreeDsEmbeddedImage&& image) {
        if (!writer.AddEmbeddedImage(image))
            __builtin_trap();
    };
    pieces.onProperties = [&](ThreeDsProperties&& properties) {
        if (!writer.AddProperties(properties))
            __builtin_trap();
    };
    ExtractAssimpModel(scene, toLevel, pieces, "fuzz");
    writer.End();
    // Numbers the file made infinite are refused by the parent as a whole; anything else the
    // conversion sends must be taken.
    if (finite && !DecodeThreeDsMessage(bytes))
        __builtin_trap();
}

// Builds a scene from the bytes; every count is small, and what the bytes run out of is zero.
class SceneFromBytes {
public:
    explicit SceneFromBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    std::unique_ptr<aiScene> Build() {
        auto scene = std::make_unique<aiScene>();
        scene->mNumMaterials = Count(4);
        scene->mMaterials = new aiMaterial*[scene->mNumMaterials];
        for (unsigned i = 0; i < scene->mNumMaterials; ++i)
            scene->mMaterials[i] = MakeMaterial();
        scene->mNumMeshes = Count(6);
        scene->mMeshes = new aiMesh*[scene->mNumMeshes];
        for (unsigned i = 0; i < scene->mNumMeshes; ++i)
            scene->mMeshes[i] = MakeMesh();
        scene->mRootNode = MakeNode(0);
        if (Byte() & 1)
            scene->mMetaData = MakeMetadata();
        scene->mNumTextures = Count(3);
        scene->mTextures = new aiTexture*[scene->mNumTextures];
        for (unsigned i = 0; i < scene->mNumTextures; ++i)
            scene->mTextures[i] = (Byte() & 7) == 0 ? nullptr : MakeTexture();
        return scene;
    }

private:
    uint8_t Byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
    unsigned Count(unsigned most) { return Byte() % (most + 1); }
    float Number() {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= uint32_t(Byte()) << (8 * i);
        // Mostly plain numbers; now and then any float, infinities and NaN included.
        if ((bits & 0xF) == 0)
            return std::bit_cast<float>(bits);
        return float(int32_t(bits) >> 8) / 256.0f;
    }
    aiString Name() {
        std::string text;
        for (unsigned length = Count(12); length > 0; --length)
            text += char(Byte());
        return aiString(text);
    }

    aiMaterial* MakeMaterial() {
        auto* material = new aiMaterial();
        aiString name = Name();
        material->AddProperty(&name, AI_MATKEY_NAME);
        const uint8_t maps = Byte();
        if (maps & 1) {
            // Now and then an image inside the file, by index, which may be past the images.
            aiString texture = (maps & 2) ? aiString("*" + std::to_string(Count(4))) : Name();
            material->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
        }
        if (maps & 4) {
            aiString opacity("*" + std::to_string(Count(4)));
            material->AddProperty(&opacity, AI_MATKEY_TEXTURE_OPACITY(0));
        }
        aiColor3D colour(Number(), Number(), Number());
        material->AddProperty(&colour, 1, AI_MATKEY_COLOR_DIFFUSE);
        return material;
    }

    // An image file's bytes, or now and then pixels as texels, or nothing at all.
    aiTexture* MakeTexture() {
        auto* texture = new aiTexture();
        texture->mFilename = Name();
        const uint8_t kind = Byte();
        std::snprintf(texture->achFormatHint, sizeof texture->achFormatHint, "%s",
                      (kind & 2) ? "jpg" : "p\x01g");
        if (kind & 1) {
            texture->mWidth = Count(4);
            texture->mHeight = Count(4);
        } else {
            texture->mWidth = Count(16);
        }
        const size_t texels = texture->mHeight == 0 ? (texture->mWidth + 3) / 4
                                                    : size_t{texture->mWidth} * texture->mHeight;
        texture->pcData = (kind & 4) || texels == 0 ? nullptr : new aiTexel[texels];
        if (texture->pcData != nullptr) {
            auto* bytes = reinterpret_cast<uint8_t*>(texture->pcData);
            for (size_t i = 0; i < texels * sizeof(aiTexel); ++i)
                bytes[i] = Byte();
        }
        return texture;
    }

    aiMesh* MakeMesh() {
        auto* mesh = new aiMesh();
        mesh->mName = Name();
        mesh->mMaterialIndex = Count(5);
        mesh->mNumVertices = Count(24);
        mesh->mVertices = new aiVector3D[mesh->mNumVertices];
        const bool normals = Byte() & 1;
        const bool uvs = Byte() & 1;
        if (normals)
            mesh->mNormals = new aiVector3D[mesh->mNumVertices];
        if (uvs) {
            mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
            mesh->mNumUVComponents[0] = 2;
        }
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            mesh->mVertices[v] = aiVector3D(Number(), Number(), Number());
            if (normals)
                mesh->mNormals[v] = aiVector3D(Number(), Number(), Number());
            if (uvs)
                mesh->mTextureCoords[0][v] = aiVector3D(Number(), Number(), 0);
        }
        mesh->mNumFaces = Count(24);
        mesh->mFaces = new aiFace[mesh->mNumFaces];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            aiFace& face = mesh->mFaces[f];
            face.mNumIndices = Count(4);
            face.mIndices = new unsigned[face.mNumIndices];
            // Now and then past the points the mesh has.
            for (unsigned i = 0; i < face.mNumIndices; ++i)
                face.mIndices[i] = Count(mesh->mNumVertices + 2);
        }
        return mesh;
    }

    aiNode* MakeNode(int depth) {
        auto* node = new aiNode(std::string(Name().C_Str()));
        aiMatrix4x4& matrix = node->mTransformation;
        if (Byte() & 1)
            for (unsigned row = 0; row < 4; ++row)
                for (unsigned column = 0; column < 4; ++column)
                    matrix[row][column] = Number();
        node->mNumMeshes = Count(3);
        node->mMeshes = new unsigned[node->mNumMeshes];
        for (unsigned i = 0; i < node->mNumMeshes; ++i)
            node->mMeshes[i] = Count(7);
        if (Byte() & 1)
            node->mMetaData = MakeProperties(0);
        if (depth < 4) {
            node->mNumChildren = Count(3);
            node->mChildren = new aiNode*[node->mNumChildren];
            for (unsigned i = 0; i < node->mNumChildren; ++i) {
                node->mChildren[i] = MakeNode(depth + 1);
                node->mChildren[i]->mParent = node;
            }
        }
        return node;
    }

    aiMetadata* MakeMetadata() {
        const char* keys[] = {"UpAxis",    "UpAxisSign",    "FrontAxis",      "FrontAxisSign",
                              "CoordAxis", "CoordAxisSign", "UnitScaleFactor"};
        aiMetadata* metadata = aiMetadata::Alloc(7);
        for (unsigned i = 0; i < 6; ++i)
            metadata->Set(i, keys[i], int32_t(int8_t(Byte())));
        metadata->Set(6, keys[6], double(Number()));
        return metadata;
    }

    // A node's properties as a reader keeps them: every type of entry, groups nested past what
    // the wire carries, names and texts of any length now and then.
    aiMetadata* MakeProperties(int depth) {
        const unsigned count = Count(6);
        // assimp allocates no empty list; an empty group is still a group.
        if (count == 0)
            return new aiMetadata();
        aiMetadata* metadata = aiMetadata::Alloc(count);
        for (unsigned i = 0; i < count; ++i) {
            std::string key = Name().C_Str();
            if (Byte() == 0xFF)
                key.assign(70, 'k');
            switch (Count(8)) {
            case 0:
                metadata->Set(i, key, (Byte() & 1) != 0);
                break;
            case 1:
                metadata->Set(i, key, std::bit_cast<int32_t>(Number()));
                break;
            case 2:
                metadata->Set(i, key, uint64_t(Byte()) << Count(63));
                break;
            case 3:
                metadata->Set(i, key, Number());
                break;
            case 4:
                metadata->Set(i, key, double(Number()) * 1e300);
                break;
            case 5:
                metadata->Set(i, key, Name());
                break;
            case 6:
                metadata->Set(i, key, aiVector3D(Number(), Number(), Number()));
                break;
            default:
                if (depth < 10) {
                    aiMetadata* inner = MakeProperties(depth + 1);
                    metadata->Set(i, key, *inner);
                    delete inner;
                } else {
                    metadata->Set(i, key, aiString("IsNull"));
                }
            }
        }
        return metadata;
    }

    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<aiScene> scene = SceneFromBytes(std::span<const uint8_t>(data, size)).Build();
    Convert(*scene, LevelAxesFrom({}));
    Convert(*scene, LevelAxesFrom(AxesFromMetadata(*scene)));
    return 0;
}
