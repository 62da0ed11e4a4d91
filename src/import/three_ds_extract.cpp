/*
 * Turns a model that lib3ds has loaded into the program's own meshes and nodes, and cuts meshes
 * that are too large into smaller ones. Meshes go first: worker threads and the calling thread
 * claim them from a shared counter, convert each one without holding a lock, and the calling
 * thread passes the results to the callback in file order. Nodes follow once the threads have been
 * joined. Each conversion fills points, texture coordinates, faces with their materials, and
 * normals, in that order. Normalising and cutting work on finished meshes alone and need nothing
 * from lib3ds.
 */
#include "import/three_ds_extract.h"

#include "import/three_ds_normals.h"
#include "import/three_ds_wire.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/vector.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace ardunel {

namespace {

constexpr size_t kNameField = 64;
constexpr const char* kDefaultMaterial = "Default";
constexpr const char* kDummyNode = "$$$DUMMY";

// lib3ds keeps names in 64-byte fields; a damaged file may leave one without its terminator.
std::string FieldText(const char* field) {
    return std::string(field, strnlen(field, kNameField));
}

// The caller picks N, and `values` must point to at least that many floats.
template <size_t N> std::array<float, N> Copy(const float* values) {
    std::array<float, N> out{};
    std::memcpy(out.data(), values, sizeof(float) * N);
    return out;
}

// The material list of one mesh and the lookups that fill it, face by face.
class MeshMaterials {
public:
    MeshMaterials(Lib3dsFile& file, std::vector<ThreeDsMaterial>& materials)
        : file_(file), materials_(materials) {}

    uint16_t IndexOf(const char* field) {
        // Faces come in runs of one material; the answer for a name never changes once given.
        if (lastField_ != nullptr && std::strncmp(field, lastField_, kNameField) == 0)
            return lastIndex_;
        lastIndex_ = Resolve(FieldText(field));
        lastField_ = field;
        return lastIndex_;
    }

private:
    uint16_t Resolve(const std::string& name) {
        if (name == kDefaultMaterial)
            return 0;
        if (auto found = indices_.find(name); found != indices_.end())
            return found->second;
        // A material the file lacks gives index 0; remembering that only saves the search.
        if (missing_.count(name) != 0)
            return 0;
        // This search only reads the file's list, which matters because several threads may be in
        // it at once, each with its own lookup tables.
        Lib3dsMaterial* material = lib3ds_file_material_by_name(&file_, name.c_str());
        if (material == nullptr) {
            missing_.insert(name);
            return 0;
        }
        // The index is the list's length before the entry is added, so materials are numbered by
        // first use in the faces.
        auto index = static_cast<uint16_t>(materials_.size());
        materials_.push_back({FieldText(material->texture1_map.name),
                              FieldText(material->opacity_map.name),
                              FieldText(material->bump_map.name)});
        indices_.emplace(name, index);
        return index;
    }

    Lib3dsFile& file_;
    std::vector<ThreeDsMaterial>& materials_;
    std::unordered_map<std::string, uint16_t> indices_;
    std::unordered_set<std::string> missing_;
    // Points into the mesh's face list and is no copy, so that list must outlive this object. Null
    // until the first face has been looked up.
    const char* lastField_ = nullptr;
    uint16_t lastIndex_ = 0;
};

// Positions in the mesh's own space, normalised into a box from -1 to 1 on its largest axis.
void ConvertPositions(Lib3dsMesh& mesh, ThreeDsMesh& out) {
    Lib3dsMatrix inverse;
    // lib3ds_matrix_inv works in place, so it gets a copy and the mesh's own matrix stays as
    // loaded.
    lib3ds_matrix_copy(inverse, mesh.matrix);
    lib3ds_matrix_inv(inverse);
    for (size_t i = 0; i < out.vertices.size(); ++i)
        lib3ds_vector_transform(out.vertices[i].position.data(), inverse, mesh.pointL[i].pos);
    NormaliseMeshPositions(out);
}

} // namespace

// Half the largest extent becomes the scale, and the centre is stored in scaled units, so an
// original position is (position + centre) * scale. With x from 2 to 6 as the largest axis, scale
// is 2 and centre x is 2, which takes 2 to -1 and 6 to 1. A mesh without points keeps the scale
// and centre it had.
void NormaliseMeshPositions(ThreeDsMesh& out) {
    if (out.vertices.empty())
        return;
    float low[3] = {1e10f, 1e10f, 1e10f};
    float high[3] = {-1e10f, -1e10f, -1e10f};
    // A NaN coordinate fails both comparisons, so it never moves the box.
    for (const ThreeDsVertex& vertex : out.vertices) {
        for (int axis = 0; axis < 3; ++axis) {
            if (vertex.position[axis] < low[axis])
                low[axis] = vertex.position[axis];
            if (vertex.position[axis] > high[axis])
                high[axis] = vertex.position[axis];
        }
    }

    float largest = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    float scale = largest * 0.5f;
    // Points that all coincide have no extent to divide by, and extreme coordinates can make
    // the factor overflow either way; such a mesh keeps its size and is only centred.
    if (!(scale > 0.0f) || !std::isfinite(scale) || !std::isfinite(1.0f / scale))
        scale = 1.0f;
    float inverseScale = 1.0f / scale;
    for (int axis = 0; axis < 3; ++axis)
        out.centre[axis] = (low[axis] + high[axis]) * 0.5f / scale;
    out.scale = scale;

    for (ThreeDsVertex& vertex : out.vertices)
        for (int axis = 0; axis < 3; ++axis)
            vertex.position[axis] = vertex.position[axis] * inverseScale - out.centre[axis];
}

ThreeDsMesh ExtractThreeDsMesh(Lib3dsFile& file, Lib3dsMesh& mesh) {
    ThreeDsMesh out;
    out.name = FieldText(mesh.name);
    out.vertices.resize(mesh.points);
    if (mesh.points != 0)
        ConvertPositions(mesh, out);

    // The two lists may differ in length. With 10 points and 8 texture coordinates the last two
    // points keep their default uv; surplus coordinates are dropped.
    Lib3dsDword uvCount = std::min(mesh.texels, mesh.points);
    for (Lib3dsDword i = 0; i < uvCount; ++i)
        out.vertices[i].uv = Copy<2>(mesh.texelL[i]);

    out.faces.resize(mesh.faces);
    MeshMaterials materials(file, out.materials);
    for (Lib3dsDword i = 0; i < mesh.faces; ++i) {
        const Lib3dsFace& face = mesh.faceL[i];
        out.faces[i] = {face.points[0], face.points[1], face.points[2],
                        materials.IndexOf(face.material)};
    }

    // Runs once the positions are final. The uniform scale and shift applied to them leave the
    // directions of the faces unchanged.
    SmoothingGroupNormals(std::span<const Lib3dsFace>(mesh.faceL, mesh.faces), out.vertices);
    return out;
}

namespace {

// Evaluation writes the frame 0 position, rotation and scale into the node itself, so it has to
// come before the copies. `data` is a union, so the caller must pass object nodes only.
ThreeDsNode ConvertNode(Lib3dsNode& node) {
    lib3ds_node_eval(&node, 0.0f);
    const Lib3dsObjectData& object = node.data.object;
    ThreeDsNode out;
    out.name = FieldText(node.name);
    out.instanceName = FieldText(object.instance);
    out.pivot = Copy<3>(object.pivot);
    out.position = Copy<3>(object.pos);
    out.rotation = Copy<4>(object.rot);
    out.scale = Copy<3>(object.scl);
    return out;
}

} // namespace

namespace {

// Converts meshes on several threads and hands them over in file order. Meshes are independent
// of each other, and the file's material list is only read. The thread that hands over also
// converts whatever no one has taken yet.
class MeshPipeline {
public:
    MeshPipeline(Lib3dsFile& file, std::vector<Lib3dsMesh*> meshes)
        : file_(file), meshes_(std::move(meshes)), done_(meshes_.size()) {}

    // Takes meshes until none is left.
    void Work() {
        // Each fetch_add gives an index to exactly one thread. The counter ends up past the mesh
        // count, which simply means that nothing is left.
        for (size_t index = next_.fetch_add(1); index < meshes_.size();
             index = next_.fetch_add(1)) {
            ThreeDsMesh mesh = ExtractThreeDsMesh(file_, *meshes_[index]);
            {
                std::lock_guard lock(mutex_);
                done_[index] = std::move(mesh);
            }
            ready_.notify_all();
        }
    }

    // The mesh at `index`, converting others meanwhile while there are any to take.
    ThreeDsMesh Take(size_t index) {
        // Call this from one thread only, and once per index: a mesh converted in this loop is
        // stored without waking anyone, and a slot that was handed over stays empty.
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (done_[index])
                    return Release(index);
                // All meshes are claimed, and this thread has stored those it claimed itself, so
                // the wanted one is with a helper that will store it and notify.
                if (next_.load() >= meshes_.size()) {
                    ready_.wait(lock, [&] { return done_[index].has_value(); });
                    return Release(index);
                }
            }
            // A helper may claim the last mesh between the check above and this line; the loop
            // then comes round and waits.
            size_t claimed = next_.fetch_add(1);
            if (claimed < meshes_.size()) {
                ThreeDsMesh mesh = ExtractThreeDsMesh(file_, *meshes_[claimed]);
                std::lock_guard lock(mutex_);
                done_[claimed] = std::move(mesh);
            }
        }
    }

private:
    // The caller holds the mutex. Emptying the slot means a mesh already handed over takes no more
    // room here.
    ThreeDsMesh Release(size_t index) {
        ThreeDsMesh mesh = std::move(*done_[index]);
        done_[index].reset();
        return mesh;
    }

    Lib3dsFile& file_;
    std::vector<Lib3dsMesh*> meshes_;
    // Declared after `meshes_` because the constructor sizes it from that vector, and members are
    // initialised in declaration order.
    std::vector<std::optional<ThreeDsMesh>> done_;
    std::atomic<size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable ready_;
};

void ExtractMeshes(Lib3dsFile& file, const std::function<void(ThreeDsMesh&&)>& onMesh,
                   unsigned threads) {
    std::vector<Lib3dsMesh*> meshes;
    for (Lib3dsMesh* mesh = file.meshes; mesh != nullptr; mesh = mesh->next)
        meshes.push_back(mesh);
    size_t count = meshes.size();
    MeshPipeline pipeline(file, std::move(meshes));
    std::vector<std::thread> helpers;
    // Counting from 1 leaves a place for the calling thread: 4 threads and 3 meshes give two
    // helpers.
    for (unsigned i = 1; i < threads && i < count; ++i) {
        try {
            helpers.emplace_back([&pipeline] { pipeline.Work(); });
        } catch (const std::system_error&) {
            break; // no more threads to be had; the others do the work
        }
    }
    for (size_t index = 0; index < count; ++index)
        onMesh(pipeline.Take(index));
    // The helpers refer to the local pipeline, so they must end before it is destroyed.
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace

void ExtractThreeDsModel(Lib3dsFile& file, const std::function<void(ThreeDsMesh&&)>& onMesh,
                         const std::function<void(ThreeDsNode&&)>& onNode, unsigned threads) {
    ExtractMeshes(file, onMesh, std::max(threads, 1u));
    for (Lib3dsNode* node = file.nodes; node != nullptr; node = node->next) {
        if (node->type != LIB3DS_OBJECT_NODE || FieldText(node->name) == kDummyNode)
            continue;
        onNode(ConvertNode(*node));
    }
}

// With a limit of 4, faces (0,1,2), (2,1,3), (3,4,5) give a first piece of four points and two
// faces; the third face would add two points, so it opens a second piece, where 3, 4, 5 become 0,
// 1, 2. Point 3 is then in both. `limit` must be at least 3, since one face can bring three new
// points. When a mesh is cut, points that no face names are dropped.
std::vector<ThreeDsMesh> CutIntoPieces(ThreeDsMesh&& whole, size_t limit) {
    std::vector<ThreeDsMesh> pieces;
    if (whole.vertices.size() <= limit && whole.faces.size() <= limit) {
        pieces.push_back(std::move(whole));
        return pieces;
    }
    constexpr uint32_t kUnplaced = UINT32_MAX;
    // Where each point of the whole went in the piece being filled; reset through `taken`.
    std::vector<uint32_t> placedAt(whole.vertices.size(), kUnplaced);
    // Lists the entries to reset, so starting a piece costs as much as the last piece held, not
    // the whole mesh.
    std::vector<uint32_t> taken;
    ThreeDsMesh piece;
    auto startPiece = [&] {
        for (uint32_t point : taken)
            placedAt[point] = kUnplaced;
        taken.clear();
        piece = ThreeDsMesh{};
        piece.colour = whole.colour;
        piece.materials = whole.materials;
    };
    // A point named twice by one face counts twice: (7,7,8) gives 3 though only two get stored.
    // That can close a piece early but never lets it exceed the limit.
    auto newPoints = [&](const ThreeDsFace& face) {
        size_t count = 0;
        for (uint16_t point : {face.a, face.b, face.c})
            count += point < placedAt.size() && placedAt[point] == kUnplaced ? 1 : 0;
        return count;
    };
    auto place = [&](uint16_t point) -> uint16_t {
        if (point >= placedAt.size())
            return static_cast<uint16_t>(kThreeDsMaxListSize);
        if (placedAt[point] == kUnplaced) {
            placedAt[point] = static_cast<uint32_t>(piece.vertices.size());
            taken.push_back(point);
            piece.vertices.push_back(whole.vertices[point]);
        }
        return static_cast<uint16_t>(placedAt[point]);
    };
    startPiece();
    for (const ThreeDsFace& face : whole.faces) {
        // Checked before any point is placed, so a face never straddles two pieces.
        if (piece.faces.size() == limit || piece.vertices.size() + newPoints(face) > limit) {
            pieces.push_back(std::move(piece));
            startPiece();
        }
        const uint16_t a = place(face.a);
        const uint16_t b = place(face.b);
        const uint16_t c = place(face.c);
        piece.faces.push_back({a, b, c, face.material});
    }
    // Empty only if the whole had no faces, and then no piece is returned at all.
    if (!piece.faces.empty())
        pieces.push_back(std::move(piece));
    return pieces;
}

} // namespace ardunel
