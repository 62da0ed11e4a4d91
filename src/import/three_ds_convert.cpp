/*
 * Passes a loaded model on to the callbacks of a ThreeDsSink and turns node transforms into
 * instance placements. Convert3dsFile loads the file, ConvertLoadedModel reports a failed load or
 * goes on, and ConvertThreeDsModel walks the model's lists. Meshes go first and nodes last,
 * because addInstance answers with a mesh whose scale and centre PlaceInstance needs. The addMesh
 * and addInstance callbacks must be set; the others are tested before use.
 */
#include "import/three_ds_convert.h"

#include "import/three_ds_load.h"
#include "import/three_ds_wire.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <lib3ds/matrix.h>
#include <lib3ds/vector.h>

namespace ardunel {

namespace {

__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The first vsnprintf, which only measures, uses up args, so the second needs a copy taken
    // before it.
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

void Report(const ThreeDsSink& sink, const ProblemInfo& info, const std::string& line) {
    if (sink.report)
        sink.report(info, line);
}

// Placement numbers come from the file and from a mesh that may stem from another file of the
// run; whatever they hold, nothing infinite or undefined may reach the level.
float Finite(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

std::unique_ptr<Instance> MakeInstance(const ThreeDsNode& node) {
    auto instance = std::make_unique<Instance>();
    instance->name = node.instanceName.empty() ? node.name : node.instanceName;
    return instance;
}

} // namespace

Vector3 EulerFromQuat(const std::array<float, 4>& q) {
    double x = q[0], y = q[1], z = q[2], w = q[3];
    // Rounding can push the sine of the y angle just past 1, where asin would give NaN.
    double a = std::clamp(2.0 * (w * y - x * z), -1.0, 1.0);
    double angleY = std::asin(a);
    double bigA = 2.0 * (w * x + y * z);
    double bigB = w * w - x * x - y * y + z * z;
    double bigP = 2.0 * (x * y + w * z);
    double bigQ = w * w + x * x - y * y - z * z;
    // Near y = +-90 degrees the x and z turns share an axis and both atan2 pairs shrink towards
    // zero. The negated comparison also sends a NaN this way.
    bool nearPole = !(std::fabs(a) < 0.9999990000000025) ||
                    (std::fabs(bigA) < 1e-6 && std::fabs(bigB) < 1e-6) ||
                    (std::fabs(bigP) < 1e-6 && std::fabs(bigQ) < 1e-6);
    double angleX = 0.0;
    double angleZ = 0.0;
    if (!nearPole) {
        angleX = std::atan2(bigA, bigB);
        angleZ = std::atan2(bigP, bigQ);
    } else {
        // x stays 0 and z takes the combined turn: x 30, y 90 and z 50 degrees come back as 0, 90
        // and 20.
        angleZ = std::atan2(2.0 * (w * z - x * y), w * w - x * x + y * y - z * z);
    }
    return {static_cast<float>(angleX), static_cast<float>(angleY), static_cast<float>(angleZ)};
}

// Each angle enters by its half, so a quarter turn about z alone gives (0, 0, 0.7071, 0.7071).
std::array<float, 4> QuatFromEuler(const Vector3& angles) {
    // The rotation about z, after the one about y, after the one about x.
    double cx = std::cos(angles[0] * 0.5), sx = std::sin(angles[0] * 0.5);
    double cy = std::cos(angles[1] * 0.5), sy = std::sin(angles[1] * 0.5);
    double cz = std::cos(angles[2] * 0.5), sz = std::sin(angles[2] * 0.5);
    return {static_cast<float>(sx * cy * cz - cx * sy * sz),
            static_cast<float>(cx * sy * cz + sx * cy * sz),
            static_cast<float>(cx * cy * sz - sx * sy * cz),
            static_cast<float>(cx * cy * cz + sx * sy * sz)};
}

void PlaceInstance(Instance& instance, const Mesh& mesh, const ThreeDsNode& node) {
    float meshScale = mesh.scale;
    // An instance has a single scale, so the node's y and z scales are not used.
    float factor = meshScale * node.scale[0];

    Lib3dsQuat rotation = {node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]};
    Lib3dsMatrix turn;
    // lib3ds_matrix_rotate multiplies onto the matrix it is given, which therefore has to start as
    // the identity.
    lib3ds_matrix_identity(turn);
    lib3ds_matrix_rotate(turn, rotation);

    Lib3dsVector fromPivot;
    // The pivot is in file units and the centre in scaled ones, hence the division. On one axis
    // without rotation, centre 2, mesh scale 10, pivot 5, node scale 2 and position 1 give 2 - 0.5
    // = 1.5, then 1.5 * 20 + 1 = 31, the same as (20 - 5) * 2 + 1.
    for (int axis = 0; axis < 3; ++axis)
        fromPivot[axis] = mesh.centre[axis] - node.pivot[axis] / meshScale;
    Lib3dsVector turned;
    lib3ds_vector_transform(turned, turn, fromPivot);

    Vector3 angles = EulerFromQuat(node.rotation);
    for (int axis = 0; axis < 3; ++axis) {
        // A mesh scale of 0 makes the division above infinite or NaN, which ends here as position
        // 0.
        instance.position[axis] = Finite(turned[axis] * factor + node.position[axis], 0.0f);
        instance.rotation[axis] = Finite(angles[axis], 0.0f);
    }
    instance.scale = Finite(factor, 1.0f);
}

std::unique_ptr<Value> ValuesFromProperties(const ThreeDsProperties& properties,
                                            const std::string& name) {
    std::unique_ptr<Value> root = MakeValue(ValueType::Group, name);
    // The open group at each depth: the root, then the last group met at each level.
    std::vector<Value*> open = {root.get()};
    for (const ThreeDsProperty& property : properties.values) {
        if (property.depth >= open.size())
            continue;
        // Closes the groups deeper than this property, leaving its parent last. With group A at
        // depth 0, b at 1 and c at 0, A is opened, b goes into A, and the cut back to size 1 puts
        // c under the root.
        open.resize(size_t{property.depth} + 1);
        std::unique_ptr<Value> value = MakeValue(property.type, property.name);
        value->text = property.text;
        value->payload = property.payload;
        // Taken before the move; the value stays in place on the heap when its owner moves, so the
        // pointer remains good in the open list.
        Value* added = value.get();
        open.back()->children.push_back(std::move(value));
        if (added->IsGroup())
            open.push_back(added);
    }
    return root;
}

void ConvertThreeDsModel(ThreeDsModel&& model, const std::string& path, const ThreeDsSink& sink) {
    for (ThreeDsLoadedMesh& loaded : model.meshes) {
        // The report has to come before addMesh, which takes the mesh and its name away.
        if (loaded.skippedFaces != 0)
            Report(sink, {ProblemCode::ImportBadFaces, ObjectKind::Mesh, loaded.mesh->name, path},
                   Format(kThreeDsBadFacesFormat, loaded.mesh->name.c_str(), path.c_str(),
                          loaded.skippedFaces));
        sink.addMesh(std::move(loaded.mesh), path);
    }
    model.meshes.clear();
    if (sink.addEmbeddedImage)
        for (ThreeDsEmbeddedImage& image : model.embeddedImages)
            sink.addEmbeddedImage(std::move(image), path);
    for (const ThreeDsCutName& name : model.cutNames)
        Report(sink, {ProblemCode::ImportNameCut, ObjectKind::File, name.cut, path},
               Format(kNameCutFormat, name.original.c_str(), path.c_str(), kThreeDsMaxNameBytes,
                      name.cut.c_str()));
    if (sink.addTextureReference)
        for (ThreeDsTextureReference& reference : model.textureReferences)
            sink.addTextureReference(std::move(reference), path);
    for (const ThreeDsProperties& properties : model.properties) {
        if (properties.leftOut != 0)
            Report(sink,
                   {ProblemCode::ImportPropertiesLeftOut, ObjectKind::Mesh, properties.mesh, path},
                   Format(kPropertiesLeftOutFormat, unsigned{properties.leftOut},
                          properties.mesh.c_str(), path.c_str()));
        if (sink.addValues && !properties.values.empty())
            sink.addValues(ValuesFromProperties(properties, properties.mesh), properties.mesh,
                           path);
    }
    for (const std::string& material : model.embeddedTextureMaterials)
        Report(sink, {ProblemCode::ImportEmbeddedTexture, ObjectKind::File, path},
               Format(kEmbeddedTextureFormat, material.c_str(), path.c_str()));

    for (const ThreeDsNode& node : model.nodes) {
        std::unique_ptr<Instance> instance = MakeInstance(node);
        Instance* placed = instance.get();
        // The raw pointer may dangle after this call; a non-null mesh is the sign that the
        // instance is still alive.
        Mesh* mesh = sink.addInstance(std::move(instance), node.name, path);
        if (mesh != nullptr)
            PlaceInstance(*placed, *mesh, node);
    }
}

// notLoadedFormat has to take two strings, the path and then the reason.
bool ConvertLoadedModel(ThreeDsLoadResult&& loaded, const std::string& path,
                        const ThreeDsSink& sink, const char* notLoadedFormat) {
    if (!loaded.model) {
        if (std::string notAFile = NotAFileReason(path); !notAFile.empty()) {
            Report(sink, {ProblemCode::ImportModelNotAFile, ObjectKind::File, path},
                   Format(kModelNotAFileFormat, path.c_str(), notAFile.c_str()));
            return false;
        }
        // The reader's own words where it gave some: they name what is wrong with the file.
        std::string reason = loaded.reason;
        // kThreeDsNotLoadedFormat puts its own full stop after the reason, so "bad chunk." is cut
        // to "bad chunk".
        while (!reason.empty() &&
               (reason.back() == '\n' || reason.back() == ' ' || reason.back() == '.'))
            reason.pop_back();
        // A reason made up of those trimmed characters alone also ends up empty here. A missing
        // model with no error set is described as NotLoadable.
        if (reason.empty())
            reason = loaded.error == ThreeDsLoadError::None
                         ? DescribeLoadError(ThreeDsLoadError::NotLoadable)
                         : DescribeLoadError(loaded.error);
        Report(sink, {ProblemCode::ImportModelUnreadable, ObjectKind::File, path},
               Format(notLoadedFormat, path.c_str(), reason.c_str()));
        return false;
    }
    ConvertThreeDsModel(std::move(*loaded.model), path, sink);
    return true;
}

bool Convert3dsFile(const std::string& path, const ThreeDsSink& sink, const ChildLimits* limits) {
    return ConvertLoadedModel(LoadThreeDsModel(path, limits), path, sink, kThreeDsNotLoadedFormat);
}

} // namespace ardunel
