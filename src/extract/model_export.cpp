/*
 * Turns level meshes and their instances into glTF binary, glTF or OBJ files held in memory, with
 * assimp doing the writing. SceneBuilder converts each mesh into one assimp mesh per material and
 * each instance into a node, resolving textures and materials along the way, then hands everything
 * over as an aiScene. Meshes have to be added before instances, because a node looks up the mesh
 * indices and the size recorded for its mesh. The exporter writes through an in-memory file system
 * into a list of files, which BuildModelFiles puts in order, model first, and completes with the
 * PNGs. An empty file list in the result means that no model was produced.
 */
#include "extract/model_export.h"

#include "base/paths.h"
#include "base/strings.h"
#include "formats/textures/level_texture_image.h"
#include "import/model_axes.h"
#include "import/three_ds_convert.h"
#include "textures/texture_add.h"

#include <algorithm>
#include <assimp/Exporter.hpp>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>

namespace ardunel {

namespace {

// Files the exporter writes, kept in memory so that the caller decides where they may go and
// writes each whole or not at all.
class MemoryStream : public Assimp::IOStream {
public:
    MemoryStream(std::string path, std::vector<ModelFile>& files)
        : path_(std::move(path)), files_(files) {}
    // The file joins the list only when its stream is destroyed, so the list has to outlive the
    // stream and holds the files in the order they were closed.
    ~MemoryStream() override { files_.push_back({path_, std::move(bytes_)}); }

    size_t Read(void*, size_t, size_t) override { return 0; }
    // Overwrites from the current position and grows the buffer only past its end: with 20 bytes
    // held and the position at 18, writing 4 bytes leaves 22.
    size_t Write(const void* buffer, size_t size, size_t count) override {
        const size_t length = size * count;
        if (position_ + length > bytes_.size())
            bytes_.resize(position_ + length);
        std::memcpy(bytes_.data() + position_, buffer, length);
        position_ += length;
        return count;
    }
    // Moving past the end fills the gap with zero bytes. On an empty stream, a seek to 20 makes 20
    // zero bytes, and a later seek to 0 lets the header be written over them. The offset is tested
    // on its own first, so that a huge value cannot wrap the sum in the second test.
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        size_t base = origin == aiOrigin_CUR   ? position_
                      : origin == aiOrigin_END ? bytes_.size()
                                               : 0;
        // A binary glTF writer skips its header first and writes it last.
        if (offset > kMaxSkip || base + offset > bytes_.size() + kMaxSkip)
            return aiReturn_FAILURE;
        position_ = base + offset;
        if (position_ > bytes_.size())
            bytes_.resize(position_);
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return position_; }
    size_t FileSize() const override { return bytes_.size(); }
    void Flush() override {}

private:
    static constexpr size_t kMaxSkip = 1024;

    std::string path_;
    std::vector<ModelFile>& files_;
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

// The file system given to the exporter: each file opened for writing becomes a MemoryStream that
// ends up in the shared list. Nothing reaches the disk, and reading is refused.
class MemoryFileSystem : public Assimp::IOSystem {
public:
    explicit MemoryFileSystem(std::vector<ModelFile>& files) : files_(files) {}

    bool Exists(const char*) const override { return false; }
    char getOsSeparator() const override { return kPathSeparator; }
    // Any mode containing 'r' gets null. The stream returned belongs to the exporter until it
    // gives it back to Close, whose delete is what stores the file.
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        if (file == nullptr || mode == nullptr || std::strchr(mode, 'r') != nullptr)
            return nullptr;
        return new MemoryStream(file, files_);
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

private:
    std::vector<ModelFile>& files_;
};

// The identifiers assimp registers its exporters under. Null marks the format assimp does not
// write, and BuildModelFiles then stops before building anything.
const char* ExporterId(ModelFormat format) {
    switch (format) {
    case ModelFormat::Glb:
        return "glb2";
    case ModelFormat::Gltf:
        return "gltf2";
    case ModelFormat::Obj:
        return "obj";
    case ModelFormat::Grf:
        break;
    }
    return nullptr;
}

// Cuts at the last dot only, so "a.b.tga" gives "a.b". A name whose only dot comes first, such as
// ".tga", stays whole rather than becoming empty.
std::string WithoutEnding(const std::string& name) {
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Names made unique within one file by ".1", ".2" ..., as the importer does.
class UniqueNames {
public:
    // Candidates are checked against every name handed out so far, including ones asked for
    // literally: after "wood" and "wood.1", another "wood" becomes "wood.2".
    std::string Take(const std::string& wanted) {
        if (taken_.insert(wanted).second)
            return wanted;
        for (size_t number = 1;; ++number) {
            std::string candidate = wanted + "." + std::to_string(number);
            if (taken_.insert(candidate).second)
                return candidate;
        }
    }

private:
    std::set<std::string> taken_;
};

// Multiplies the map by v as a column vector, each row giving one output coordinate.
std::array<float, 3> Apply(const Matrix3& map, const Vector3& v) {
    std::array<float, 3> out{};
    for (int row = 0; row < 3; ++row)
        out[row] = map[row][0] * v[0] + map[row][1] * v[1] + map[row][2] * v[2];
    return out;
}

// Assimp's matrices also act on column vectors, so the rows copy across without transposing. The
// fourth row and column keep the identity that aiMatrix4x4 starts with.
aiMatrix4x4 AsMatrix4(const Matrix3& map) {
    aiMatrix4x4 out;
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 3; ++column)
            out[row][column] = map[row][column];
    return out;
}

// The size a mesh's points are written at: the scale of its first instance, whose node then
// needs no scale of its own.
float MeshSize(const Mesh* mesh, const std::vector<Instance*>& instances) {
    for (const Instance* instance : instances) {
        if (instance->mesh != mesh)
            continue;
        // The sign is dropped here and stays in the node: a first instance scaled -2 gives points
        // written at 2 and a node scale of -1. A zero or non-finite scale falls back to 1, since
        // BuildNode divides by this value.
        float size = std::fabs(instance->scale);
        return std::isfinite(size) && size > 0.0f ? size : 1.0f;
    }
    return 1.0f;
}

// The faces of one material of a mesh.
struct MeshPart {
    uint32_t material = 0;
    std::vector<const Face*> faces;
};

// Groups the faces by material, in the order each material first appears. Faces naming a vertex
// the mesh lacks are left out, so a mesh may yield no parts at all. The parts point into
// mesh.faces, which must not change while they are in use.
std::vector<MeshPart> PartsOf(const Mesh& mesh) {
    std::vector<MeshPart> parts;
    for (const Face& face : mesh.faces) {
        if (face.a >= mesh.vertices.size() || face.b >= mesh.vertices.size() ||
            face.c >= mesh.vertices.size())
            continue;
        auto part = std::find_if(parts.begin(), parts.end(),
                                 [&](const MeshPart& p) { return p.material == face.material; });
        if (part == parts.end())
            part = parts.insert(parts.end(), MeshPart{face.material, {}});
        part->faces.push_back(&face);
    }
    return parts;
}

// Collects the pieces of an aiScene in its own lists, which refer to one another by index; Finish
// passes the lists on in the same order, so those indices stay valid. The texture source is held
// by reference and must outlive the builder's use of it.
class SceneBuilder {
public:
    SceneBuilder(ModelFormat format, const std::string& path, const LevelTextureSource& textures)
        : format_(format), directory_(SplitPath(path).first), textures_(textures),
          toModel_(ModelAxesFromLevel()) {}

    // Records for each mesh its size and the indices of its parts, which BuildNode reads later. A
    // mesh "crate" with three materials becomes "crate", "crate.1" and "crate.2".
    void AddMeshes(const std::vector<Mesh*>& meshes, const std::vector<Instance*>& instances) {
        for (const Mesh* mesh : meshes) {
            std::vector<unsigned>& parts = meshParts_[mesh];
            const float size = MeshSize(mesh, instances);
            meshSizes_[mesh] = size;
            std::vector<MeshPart> split = PartsOf(*mesh);
            for (size_t i = 0; i < split.size(); ++i) {
                std::string name = i == 0 ? mesh->name : mesh->name + "." + std::to_string(i);
                parts.push_back(static_cast<unsigned>(meshes_.size()));
                meshes_.push_back(BuildMesh(*mesh, split[i], size, name));
            }
        }
    }

    void AddInstances(const std::vector<Instance*>& instances) {
        for (const Instance* instance : instances)
            nodes_.push_back(BuildNode(*instance));
    }

    // Gives up ownership of everything collected, leaving the builder's lists empty, so it comes
    // last and is called once. The children's parent pointers are set here because the root does
    // not exist before.
    std::unique_ptr<aiScene> Finish() {
        auto scene = std::make_unique<aiScene>();
        scene->mRootNode = new aiNode("Root");
        scene->mRootNode->mChildren = Release(nodes_, scene->mRootNode->mNumChildren);
        for (unsigned i = 0; i < scene->mRootNode->mNumChildren; ++i)
            scene->mRootNode->mChildren[i]->mParent = scene->mRootNode;
        scene->mMeshes = Release(meshes_, scene->mNumMeshes);
        scene->mMaterials = Release(materials_, scene->mNumMaterials);
        scene->mTextures = Release(embedded_, scene->mNumTextures);
        return scene;
    }

    // Both lists are filled while meshes are added, as that is when materials look up their
    // textures. They are handed out by reference so that the caller can move them away.
    std::vector<ModelFile>& Pngs() { return pngs_; }
    std::vector<std::string>& MissingTextures() { return missing_; }

private:
    // Hands the pointers over to assimp's arrays, which the scene deletes.
    template <typename T> static T** Release(std::vector<std::unique_ptr<T>>& items, unsigned& n) {
        // The count is taken before the list is cleared. An empty list gives a count of 0 and a
        // null array, which is how assimp represents having none.
        n = static_cast<unsigned>(items.size());
        if (items.empty())
            return nullptr;
        T** array = new T*[items.size()];
        for (size_t i = 0; i < items.size(); ++i)
            array[i] = items[i].release();
        items.clear();
        return array;
    }

    std::unique_ptr<aiMesh> BuildMesh(const Mesh& mesh, const MeshPart& part, float size,
                                      const std::string& name) {
        // Each part keeps the points its faces use, in the mesh's order.
        std::vector<uint32_t> used;
        for (const Face* face : part.faces)
            used.insert(used.end(), {face->a, face->b, face->c});
        // Sorting and removing duplicates gives each used point its new index. A face with corners
        // 7, 2, 9 leaves the list 2, 7, 9 and is written further down as 1, 0, 2. PartsOf has
        // already dropped out-of-range corners, so each entry is a valid vertex index.
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        std::unordered_map<uint32_t, unsigned> index;
        for (size_t i = 0; i < used.size(); ++i)
            index.emplace(used[i], static_cast<unsigned>(i));

        auto out = std::make_unique<aiMesh>();
        out->mName = aiString(name);
        out->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        out->mMaterialIndex = MaterialFor(mesh, part.material);
        out->mNumVertices = static_cast<unsigned>(used.size());
        out->mVertices = new aiVector3D[used.size()];
        out->mNormals = new aiVector3D[used.size()];
        out->mTextureCoords[0] = new aiVector3D[used.size()];
        out->mNumUVComponents[0] = 2;
        for (size_t i = 0; i < used.size(); ++i) {
            const Vertex& vertex = mesh.vertices[used[i]];
            Vector3 sized{vertex.position[0] * size, vertex.position[1] * size,
                          vertex.position[2] * size};
            auto p = Apply(toModel_, sized);
            // Normals take the axis change but not the size, which would alter their length.
            auto n = Apply(toModel_, vertex.normal);
            out->mVertices[i] = aiVector3D(p[0], p[1], p[2]);
            out->mNormals[i] = aiVector3D(n[0], n[1], n[2]);
            out->mTextureCoords[0][i] = aiVector3D(vertex.uv[0], vertex.uv[1], 0.0f);
        }
        out->mNumFaces = static_cast<unsigned>(part.faces.size());
        out->mFaces = new aiFace[part.faces.size()];
        for (size_t i = 0; i < part.faces.size(); ++i) {
            const Face& face = *part.faces[i];
            aiFace& target = out->mFaces[i];
            target.mNumIndices = 3;
            // The corners keep their order a, b, c; only their numbers change to the part's own
            // points. The aiFace frees this array with delete[].
            target.mIndices = new unsigned[3]{index[face.a], index[face.b], index[face.c]};
        }
        return out;
    }

    // The path a material names for the texture: the PNG written for it, or its own name when
    // the level lacks it.
    std::string TextureReference(const Mesh& mesh, const Material& material) {
        // The result is remembered by texture id, missing textures included, so each texture is
        // fetched and encoded once however many materials use it.
        const TextureId id = MaterialTextureId(mesh, material);
        if (auto known = references_.find(id); known != references_.end())
            return known->second;
        std::string reference = material.texture;
        std::optional<RgbaImage> image = textures_ ? textures_(id) : std::nullopt;
        std::vector<uint8_t> png = image ? EncodePng(*image) : std::vector<uint8_t>{};
        // Covers a source that is not set, a texture it does not return and an image that encodes
        // to nothing. The name is listed once, even if several ids share it.
        if (png.empty()) {
            if (std::find(missing_.begin(), missing_.end(), material.texture) == missing_.end())
                missing_.push_back(material.texture);
        } else if (format_ == ModelFormat::Glb) {
            // Assimp reads "*0" as the first embedded texture, "*1" as the second. The number has
            // to be taken before the push, while the list's length is still the new texture's
            // index.
            reference = "*" + std::to_string(embedded_.size());
            embedded_.push_back(EmbeddedPng(std::move(png)));
        } else {
            std::string stem = WithoutEnding(std::string(FileNameOf(material.texture)));
            // Two different textures that are both called "wall.tga" become "wall.png" and
            // "wall.1.png". The material gets the bare file name, relative to the model, while the
            // file itself is listed with the model's directory in front.
            reference = pngNames_.Take(stem) + ".png";
            pngs_.push_back({directory_ + reference, std::move(png)});
        }
        references_.emplace(id, reference);
        return reference;
    }

    static std::unique_ptr<aiTexture> EmbeddedPng(std::vector<uint8_t> png) {
        auto texture = std::make_unique<aiTexture>();
        // With a height of 0, assimp takes the width as the number of bytes of compressed data,
        // not as pixels.
        texture->mWidth = static_cast<unsigned>(png.size());
        texture->mHeight = 0; // the bytes of an image file
        std::snprintf(texture->achFormatHint, sizeof texture->achFormatHint, "png");
        // The texture frees its data as texels.
        texture->pcData = new aiTexel[(png.size() + sizeof(aiTexel) - 1) / sizeof(aiTexel)];
        std::memcpy(texture->pcData, png.data(), png.size());
        return texture;
    }

    // Returns the index of a material with the same texture reference, bump map and mesh colour,
    // making one if there is none. Meshes that differ only in colour therefore get separate
    // materials, such as "wood" and "wood.1".
    unsigned MaterialFor(const Mesh& mesh, uint32_t materialIndex) {
        Material material;
        // An index beyond the mesh's materials keeps the default Material instead of reading past
        // the list.
        if (materialIndex < mesh.materials.size())
            material = mesh.materials[materialIndex];
        std::string texture =
            material.texture.empty() ? std::string() : TextureReference(mesh, material);
        auto key = std::make_tuple(texture, material.bumpmap, mesh.colour);
        if (auto known = materialIndices_.find(key); known != materialIndices_.end())
            return known->second;

        auto out = std::make_unique<aiMaterial>();
        std::string wanted = material.texture.empty()
                                 ? mesh.name
                                 : WithoutEnding(std::string(FileNameOf(material.texture)));
        // The name is taken only after the lookup has failed, so a shared material does not use up
        // a number.
        aiString name(materialNames_.Take(wanted));
        out->AddProperty(&name, AI_MATKEY_NAME);
        // The colour is scaled from 0..255 to 0..1 and stored twice: the diffuse colour serves
        // OBJ, the base colour is glTF's own property.
        aiColor3D colour(mesh.colour[0] / 255.0f, mesh.colour[1] / 255.0f, mesh.colour[2] / 255.0f);
        out->AddProperty(&colour, 1, AI_MATKEY_COLOR_DIFFUSE);
        aiColor4D base(colour.r, colour.g, colour.b, 1.0f);
        out->AddProperty(&base, 1, AI_MATKEY_BASE_COLOR);
        if (!texture.empty()) {
            aiString path(texture);
            out->AddProperty(&path, AI_MATKEY_TEXTURE_DIFFUSE(0));
        }
        if (!material.bumpmap.empty()) {
            // glTF keeps normal maps only; OBJ keeps bump maps as height maps.
            aiString path(material.bumpmap);
            if (format_ == ModelFormat::Obj)
                out->AddProperty(&path, AI_MATKEY_TEXTURE_HEIGHT(0));
            else
                out->AddProperty(&path, AI_MATKEY_TEXTURE_NORMALS(0));
        }
        auto index = static_cast<unsigned>(materials_.size());
        materials_.push_back(std::move(out));
        materialIndices_.emplace(std::move(key), index);
        return index;
    }

    // The instance's transform in the model's axes: T' = N T N^-1 for the axis map N. The mesh's
    // points carry the size of its first instance; the node carries the rest.
    std::unique_ptr<aiNode> BuildNode(const Instance& instance) {
        auto node = std::make_unique<aiNode>(instance.name);
        auto size = meshSizes_.find(instance.mesh);
        // If the first instance has scale 2 and the second 3, the points are written at 2 and the
        // nodes get 1 and 1.5. A mesh that was not added counts as size 1.
        const float scale = instance.scale / (size != meshSizes_.end() ? size->second : 1.0f);
        std::array<float, 4> q = QuatFromEuler(instance.rotation);
        // QuatFromEuler puts w last while aiQuaternion takes it first, hence q[3] in front.
        aiMatrix4x4 level(
            aiVector3D(scale, scale, scale), aiQuaternion(q[3], q[0], q[1], q[2]),
            aiVector3D(instance.position[0], instance.position[1], instance.position[2]));
        aiMatrix4x4 map = AsMatrix4(toModel_);
        aiMatrix4x4 inverse = map;
        inverse.Inverse();
        // Read from the right: the points, already in the model's axes, go back to the level's
        // axes, are scaled, turned and placed there, and are then mapped to the model's axes
        // again. Leaving out the inverse would apply the axis change twice.
        node->mTransformation = map * level * inverse;

        auto found = meshParts_.find(instance.mesh);
        // An instance without a mesh, or whose mesh has no usable faces, still becomes a node with
        // its name and transform.
        if (found == meshParts_.end() || found->second.empty())
            return node;
        const std::vector<unsigned>& parts = found->second;
        node->mNumMeshes = 1;
        node->mMeshes = new unsigned[1]{parts[0]};
        // Each node holds one mesh. The first part sits on the instance's node and the others on
        // children named "crate.1", "crate.2" and so on, whose identity transforms make them
        // follow the parent.
        if (parts.size() > 1) {
            node->mNumChildren = static_cast<unsigned>(parts.size() - 1);
            node->mChildren = new aiNode*[parts.size() - 1];
            for (size_t i = 1; i < parts.size(); ++i) {
                auto* child = new aiNode(instance.name + "." + std::to_string(i));
                child->mParent = node.get();
                child->mNumMeshes = 1;
                child->mMeshes = new unsigned[1]{parts[i]};
                node->mChildren[i - 1] = child;
            }
        }
        return node;
    }

    const ModelFormat format_;
    const std::string directory_;
    const LevelTextureSource& textures_;
    const Matrix3 toModel_;
    std::vector<std::unique_ptr<aiMesh>> meshes_;
    std::vector<std::unique_ptr<aiMaterial>> materials_;
    std::vector<std::unique_ptr<aiTexture>> embedded_;
    std::vector<std::unique_ptr<aiNode>> nodes_;
    // Indices into meshes_, in part order; the first belongs to the instance's own node, the
    // others to its children.
    std::unordered_map<const Mesh*, std::vector<unsigned>> meshParts_;
    // The size already multiplied into each mesh's points, never 0, which BuildNode divides out of
    // the instance's scale.
    std::unordered_map<const Mesh*, float> meshSizes_;
    std::map<std::tuple<std::string, std::string, std::array<uint8_t, 3>>, unsigned>
        materialIndices_;
    // What materials name for each texture id: "*" and a number, a PNG file name, or the level's
    // own name for a missing texture.
    std::unordered_map<TextureId, std::string> references_;
    UniqueNames materialNames_;
    UniqueNames pngNames_;
    std::vector<ModelFile> pngs_;
    std::vector<std::string> missing_;
};

// The model file first, then the others in the order written.
void PutModelFirst(std::vector<ModelFile>& files, const std::string& path) {
    auto model = std::find_if(files.begin(), files.end(),
                              [&](const ModelFile& file) { return file.path == path; });
    // Rotating moves the model to the front and keeps the others in order: "a.bin", "a.gltf"
    // becomes "a.gltf", "a.bin".
    if (model != files.end())
        std::rotate(files.begin(), model, model + 1);
}

} // namespace

// Chooses by the ending alone, in upper or lower case. A path with any other ending, or none,
// counts as a geometry file.
ModelFormat ModelFormatOf(const std::string& path) {
    if (EndsWithIgnoringCase(path, ".glb"))
        return ModelFormat::Glb;
    if (EndsWithIgnoringCase(path, ".gltf"))
        return ModelFormat::Gltf;
    if (EndsWithIgnoringCase(path, ".obj"))
        return ModelFormat::Obj;
    return ModelFormat::Grf;
}

const char* ModelFormatName(ModelFormat format) {
    switch (format) {
    case ModelFormat::Glb:
        return "glb";
    case ModelFormat::Gltf:
        return "gltf";
    case ModelFormat::Obj:
        return "obj";
    case ModelFormat::Grf:
        break;
    }
    return "grf";
}

// Gives no files for the Grf format or when the export fails, though missingTextures is filled in
// before the export and so is reported even then. The meshes and instances are only read.
ModelFiles BuildModelFiles(const std::vector<Mesh*>& meshes,
                           const std::vector<Instance*>& instances, ModelFormat format,
                           const std::string& path, const LevelTextureSource& textures) {
    ModelFiles result;
    const char* exporterId = ExporterId(format);
    if (exporterId == nullptr)
        return result;
    SceneBuilder builder(format, path, textures);
    builder.AddMeshes(meshes, instances);
    builder.AddInstances(instances);
    // Has to follow AddMeshes, which fills this list and the PNGs.
    result.missingTextures = std::move(builder.MissingTextures());
    std::vector<ModelFile> pngs = std::move(builder.Pngs());
    std::unique_ptr<aiScene> scene = builder.Finish();

    std::vector<ModelFile> written;
    {
        // The exporter lives in its own block, so that it and the file system that refers to
        // `written` are gone before the list is reordered and moved.
        Assimp::Exporter exporter;
        exporter.SetIOHandler(new MemoryFileSystem(written)); // the exporter deletes it
        if (exporter.Export(scene.get(), exporterId, path) != aiReturn_SUCCESS)
            return result;
    }
    PutModelFirst(written, path);
    // Success from the exporter is not enough: the list must also hold a file under exactly the
    // path asked for, since callers find the model at the front.
    if (written.empty() || written.front().path != path)
        return result;
    result.files = std::move(written);
    // The PNGs go after the exporter's files. For Glb there are none, as its textures are
    // embedded.
    for (ModelFile& png : pngs)
        result.files.push_back(std::move(png));
    return result;
}

} // namespace ardunel
