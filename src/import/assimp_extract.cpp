#include "import/assimp_extract.h"

#include "formats/bitmaps/image_decode.h"
#include "formats/textures/level_texture_image.h"
#include "import/assimp_properties.h"
#include "import/three_ds_extract.h"
#include "import/three_ds_wire.h"
#include "platform/path_parts.h"
#include "verify/level_checks.h"

#include <algorithm>
#include <assimp/material.h>
#include <assimp/metadata.h>
#include <assimp/scene.h>
#include <assimp/texture.h>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ardunel {

namespace {

constexpr uint8_t kDefaultColour = 100;
// assimp's readers give a mesh without a material this one; a 3DS mesh without one has none.
constexpr const char* kAssimpDefaultMaterial = "DefaultMaterial";
// Far more nodes than any model holds; a tree that goes on past this is not walked further.
constexpr size_t kMaxNodes = size_t{1} << 22;
// Hex digits of the image's hash in its texture name: 48 bits, so that two different images of
// the models one level takes never share a name.
constexpr size_t kEmbeddedNameDigits = 12;

std::string Text(const aiString& text) {
    return std::string(text.data, strnlen(text.data, std::min<size_t>(text.length, MAXLEN - 1)));
}

// Names cut to the wire's length and made unique within one file.
class UniqueNames {
public:
    std::string Take(const std::string& wanted) {
        std::string name = wanted.substr(0, kThreeDsMaxNameBytes);
        if (taken_.insert(name).second)
            return name;
        for (size_t number = 1;; ++number) {
            std::string suffix = "." + std::to_string(number);
            std::string candidate = name.substr(0, kThreeDsMaxNameBytes - suffix.size()) + suffix;
            if (taken_.insert(candidate).second)
                return candidate;
        }
    }

private:
    std::unordered_set<std::string> taken_;
};

// Whether a name says nothing of its object: the numbers assimp's exporters give meshes, the
// names its readers make up ("defaultobject" for an OBJ without objects, "node" for a glTF node
// without a name), "Mesh" and its number, or nothing. Two models named so would take each other's
// meshes in a level.
bool SaysNothing(std::string_view name) {
    while (!name.empty() &&
           (std::isdigit(static_cast<unsigned char>(name.back())) != 0 || name.back() == '.' ||
            name.back() == '_' || name.back() == '-' || name.back() == ' '))
        name.remove_suffix(1);
    std::string lower(name);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.empty() || lower == "mesh" || lower == "defaultobject" || lower == "object" ||
           lower == "node";
}

// A name that says nothing takes the model file's stem before it ("rifle_0"), cut so that the
// whole fits the wire.
std::string WithModelStem(const std::string& name, std::string_view modelStem) {
    if (!SaysNothing(name) || modelStem.empty())
        return name;
    const size_t kept =
        name.size() < kThreeDsMaxNameBytes / 2 ? name.size() : kThreeDsMaxNameBytes / 2;
    const std::string tail = name.substr(0, kept);
    return std::string(modelStem.substr(0, kThreeDsMaxNameBytes - 1 - tail.size())) +
           (tail.empty() ? "" : "_" + tail);
}

std::array<float, 3> Apply(const Matrix3& map, float x, float y, float z) {
    std::array<float, 3> out{};
    for (int row = 0; row < 3; ++row)
        out[row] = map[row][0] * x + map[row][1] * y + map[row][2] * z;
    return out;
}

float Determinant(const Matrix3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// A unit vector in the direction given, or nothing when it has none.
std::optional<std::array<float, 3>> Unit(std::array<float, 3> v) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.0f) || !std::isfinite(length))
        return std::nullopt;
    for (float& value : v)
        value /= length;
    return v;
}

struct Placement {
    unsigned mesh = 0;
    std::string nodeName;
    aiMatrix4x4 global;
    const aiMetadata* properties = nullptr;
};

// Every mesh placement of the node tree, depth first, each node's meshes in order.
std::vector<Placement> Placements(const aiScene& scene) {
    std::vector<Placement> placements;
    if (scene.mRootNode == nullptr)
        return placements;
    std::vector<std::pair<const aiNode*, aiMatrix4x4>> stack = {
        {scene.mRootNode, scene.mRootNode->mTransformation}};
    for (size_t visited = 0; !stack.empty() && visited < kMaxNodes; ++visited) {
        auto [node, global] = stack.back();
        stack.pop_back();
        if (node->mMeshes != nullptr)
            for (unsigned i = 0; i < node->mNumMeshes; ++i)
                if (node->mMeshes[i] < scene.mNumMeshes)
                    placements.push_back(
                        {node->mMeshes[i], Text(node->mName), global, node->mMetaData});
        if (node->mChildren == nullptr)
            continue;
        for (unsigned i = node->mNumChildren; i-- > 0;) {
            const aiNode* child = node->mChildren[i];
            if (child != nullptr)
                stack.emplace_back(child, global * child->mTransformation);
        }
    }
    return placements;
}

size_t TriangleCount(const aiMesh& mesh) {
    if (mesh.mFaces == nullptr)
        return 0;
    return static_cast<size_t>(
        std::count_if(mesh.mFaces, mesh.mFaces + mesh.mNumFaces, [](const aiFace& face) {
            return face.mNumIndices == 3 && face.mIndices != nullptr;
        }));
}

// Whether the mesh goes to the level: one without a triangle shows nothing (and its material
// would name no face), one with more points or triangles than a record holds is left out.
bool FitsTheWire(const aiMesh* mesh) {
    if (mesh == nullptr || mesh->mNumVertices > kThreeDsMaxListSize ||
        (mesh->mVertices == nullptr && mesh->mNumVertices != 0))
        return false;
    const size_t triangles = TriangleCount(*mesh);
    return triangles >= 1 && triangles <= kThreeDsMaxListSize;
}

uint8_t Channel(float value) {
    if (!std::isfinite(value))
        return kDefaultColour;
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// The ending of the texture name of an image stored inside the file: the kind the file says,
// when it is one an image file has; else "png", which pixels stored as texels become.
std::string FormatHint(const aiTexture& texture) {
    if (texture.mHeight != 0)
        return "png";
    std::string hint(texture.achFormatHint, strnlen(texture.achFormatHint, HINTMAXTEXTURELEN));
    for (char& c : hint)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* known : {"png", "jpg", "jpeg", "tga", "bmp"})
        if (hint == known)
            return hint;
    return "png";
}

// The bytes of the image file the texture holds, or those of a PNG of its texels; empty when it
// holds neither.
std::vector<uint8_t> ImageFileBytes(const aiTexture& texture) {
    if (texture.pcData == nullptr || texture.mWidth == 0)
        return {};
    if (texture.mHeight == 0) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(texture.pcData);
        return std::vector<uint8_t>(bytes, bytes + texture.mWidth);
    }
    if (texture.mWidth > kMaxDecodedSide || texture.mHeight > kMaxDecodedSide)
        return {};
    RgbaImage image;
    image.width = static_cast<int>(texture.mWidth);
    image.height = static_cast<int>(texture.mHeight);
    image.rgba.reserve(size_t{texture.mWidth} * texture.mHeight * 4);
    for (size_t i = 0; i < size_t{texture.mWidth} * texture.mHeight; ++i) {
        const aiTexel& texel = texture.pcData[i];
        image.rgba.insert(image.rgba.end(), {texel.r, texel.g, texel.b, texel.a});
    }
    return EncodePng(image);
}

constexpr Matrix3 kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// How far a transform's scales may differ by axis, or its rebuilt form from it, relative to its
// largest scale, and still be one an instance holds: float rounding, not a modeller's intent.
constexpr float kHeldTolerance = 1e-4f;

Matrix3 Multiply(const Matrix3& left, const Matrix3& right) {
    Matrix3 out{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (int k = 0; k < 3; ++k)
                out[row][column] += left[row][k] * right[k][column];
    return out;
}

// The map normals take under a map of points: the inverse transpose, up to a positive factor,
// which the normalisation after it takes away.
Matrix3 NormalMap(const Matrix3& m) {
    Matrix3 cofactor{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const int r1 = (row + 1) % 3, r2 = (row + 2) % 3;
            const int c1 = (column + 1) % 3, c2 = (column + 2) % 3;
            cofactor[row][column] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
        }
    if (Determinant(m) < 0.0f)
        for (auto& row : cofactor)
            for (float& value : row)
                value = -value;
    return cofactor;
}

bool Finite(const aiQuaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// A placement as the level takes it. An instance holds a position, a rotation and one scale;
// whatever else the transform does (scales that differ by axis, a shear, a mirror) is baked into
// the points of a copy of the mesh, and the instance keeps the rest.
struct LevelTransform {
    aiVector3D position;
    aiQuaternion rotation;
    float scale = 1.0f;
    bool bakes = false;
    Matrix3 baked = kIdentity; // what the points take on first, when `bakes`
};

// Whether position, rotation and the scale of x rebuild the whole transform.
bool InstanceHolds(const aiMatrix4x4& level, const aiVector3D& scaling,
                   const aiQuaternion& rotation, const aiVector3D& position) {
    const float largest = std::max({scaling.x, scaling.y, scaling.z});
    const float smallest = std::min({scaling.x, scaling.y, scaling.z});
    if (!(smallest > 0.0f) || !std::isfinite(largest) ||
        largest - smallest > kHeldTolerance * largest)
        return false;
    const aiMatrix4x4 rebuilt(aiVector3D(scaling.x, scaling.x, scaling.x), rotation, position);
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 3; ++column)
            if (!(std::fabs(rebuilt[row][column] - level[row][column]) <= kHeldTolerance * largest))
                return false;
    return true;
}

// A node's global transform in the level's axes, T' = M T M^-1 for the axis map M, as the level
// takes it.
LevelTransform ToLevelTransform(const aiMatrix4x4& global, const Matrix3& toLevel) {
    aiMatrix4x4 map;
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 3; ++column)
            map[row][column] = toLevel[row][column];
    aiMatrix4x4 inverse = map;
    inverse.Inverse();
    const aiMatrix4x4 level = map * global * inverse;
    aiVector3D scaling;
    LevelTransform out;
    level.Decompose(scaling, out.rotation, out.position);
    if (InstanceHolds(level, scaling, out.rotation, out.position)) {
        out.scale = scaling.x;
        return out;
    }
    // The instance keeps the turn; the points take on what is left of the transform, R^T L. A
    // shear leaves a turn that is no rotation until it is made one.
    out.rotation.Normalize();
    if (!Finite(out.rotation))
        out.rotation = aiQuaternion();
    aiMatrix3x3 turn = out.rotation.GetMatrix();
    turn.Transpose();
    const aiMatrix3x3 rest = turn * aiMatrix3x3(level);
    for (unsigned row = 0; row < 3; ++row)
        for (unsigned column = 0; column < 3; ++column)
            out.baked[row][column] = rest[row][column];
    out.bakes = true;
    return out;
}

bool SameMap(const Matrix3& a, const Matrix3& b) {
    float largest = 0.0f;
    float difference = 0.0f;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            largest = std::max(largest, std::fabs(a[row][column]));
            difference = std::max(difference, std::fabs(a[row][column] - b[row][column]));
        }
    return difference <= kHeldTolerance * largest;
}

// One form of a mesh in the level: as the file holds it, or with a placement's transform baked
// in; each placement uses one, and placements baking the same map share it.
struct MeshVariant {
    bool bakes = false;
    Matrix3 baked = kIdentity;
    std::string name;
    std::vector<std::string> pieceNames; // the name alone when the mesh is whole
};

class SceneConverter {
public:
    SceneConverter(const aiScene& scene, const Matrix3& toLevel, const AssimpPieces& pieces,
                   std::string_view modelStem)
        : scene_(scene), toLevel_(toLevel), pieces_(pieces), modelStem_(modelStem) {}

    void Run() {
        std::vector<Placement> placements = Placements(scene_);
        const std::vector<const Placement*> firstPlacements = FirstPlacements(placements);
        std::vector<std::string> meshNames = NameMeshes(firstPlacements, placements.size() == 1);
        std::vector<LevelTransform> transforms;
        transforms.reserve(placements.size());
        for (const Placement& placement : placements)
            transforms.push_back(ToLevelTransform(placement.global, toLevel_));
        std::vector<std::vector<MeshVariant>> variants(scene_.mNumMeshes);
        std::vector<size_t> variantOf = ChooseVariants(placements, transforms, meshNames, variants);
        for (unsigned i = 0; i < scene_.mNumMeshes; ++i) {
            for (MeshVariant& variant : variants[i]) {
                for (ThreeDsMesh& piece : ConvertMesh(*scene_.mMeshes[i], variant)) {
                    variant.pieceNames.push_back(piece.name);
                    pieces_.onMesh(std::move(piece));
                }
                SendProperties(firstPlacements[i], variant.pieceNames);
            }
        }
        UniqueNames instanceNames;
        for (size_t k = 0; k < placements.size(); ++k) {
            const Placement& placement = placements[k];
            const std::string& meshName = meshNames[placement.mesh];
            if (meshName.empty())
                continue;
            // A node whose name says nothing is named like the mesh it places.
            std::string wanted = SaysNothing(placement.nodeName) ? meshName : placement.nodeName;
            const std::vector<std::string>& names =
                variants[placement.mesh][variantOf[k]].pieceNames;
            for (size_t piece = 0; piece < names.size(); ++piece) {
                const std::string instance =
                    names.size() == 1 ? wanted : PieceName(wanted, piece, names.size());
                pieces_.onNode(
                    ConvertNode(transforms[k], names[piece], TakeName(instanceNames, instance)));
            }
        }
    }

private:
    // The name of each mesh, empty for one that is left out: its own name, else that of the
    // first node placing it, else "Mesh" and its number. A model that is one object (one mesh
    // placed once) takes the node's name, the object's name in the modeller, for its mesh too,
    // so that its instance is the mesh's base instance, as the level's own objects have. A name
    // that says nothing takes the model file's stem before it.
    std::vector<std::string> NameMeshes(const std::vector<const Placement*>& firstPlacement,
                                        bool oneObject) {
        std::vector<std::string> names(scene_.mNumMeshes);
        UniqueNames& unique = meshNames_;
        for (unsigned i = 0; i < scene_.mNumMeshes; ++i) {
            const aiMesh* mesh = scene_.mMeshes != nullptr ? scene_.mMeshes[i] : nullptr;
            if (!FitsTheWire(mesh))
                continue;
            std::string name = Text(mesh->mName);
            const Placement* first = firstPlacement[i];
            if (first != nullptr && !first->nodeName.empty() &&
                (name.empty() ||
                 (!SaysNothing(first->nodeName) && (oneObject || SaysNothing(name)))))
                name = first->nodeName;
            if (name.empty())
                name = "Mesh" + std::to_string(i + 1);
            names[i] = TakeName(unique, WithModelStem(name, modelStem_));
        }
        return names;
    }

    // The forms each mesh takes in the level, and the one each placement uses. The mesh as the
    // file holds it keeps the mesh's name when a placement uses it or none does; otherwise the
    // first baked form takes that name, so that a model of one object still places its mesh's
    // base instance. Further baked forms are named after the node first using them.
    std::vector<size_t> ChooseVariants(const std::vector<Placement>& placements,
                                       const std::vector<LevelTransform>& transforms,
                                       const std::vector<std::string>& meshNames,
                                       std::vector<std::vector<MeshVariant>>& variants) {
        std::vector<size_t> variantOf(placements.size(), 0);
        for (size_t k = 0; k < placements.size(); ++k) {
            const unsigned mesh = placements[k].mesh;
            if (meshNames[mesh].empty())
                continue;
            std::vector<MeshVariant>& forms = variants[mesh];
            const LevelTransform& transform = transforms[k];
            auto same = std::find_if(forms.begin(), forms.end(), [&](const MeshVariant& form) {
                return form.bakes == transform.bakes &&
                       (!form.bakes || SameMap(form.baked, transform.baked));
            });
            if (same == forms.end()) {
                const std::string& node = placements[k].nodeName;
                std::string name = forms.empty() ? meshNames[mesh]
                                   : SaysNothing(node)
                                       ? TakeName(meshNames_, meshNames[mesh])
                                       : TakeName(meshNames_, WithModelStem(node, modelStem_));
                forms.push_back({transform.bakes, transform.baked, std::move(name), {}});
                same = forms.end() - 1;
            }
            variantOf[k] = static_cast<size_t>(same - forms.begin());
        }
        for (unsigned i = 0; i < scene_.mNumMeshes; ++i) {
            if (meshNames[i].empty())
                continue;
            // A mesh no node places still comes in, as the file holds it.
            if (variants[i].empty())
                variants[i].push_back({false, kIdentity, meshNames[i], {}});
        }
        return variantOf;
    }

    // The first placement of each mesh; null for a mesh no node places.
    std::vector<const Placement*> FirstPlacements(const std::vector<Placement>& placements) const {
        std::vector<const Placement*> first(scene_.mNumMeshes, nullptr);
        for (const Placement& placement : placements)
            if (first[placement.mesh] == nullptr)
                first[placement.mesh] = &placement;
        return first;
    }

    // The placing node's properties as the values of each piece of its mesh.
    void SendProperties(const Placement* placement, const std::vector<std::string>& pieceNames) {
        if (placement == nullptr || placement->properties == nullptr || !pieces_.onProperties)
            return;
        for (const std::string& piece : pieceNames) {
            ThreeDsProperties properties = PropertiesOf(*placement->properties, piece);
            if (!properties.values.empty() || properties.leftOut != 0)
                pieces_.onProperties(std::move(properties));
        }
    }

    // The name `wanted` gets among `names`; one cut to fit is told, so that the user learns the
    // name the level holds.
    std::string TakeName(UniqueNames& names, const std::string& wanted) {
        std::string name = names.Take(wanted);
        if (wanted.size() > kThreeDsMaxNameBytes && pieces_.onCutName)
            pieces_.onCutName({name, wanted});
        return name;
    }

    // A mesh cut into pieces names them "<name>.1", "<name>.2" ..., within the wire's length.
    static std::string PieceName(const std::string& name, size_t piece, size_t pieces) {
        if (pieces == 1)
            return name;
        const std::string suffix = "." + std::to_string(piece + 1);
        return name.substr(0, kThreeDsMaxNameBytes - suffix.size()) + suffix;
    }

    // The mesh, in pieces the game handles well (at most kMaxMeshElements points and faces
    // each), each normalised on its own.
    std::vector<ThreeDsMesh> ConvertMesh(const aiMesh& mesh, const MeshVariant& variant) {
        const std::string& name = variant.name;
        const Matrix3 points = variant.bakes ? Multiply(variant.baked, toLevel_) : toLevel_;
        // The axis map turns normals as it turns points; a baked scale needs the inverse
        // transpose.
        const Matrix3 normals = variant.bakes ? NormalMap(points) : toLevel_;
        ThreeDsMesh out;
        out.name = name;
        out.vertices.resize(mesh.mNumVertices);
        const aiVector3D* uvs = mesh.mTextureCoords[0];
        for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
            ThreeDsVertex& vertex = out.vertices[i];
            const aiVector3D& p = mesh.mVertices[i];
            vertex.position = Apply(points, p.x, p.y, p.z);
            if (uvs != nullptr)
                vertex.uv = {uvs[i].x, uvs[i].y};
            if (mesh.mNormals != nullptr) {
                const aiVector3D& n = mesh.mNormals[i];
                if (auto normal = Unit(Apply(normals, n.x, n.y, n.z)))
                    vertex.normal = *normal;
            }
        }
        ConvertFaces(mesh, out, Determinant(points) < 0.0f);
        if (mesh.mNormals == nullptr)
            LastFaceNormals(out);
        ConvertMaterial(mesh.mMaterialIndex, out);
        std::vector<ThreeDsMesh> pieces = CutIntoPieces(std::move(out), kMaxMeshElements);
        for (size_t i = 0; i < pieces.size(); ++i) {
            pieces[i].name = PieceName(name, i, pieces.size());
            NormaliseMeshPositions(pieces[i]);
        }
        return pieces;
    }

    static void ConvertFaces(const aiMesh& mesh, ThreeDsMesh& out, bool mirrors) {
        if (mesh.mFaces == nullptr)
            return;
        // Indices past what a face record holds name no point of the mesh either; the parent
        // leaves such faces out and counts them.
        auto index = [](unsigned value) {
            return static_cast<uint16_t>(std::min<unsigned>(value, kThreeDsMaxListSize));
        };
        for (unsigned i = 0; i < mesh.mNumFaces; ++i) {
            const aiFace& face = mesh.mFaces[i];
            if (face.mNumIndices != 3 || face.mIndices == nullptr)
                continue;
            uint16_t a = index(face.mIndices[0]);
            uint16_t b = index(face.mIndices[1]);
            uint16_t c = index(face.mIndices[2]);
            // A mirroring map turns faces inside out unless their corners swap.
            if (mirrors)
                std::swap(b, c);
            out.faces.push_back({a, b, c, 0});
        }
    }

    // Each point gets the normal of the last face naming it.
    static void LastFaceNormals(ThreeDsMesh& mesh) {
        const size_t points = mesh.vertices.size();
        for (const ThreeDsFace& face : mesh.faces) {
            if (face.a >= points || face.b >= points || face.c >= points)
                continue;
            const auto& a = mesh.vertices[face.a].position;
            const auto& b = mesh.vertices[face.b].position;
            const auto& c = mesh.vertices[face.c].position;
            std::array<float, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            std::array<float, 3> v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            auto normal = Unit(
                {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]});
            if (!normal)
                continue;
            for (uint16_t point : {face.a, face.b, face.c})
                mesh.vertices[point].normal = *normal;
        }
    }

    // The name of a map of the material, or empty; a map stored inside the file gives empty and
    // marks the material, unless `takeImage` and the image can be sent: then its texture name.
    std::string MapName(const aiMaterial& material, std::initializer_list<aiTextureType> types,
                        bool takeImage, bool& embedded) {
        for (aiTextureType type : types) {
            aiString path;
            if (material.GetTextureCount(type) == 0 ||
                material.GetTexture(type, 0, &path) != AI_SUCCESS)
                continue;
            std::string text = Text(path);
            if (text.empty())
                continue;
            if (std::optional<unsigned> index = EmbeddedIndex(text)) {
                std::string name = takeImage ? SendImage(*index) : std::string();
                embedded = embedded || name.empty();
                return name;
            }
            // A reference to an image the file should hold but does not is no file name either.
            if (text[0] == '*') {
                embedded = true;
                return {};
            }
            return TextureNameFor(text);
        }
        return {};
    }

    // The texture name of a map the file names by its path: its file name, made unique when two
    // different paths end in one; the path goes to the parent where it says more than the name.
    std::string TextureNameFor(const std::string& reference) {
        if (auto known = nameOfReference_.find(reference); known != nameOfReference_.end())
            return known->second;
        const std::string fileName(FileNameOf(reference));
        std::string name = fileName;
        const size_t dot = fileName.rfind('.');
        const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
        const std::string ending = dot == std::string::npos ? "" : fileName.substr(dot);
        for (unsigned number = 2; namesTaken_.contains(name); ++number)
            name = stem + "-" + std::to_string(number) + ending;
        namesTaken_.insert(name);
        nameOfReference_.emplace(reference, name);
        if (reference != name && pieces_.onTextureReference)
            pieces_.onTextureReference({name, reference});
        return name;
    }

    // The index of the image stored inside the file that a map names: "*" and its index, or
    // the file name the image was stored under.
    std::optional<unsigned> EmbeddedIndex(const std::string& reference) const {
        if (scene_.mTextures == nullptr)
            return std::nullopt;
        if (reference[0] == '*') {
            unsigned index = 0;
            const char* end = reference.data() + reference.size();
            auto [stop, error] = std::from_chars(reference.data() + 1, end, index);
            if (error != std::errc() || stop != end || index >= scene_.mNumTextures ||
                scene_.mTextures[index] == nullptr)
                return std::nullopt;
            return index;
        }
        const std::string_view wanted = FileNameOf(reference);
        for (unsigned i = 0; i < scene_.mNumTextures; ++i) {
            const aiTexture* texture = scene_.mTextures[i];
            if (texture != nullptr && texture->mFilename.length != 0 &&
                FileNameOf(Text(texture->mFilename)) == wanted)
                return i;
        }
        return std::nullopt;
    }

    // Sends the image once and returns its texture name; empty when it cannot be sent.
    std::string SendImage(unsigned index) {
        if (auto known = imageNames_.find(index); known != imageNames_.end())
            return known->second;
        const aiTexture& texture = *scene_.mTextures[index];
        ThreeDsEmbeddedImage image;
        image.bytes = ImageFileBytes(texture);
        if (!image.bytes.empty() && image.bytes.size() <= kThreeDsMaxEmbeddedImageBytes)
            image.name = EmbeddedImageName(modelStem_, image.bytes, FormatHint(texture));
        std::string name = image.name;
        imageNames_.emplace(index, name);
        if (!name.empty() && pieces_.onEmbeddedImage)
            pieces_.onEmbeddedImage(std::move(image));
        return name;
    }

    void ConvertMaterial(unsigned index, ThreeDsMesh& out) {
        if (index >= scene_.mNumMaterials || scene_.mMaterials == nullptr ||
            scene_.mMaterials[index] == nullptr)
            return;
        const aiMaterial& material = *scene_.mMaterials[index];
        aiColor3D colour;
        if (material.Get(AI_MATKEY_COLOR_DIFFUSE, colour) == AI_SUCCESS ||
            material.Get(AI_MATKEY_BASE_COLOR, colour) == AI_SUCCESS)
            out.colour = {Channel(colour.r), Channel(colour.g), Channel(colour.b)};
        bool embedded = false;
        ThreeDsMaterial names;
        names.texture =
            MapName(material, {aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR}, true, embedded);
        names.opacity = MapName(material, {aiTextureType_OPACITY}, false, embedded);
        names.bumpmap =
            MapName(material, {aiTextureType_HEIGHT, aiTextureType_NORMALS}, false, embedded);
        std::string materialName = Text(material.GetName());
        if (embedded && embeddedReported_.insert(index).second)
            pieces_.onEmbeddedTexture(materialName);
        bool isDefault = materialName == kAssimpDefaultMaterial && names == ThreeDsMaterial{};
        if (!isDefault)
            out.materials.push_back(std::move(names));
    }

    static ThreeDsNode ConvertNode(const LevelTransform& transform, const std::string& meshName,
                                   const std::string& instanceName) {
        ThreeDsNode node;
        node.name = meshName;
        node.instanceName = instanceName;
        const aiVector3D& position = transform.position;
        const aiQuaternion& rotation = transform.rotation;
        node.position = {position.x, position.y, position.z};
        node.rotation = {rotation.x, rotation.y, rotation.z, rotation.w};
        node.scale = {transform.scale, transform.scale, transform.scale};
        return node;
    }

    const aiScene& scene_;
    const Matrix3& toLevel_;
    const AssimpPieces& pieces_;
    // The names of the meshes sent, so that each is one of a kind.
    UniqueNames meshNames_;
    std::string_view modelStem_;
    std::unordered_set<unsigned> embeddedReported_;
    std::unordered_map<unsigned, std::string> imageNames_;
    std::unordered_map<std::string, std::string> nameOfReference_;
    std::unordered_set<std::string> namesTaken_;
};

std::optional<double> Number(const aiMetadata& metadata, const std::string& key) {
    int32_t whole = 0;
    float single = 0;
    double twice = 0;
    if (metadata.Get(key, whole))
        return whole;
    if (metadata.Get(key, single))
        return single;
    if (metadata.Get(key, twice))
        return twice;
    return std::nullopt;
}

// An axis or a sign; anything far from one is kept out of the integer, where it could not fit.
void ReadSmallWhole(const aiMetadata& metadata, const std::string& key, int& out) {
    if (std::optional<double> value = Number(metadata, key); value && std::fabs(*value) <= 8.0)
        out = static_cast<int>(*value);
}

} // namespace

DeclaredAxes AxesFromMetadata(const aiScene& scene) {
    DeclaredAxes axes;
    if (scene.mMetaData == nullptr)
        return axes;
    const aiMetadata& metadata = *scene.mMetaData;
    ReadSmallWhole(metadata, "UpAxis", axes.up);
    ReadSmallWhole(metadata, "UpAxisSign", axes.upSign);
    ReadSmallWhole(metadata, "FrontAxis", axes.front);
    ReadSmallWhole(metadata, "FrontAxisSign", axes.frontSign);
    ReadSmallWhole(metadata, "CoordAxis", axes.coord);
    ReadSmallWhole(metadata, "CoordAxisSign", axes.coordSign);
    if (std::optional<double> unit = Number(metadata, "UnitScaleFactor"))
        axes.unitCentimetres = *unit;
    return axes;
}

void ExtractAssimpModel(const aiScene& scene, const Matrix3& toLevel, const AssimpPieces& pieces,
                        std::string_view modelStem) {
    SceneConverter(scene, toLevel, pieces, modelStem).Run();
}

std::string EmbeddedImageName(std::string_view modelStem, std::span<const uint8_t> bytes,
                              std::string_view formatHint) {
    // FNV-1a over the image file's bytes: stable from run to run and machine to machine, as a
    // texture name must be.
    uint64_t hash = 0xcbf29ce484222325u;
    for (uint8_t byte : bytes)
        hash = (hash ^ byte) * 0x100000001b3u;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    std::string suffix =
        "-" + std::string(digits, kEmbeddedNameDigits) + "." + std::string(formatHint);
    std::string stem(modelStem.substr(0, kThreeDsMaxNameBytes - suffix.size()));
    if (stem.empty())
        stem = "model";
    return stem + suffix;
}

} // namespace ardunel
