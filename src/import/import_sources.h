#pragma once

#include "import/import_set.h"
#include "import/name_mapping.h"

#include <absl/container/flat_hash_set.h>
#include <functional>
#include <memory>
#include <string>

namespace ardunel {

class Reporter;
class Diagnostics;
struct ChildLimits;
struct ThreeDsSink;

// Gathers the model files of one import run into an import set. Problems are reported and the
// run goes on with the next object or file.
class ImportSources {
public:
    ImportSources(Reporter& report, const Diagnostics& diagnostics, ImportSet& set)
        : report_(report), diagnostics_(diagnostics), set_(set) {}

    // Each reads one model file into the set and returns false when the file could not be read
    // or loaded at all (a problem inside a file that loads is reported and skipped instead).
    // A ".3ds" file with its ".names.txt" and ".values.txt" companions.
    bool Import3dsFile(const std::string& path, const ChildLimits* limits = nullptr);
    // A ".gltf", ".glb", ".obj", ".fbx" or ".dae" file read with assimp, with its names and
    // values files as for 3DS.
    bool ImportAssimpFile(const std::string& path, const ChildLimits* limits = nullptr);
    // A ".tpm" text model, values included.
    bool ImportTpmFile(const std::string& path);
    // A ".grf" geometry file, values included.
    bool ImportGrfFile(const std::string& path);

    // The callbacks of the 3DS conversion: a mesh enters the set unless its (mapped) name is
    // already there; an instance enters when its mesh is there and its name is new. The instance
    // callback returns the mesh the instance places, or null when it was dropped.
    void AddImportedMesh(std::unique_ptr<Mesh> mesh, const std::string& path);
    Mesh* AddImportedInstance(std::unique_ptr<Instance> instance, const std::string& meshName,
                              const std::string& path);

private:
    // Reads a file with a converter of the 3DS kind, between its names and values files.
    bool
    ImportConvertedFile(const std::string& path,
                        const std::function<bool(const std::string&, const ThreeDsSink&)>& convert);
    void LogFileOnce(const std::string& path);
    // Gives a mesh of this file the values the model file carries for it.
    void AttachModelValues(std::unique_ptr<Value> values, const std::string& meshName,
                           const std::string& path);
    // Reads the model's values file; `modelPath` tells how a missing one is reported.
    void AttachValueFile(const std::string& path, const std::string& modelPath);
    // Whether an instance of the set, from any file read so far, has the name.
    bool InstanceNameTaken(const std::string& name);

    Reporter& report_;
    const Diagnostics& diagnostics_;
    ImportSet& set_;
    NameMapping mapping_;
    // Whether the model file being read gave any of its meshes values of its own.
    bool modelGaveValues_ = false;
    // The names of the first `indexedInstances_` instances of the set. Geometry files and text
    // models add theirs without passing here, so the names are taken in before each lookup: a
    // model of tens of thousands of placed objects must not compare every name with every other.
    absl::flat_hash_set<std::string> instanceNames_;
    size_t indexedInstances_ = 0;
};

} // namespace ardunel
