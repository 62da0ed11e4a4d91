#pragma once

#include <array>
#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ardunel::test {

// Scenes built in memory for assimp's exporter, so that the tests, the fuzz seeds and the
// benchmark read files the library itself writes. Header-only: the fuzz targets and benchmarks
// share it.

struct SceneMaterial {
    std::string name;
    std::string texture; // the diffuse map's path; empty for none
    std::array<float, 3> colour{1, 1, 1};
};

struct SceneMesh {
    std::string name;
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<float, 2>> uvs; // one per point, or none
    std::vector<std::array<unsigned, 3>> faces;
    unsigned material = 0;
};

struct SceneNode {
    std::string name;
    std::vector<unsigned> meshes;
    std::array<float, 3> position{};
    std::array<float, 3> axis{0, 0, 1};
    float angle = 0; // radians about `axis`
    std::array<float, 3> scale{1, 1, 1};
};

struct ScenePlan {
    std::vector<SceneMaterial> materials;
    std::vector<SceneMesh> meshes;
    std::vector<SceneNode> nodes; // children of the root
    // Bytes of one image stored inside the file (as a ".glb" keeps it), named "*0" by the
    // material whose texture is "*0".
    std::vector<uint8_t> embeddedImage;
};

inline aiMaterial* BuildMaterial(const SceneMaterial& plan) {
    auto* material = new aiMaterial;
    aiString name(plan.name);
    material->AddProperty(&name, AI_MATKEY_NAME);
    aiColor3D colour(plan.colour[0], plan.colour[1], plan.colour[2]);
    material->AddProperty(&colour, 1, AI_MATKEY_COLOR_DIFFUSE);
    if (!plan.texture.empty()) {
        aiString texture(plan.texture);
        material->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
    }
    return material;
}

inline aiMesh* BuildMesh(const SceneMesh& plan) {
    auto* mesh = new aiMesh;
    mesh->mName = aiString(plan.name);
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mMaterialIndex = plan.material;
    mesh->mNumVertices = static_cast<unsigned>(plan.points.size());
    mesh->mVertices = new aiVector3D[plan.points.size()];
    for (size_t i = 0; i < plan.points.size(); ++i)
        mesh->mVertices[i] = aiVector3D(plan.points[i][0], plan.points[i][1], plan.points[i][2]);
    if (!plan.uvs.empty()) {
        mesh->mNumUVComponents[0] = 2;
        mesh->mTextureCoords[0] = new aiVector3D[plan.points.size()];
        for (size_t i = 0; i < plan.points.size(); ++i)
            mesh->mTextureCoords[0][i] = aiVector3D(plan.uvs[i][0], plan.uvs[i][1], 0);
    }
    mesh->mNumFaces = static_cast<unsigned>(plan.faces.size());
    mesh->mFaces = new aiFace[plan.faces.size()];
    for (size_t i = 0; i < plan.faces.size(); ++i) {
        aiFace& face = mesh->mFaces[i];
        face.mNumIndices = 3;
        face.mIndices = new unsigned[3]{plan.faces[i][0], plan.faces[i][1], plan.faces[i][2]};
    }
    return mesh;
}

inline aiNode* BuildNode(const SceneNode& plan, aiNode* parent) {
    auto* node = new aiNode(plan.name);
    node->mParent = parent;
    aiVector3D axis(plan.axis[0], plan.axis[1], plan.axis[2]);
    node->mTransformation = aiMatrix4x4(
        aiVector3D(plan.scale[0], plan.scale[1], plan.scale[2]), aiQuaternion(axis, plan.angle),
        aiVector3D(plan.position[0], plan.position[1], plan.position[2]));
    node->mNumMeshes = static_cast<unsigned>(plan.meshes.size());
    node->mMeshes = new unsigned[plan.meshes.size() + 1];
    for (size_t i = 0; i < plan.meshes.size(); ++i)
        node->mMeshes[i] = plan.meshes[i];
    return node;
}

inline std::unique_ptr<aiScene> BuildScene(const ScenePlan& plan) {
    auto scene = std::make_unique<aiScene>();
    scene->mNumMaterials = static_cast<unsigned>(plan.materials.size());
    scene->mMaterials = new aiMaterial*[plan.materials.size() + 1];
    for (size_t i = 0; i < plan.materials.size(); ++i)
        scene->mMaterials[i] = BuildMaterial(plan.materials[i]);
    scene->mNumMeshes = static_cast<unsigned>(plan.meshes.size());
    scene->mMeshes = new aiMesh*[plan.meshes.size() + 1];
    for (size_t i = 0; i < plan.meshes.size(); ++i)
        scene->mMeshes[i] = BuildMesh(plan.meshes[i]);
    scene->mRootNode = new aiNode("Root");
    scene->mRootNode->mNumChildren = static_cast<unsigned>(plan.nodes.size());
    scene->mRootNode->mChildren = new aiNode*[plan.nodes.size() + 1];
    for (size_t i = 0; i < plan.nodes.size(); ++i)
        scene->mRootNode->mChildren[i] = BuildNode(plan.nodes[i], scene->mRootNode);
    if (!plan.embeddedImage.empty()) {
        auto* texture = new aiTexture;
        texture->mWidth = static_cast<unsigned>(plan.embeddedImage.size());
        texture->mHeight = 0; // compressed: the bytes of an image file
        std::snprintf(texture->achFormatHint, sizeof texture->achFormatHint, "png");
        // The texture frees its data as texels.
        texture->pcData = new aiTexel[(plan.embeddedImage.size() + 3) / 4];
        std::memcpy(texture->pcData, plan.embeddedImage.data(), plan.embeddedImage.size());
        scene->mNumTextures = 1;
        scene->mTextures = new aiTexture* [1] { texture };
    }
    return scene;
}

// Writes the scene with assimp's exporter (format ids such as "glb2", "gltf2", "obj",
// "collada", "fbx"); false when it could not.
inline bool ExportScene(const ScenePlan& plan, const char* format, const std::string& path) {
    std::unique_ptr<aiScene> scene = BuildScene(plan);
    Assimp::Exporter exporter;
    return exporter.Export(scene.get(), format, path) == aiReturn_SUCCESS;
}

} // namespace ardunel::test
