#pragma once

#include "base/report.h"
#include "import/three_ds_load.h"
#include "import/three_ds_model.h"
#include "model/scene.h"
#include "platform/child_process.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ardunel {

// Where the meshes and instances of a ".3ds" file go; the import set implements it.
struct ThreeDsSink {
    // Takes the mesh, with the file's path; may destroy it.
    std::function<void(std::unique_ptr<Mesh> mesh, const std::string& path)> addMesh;
    // Takes the instance, with the name of the mesh it should place and the file's path.
    // Returns the mesh the instance now places, or null when it destroyed the instance. While
    // a mesh is returned the instance must stay alive: its placement is written after the call.
    std::function<Mesh*(std::unique_ptr<Instance> instance, const std::string& meshName,
                        const std::string& path)>
        addInstance;
    // One complete WARNING or ERROR line about the file (indented, ending in a line break), to
    // be logged as it stands, with its code. The import set logs its "File:" line first when
    // its callbacks would, and notes that a problem was logged.
    std::function<void(const ProblemInfo& info, const std::string& line)> report;
    // Takes an image stored inside the model file, with the file's path; may be left empty.
    std::function<void(ThreeDsEmbeddedImage&& image, const std::string& path)> addEmbeddedImage;
    // Takes a map path the model file holds, with the file's path; may be left empty.
    std::function<void(ThreeDsTextureReference&& reference, const std::string& path)>
        addTextureReference;
    // Takes the values the model file gives a mesh (a group named like the mesh), with the
    // mesh's name as the file gave it and the file's path; may be left empty.
    std::function<void(std::unique_ptr<Value> values, const std::string& meshName,
                       const std::string& path)>
        addValues;
};

// The line reported when a ".3ds" file gives nothing: lib3ds refused it, or the child process
// that reads it crashed, ran out of time or memory, or sent something unusable.
inline constexpr const char* kThreeDsNotLoadedFormat =
    "      ERROR: could not load 3DS file \"%s\": %s. (skipping)\n";
// The line reported for a model file that is not a regular file (a FIFO, device, directory or
// socket), which is never opened; filled with the path and NotAFileReason of it.
inline constexpr const char* kModelNotAFileFormat = "      ERROR: \"%s\" %s. (skipping)\n";
// The line reported for a mesh with faces naming points it does not have; those faces are left
// out. Filled with the mesh's name, the path and the number of faces left out.
inline constexpr const char* kThreeDsBadFacesFormat =
    "      WARNING: mesh %s in file \"%s\" has %zu faces naming points it does not have. "
    "(skipping them)\n";

// The line reported for a material with a map stored inside the model file that is not taken:
// an opacity or bump map, or a texture image too large to be carried. Filled with the
// material's name and the path.
inline constexpr const char* kEmbeddedTextureFormat =
    "      WARNING: material %s in file \"%s\" keeps an opacity or bump map, or an image too "
    "large to take, inside the model file; it is not imported. (map left out)\n";

// The line reported for a mesh or instance name longer than a level name holds. Filled with the
// name, the path, the limit and the name it was cut to.
inline constexpr const char* kNameCutFormat =
    "      WARNING: the name \"%s\" in file \"%s\" is longer than the %zu bytes a level name "
    "holds; it is \"%s\" in the level.\n";

// The line reported for an object some of whose properties no value can hold: the count, the
// mesh's name and the path.
inline constexpr const char* kPropertiesLeftOutFormat =
    "      WARNING: %u properties of object %s in file \"%s\" cannot be values (a vector, a "
    "text over 1024 bytes, a name over 64 bytes, a group nested too deep, or 3ds Max's "
    "free text); they were left out.\n";

// The group of values a list of properties describes, named `name`. The list is one the wire
// accepts: each property at most one level deeper than a group before it.
std::unique_ptr<Value> ValuesFromProperties(const ThreeDsProperties& properties,
                                            const std::string& name);

// Reads a ".3ds" file and hands its meshes, then its instances, to the sink. A file that gives
// nothing costs one ERROR line through `report` and nothing else, and the result is false.
// Without `limits`, the child process gets ThreeDsChildLimits of the file's size.
bool Convert3dsFile(const std::string& path, const ThreeDsSink& sink,
                    const ChildLimits* limits = nullptr);

// Hands a loaded model to the sink as ConvertThreeDsModel does; without a model, reports one
// ERROR line (`notLoadedFormat` filled with the path, or kModelNotAFileFormat) and returns false.
bool ConvertLoadedModel(ThreeDsLoadResult&& loaded, const std::string& path,
                        const ThreeDsSink& sink, const char* notLoadedFormat);

// The second half of Convert3dsFile, for a model already loaded: passes on every mesh, then
// every instance, and places each instance the sink keeps on the mesh it returned.
void ConvertThreeDsModel(ThreeDsModel&& model, const std::string& path, const ThreeDsSink& sink);

// The rotation angles (radians, about x, y and z) of an instance from a lib3ds quaternion
// (x, y, z, w).
Vector3 EulerFromQuat(const std::array<float, 4>& q);

// The unit quaternion (x, y, z, w) of an instance's rotation angles, which EulerFromQuat turns
// back into the same angles while y lies strictly between -pi/2 and pi/2 and x and z within
// (-pi, pi); other angles give those of the same rotation.
std::array<float, 4> QuatFromEuler(const Vector3& angles);

// Writes the instance's rotation, scale and position from the node and the mesh it places:
// the mesh's box centre goes where the node's transform puts it.
void PlaceInstance(Instance& instance, const Mesh& mesh, const ThreeDsNode& node);

} // namespace ardunel
