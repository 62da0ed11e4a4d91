/*
 * Reads model files of several formats into one ImportSet. Formats that go through a converter
 * share ImportConvertedFile, which loads the name mapping, receives meshes, instances, values and
 * textures through callbacks, and attaches the values file last. Text models and geometry files
 * arrive as a complete Scene and go in through GatherScene, without name mapping. The two paths
 * treat a repeated mesh name differently: the callbacks keep the mesh already gathered, whereas
 * GatherScene lets the newer one take over.
 */
#include "import/import_sources.h"

#include "base/paths.h"
#include "base/report.h"
#include "base/strings.h"
#include "formats/container/container.h"
#include "formats/values/value_file.h"
#include "import/assimp_load.h"
#include "import/texture_reference.h"
#include "import/three_ds_convert.h"
#include "import/three_ds_load.h"
#include "import/tpm_reader.h"
#include "platform/file_system.h"

#include <unordered_set>

namespace ardunel {

// Compares with the last logged file only, so a path is logged again once another file's line has
// come between. The callbacks call this before they report anything, which puts each message under
// its file.
void ImportSources::LogFileOnce(const std::string& path) {
    if (path == set_.lastFileLogged)
        return;
    report_.Log("File: \"%s\"\n", path.c_str());
    set_.lastFileLogged = path;
}

// Renaming comes before the duplicate test, so it is the mapped name that must be new to the set;
// a mapping can therefore resolve a clash between two files, or cause one.
void ImportSources::AddImportedMesh(std::unique_ptr<Mesh> mesh, const std::string& path) {
    LogFileOnce(path);
    if (std::string mapped = MapName(mapping_, mesh->name); !mapped.empty())
        mesh->name = mapped;
    if (set_.meshesByName.contains(mesh->name)) {
        report_.Problem({ProblemCode::ImportDuplicateMesh, ObjectKind::Mesh, mesh->name, path},
                        "      ERROR: mesh %s in file \"%s\" has already been imported from "
                        "another file. (skipping)\n",
                        mesh->name.c_str(), path.c_str());
        return;
    }
    if (report_.Detailed())
        report_.Log("  Mesh: %s\n", mesh->name.c_str());
    for (Material& material : mesh->materials) {
        // An empty result means the mapping has no entry, and the name stays as it is.
        for (std::string* name : {&material.texture, &material.opacity, &material.bumpmap}) {
            if (std::string mapped = MapTextureName(mapping_, *name); !mapped.empty())
                *name = mapped;
        }
    }
    // Recorded only for a mesh that was accepted; AttachModelValues relies on this to tell whether
    // the mesh under a name really came from the file at hand.
    set_.meshFiles[mesh->name] = path;
    // The key is a copy, because the mesh must keep its own name as well.
    std::string name = mesh->name;
    set_.meshesByName.emplace(std::move(name), std::move(mesh));
}

// Returns the mesh the instance places, still owned by the set, or null when the instance was
// skipped. The mesh must have been added before its instances, since it is looked up here by its
// mapped name.
Mesh* ImportSources::AddImportedInstance(std::unique_ptr<Instance> instance,
                                         const std::string& meshName, const std::string& path) {
    LogFileOnce(path);
    if (std::string mapped = MapName(mapping_, instance->name); !mapped.empty())
        instance->name = mapped;
    std::string wanted = MapName(mapping_, meshName);
    if (wanted.empty())
        wanted = meshName;
    // The search covers the whole set. If this file's mesh was skipped as a duplicate, its
    // instances place the mesh of that name that was gathered earlier.
    auto mesh = set_.meshesByName.find(wanted);
    if (mesh == set_.meshesByName.end()) {
        report_.Problem({ProblemCode::ImportMissingMesh, ObjectKind::Mesh, wanted, path},
                        "      ERROR: missing mesh %s used by instance %s in file \"%s\". "
                        "(skipping)\n",
                        wanted.c_str(), instance->name.c_str(), path.c_str());
        return nullptr;
    }
    if (InstanceNameTaken(instance->name)) {
        report_.Problem(
            {ProblemCode::ImportDuplicateInstance, ObjectKind::Instance, instance->name, path},
            "      ERROR: instance %s in file \"%s\" has already been imported "
            "from another file. (skipping)\n",
            instance->name.c_str(), path.c_str());
        return nullptr;
    }
    instance->mesh = mesh->second.get();
    if (report_.Detailed())
        report_.Log("  Instance: %s\n", instance->name.c_str());
    set_.instances.push_back(std::move(instance));
    return mesh->second.get();
}

// Keeps an index of names that catches up with the set on each call, so that adding many instances
// does not compare each with all the others. With 5 names indexed and 8 instances in the set, only
// the last 3 are inserted. Because it reads the set itself, it also sees instances that
// GatherScene put there.
bool ImportSources::InstanceNameTaken(const std::string& name) {
    const auto& instances = set_.instances;
    if (instances.size() < indexedInstances_) {
        // The set was emptied behind this reader's back: start again.
        instanceNames_.clear();
        indexedInstances_ = 0;
    }
    for (; indexedInstances_ < instances.size(); ++indexedInstances_)
        instanceNames_.insert(instances[indexedInstances_]->name);
    return instanceNames_.contains(name);
}

namespace {

// Model formats whose objects carry properties of their own (glTF extras, FBX user properties),
// so that a values file beside them is one way among two.
bool CarriesProperties(const std::string& modelPath) {
    return EndsWithIgnoringCase(modelPath, ".gltf") || EndsWithIgnoringCase(modelPath, ".glb") ||
           EndsWithIgnoringCase(modelPath, ".fbx");
}

} // namespace

// Must run after the mesh has been added, and looks it up under the mapped name, as
// AddImportedInstance does.
void ImportSources::AttachModelValues(std::unique_ptr<Value> values, const std::string& meshName,
                                      const std::string& path) {
    std::string name = MapName(mapping_, meshName);
    if (name.empty())
        name = meshName;
    auto mesh = set_.meshesByName.find(name);
    // A mesh of that name from another file kept this file's mesh out; it takes nothing of it.
    auto file = set_.meshFiles.find(name);
    if (mesh == set_.meshesByName.end() || file == set_.meshFiles.end() || file->second != path)
        return;
    // Set before the test for copies: the model did carry values even when these are not used, so
    // AttachValueFile must not report that it gives none.
    modelGaveValues_ = true;
    if (mesh->second->values) {
        report_.Problem({ProblemCode::ImportValueCopies, ObjectKind::Mesh, name},
                        "  NOTE: found multiple copies of values for mesh \"%s\".\n", name.c_str());
        return;
    }
    // The values take the mesh's name after mapping, so that the two agree.
    values->name = name;
    mesh->second->values = std::move(values);
}

// Runs after the model's own values were attached, so those win over the file's. Entries are
// matched by mapped mesh names.
void ImportSources::AttachValueFile(const std::string& path, const std::string& modelPath) {
    // A glTF or FBX model says what its objects' values are, or that they have none; only a
    // values file that is there but cannot be read is then worth a WARNING.
    if (CarriesProperties(modelPath) && !PathExists(path)) {
        if (!modelGaveValues_)
            report_.Problem({ProblemCode::ImportValueFileAbsent, ObjectKind::File, path},
                            "      NOTE: Value file \"%s\" not found, and \"%s\" gives its "
                            "objects no properties: they have no values.\n",
                            path.c_str(), modelPath.c_str());
        return;
    }
    ValueTable table;
    LoadValueFile(report_, table, path);
    // Goes through every mesh gathered so far, not just those of this model, so a values file can
    // also serve a mesh from an earlier file that has no values yet.
    for (auto& [name, mesh] : set_.meshesByName) {
        if (table.Find(name) == nullptr)
            continue;
        if (mesh->values) {
            report_.Problem({ProblemCode::ImportValueCopies, ObjectKind::Mesh, name},
                            "  NOTE: found multiple copies of values for mesh \"%s\".\n",
                            name.c_str());
            // The entry stays in the table, so the loop below reports it as unused too.
            continue;
        }
        // Taking the entry out hands its ownership to the mesh and leaves in the table just what
        // found no place.
        mesh->values = table.Remove(name);
    }
    for (const auto& [name, value] : table) {
        report_.Problem({ProblemCode::ImportValueUnused, ObjectKind::Value, name},
                        "      WARNING: value \"%s\" was not used.\n", name.c_str());
    }
}

// Runs one converter with callbacks that fill the set. The mapping must be read before the
// conversion, because the callbacks rename with it as objects arrive, and it is cleared on both
// sides so that one file's names never apply to the next. For "dir/a.3ds" the companions are
// "dir/a.names.txt" and "dir/a.values.txt". The callbacks refer to this object and to the path, so
// the sink must not be used after the call.
bool ImportSources::ImportConvertedFile(
    const std::string& path,
    const std::function<bool(const std::string&, const ThreeDsSink&)>& convert) {
    mapping_.Clear();
    ReadNameMapping(report_, mapping_, ReplaceExtension(path, ".names.txt"));
    ThreeDsSink sink;
    sink.addMesh = [this](std::unique_ptr<Mesh> mesh, const std::string& file) {
        AddImportedMesh(std::move(mesh), file);
    };
    sink.addInstance = [this](std::unique_ptr<Instance> instance, const std::string& meshName,
                              const std::string& file) {
        return AddImportedInstance(std::move(instance), meshName, file);
    };
    sink.report = [this, &path](const ProblemInfo& info, const std::string& line) {
        LogFileOnce(path);
        // The line is already formatted and may contain percent signs from file or object names;
        // passing it through "%s" keeps them from being read as format directives.
        report_.Problem(info, "%s", line.c_str());
    };
    sink.addEmbeddedImage = [this](ThreeDsEmbeddedImage&& image, const std::string& file) {
        set_.embeddedImages[image.name] = {file, std::move(image.bytes)};
    };
    sink.addValues = [this](std::unique_ptr<Value> values, const std::string& meshName,
                            const std::string& file) {
        AttachModelValues(std::move(values), meshName, file);
    };
    sink.addTextureReference = [this](ThreeDsTextureReference&& reference,
                                      const std::string& file) {
        // The model's own path goes along with the reference as the place it was named from.
        // Places that exist but are not regular files bring a WARNING and do not stop the import.
        ReferencedTexture found = FindReferencedTexture(reference.reference, file);
        for (const std::string& place : found.notFiles)
            report_.Problem({ProblemCode::ImportTextureNotAFile, ObjectKind::File, place, file},
                            "      WARNING: \"%s\", where \"%s\" names the texture \"%s\", is "
                            "not a regular file; it is passed over.\n",
                            place.c_str(), file.c_str(), reference.reference.c_str());
        set_.textureSources[reference.name] = std::move(found.source);
    };
    // The flag belongs to one model. It is reset before the conversion, during which
    // AttachModelValues may set it, and read afterwards by AttachValueFile.
    modelGaveValues_ = false;
    bool loaded = convert(path, sink);
    // A model that did not load has no objects to give values to.
    if (loaded)
        AttachValueFile(ReplaceExtension(path, ".values.txt"), path);
    mapping_.Clear();
    return loaded;
}

bool ImportSources::Import3dsFile(const std::string& path, const ChildLimits* limits) {
    // Binds the limits, so that ImportConvertedFile needs to know nothing of them; a null pointer
    // is passed on as it is.
    return ImportConvertedFile(path, [limits](const std::string& file, const ThreeDsSink& sink) {
        return Convert3dsFile(file, sink, limits);
    });
}

bool ImportSources::ImportAssimpFile(const std::string& path, const ChildLimits* limits) {
    return ImportConvertedFile(path, [limits](const std::string& file, const ThreeDsSink& sink) {
        return ConvertAssimpFile(file, sink, limits);
    });
}

// When nothing could be read, the cause is narrowed down in order: the path is not a file, the
// file opens but holds no known section, or it cannot be opened at all. One ERROR line is reported
// in each case, and the set stays unchanged.
bool ImportSources::ImportTpmFile(const std::string& path) {
    report_.Log("File: \"%s\"\n", path.c_str());
    std::unique_ptr<Scene> scene = ReadTpmFile(report_, path);
    if (!scene) {
        if (std::string reason = NotAFileReason(path); !reason.empty()) {
            report_.Problem({ProblemCode::ImportModelNotAFile, ObjectKind::File, path},
                            kModelNotAFileFormat, path.c_str(), reason.c_str());
            return false;
        }
        const bool readable = CanOpen(path, "r");
        const std::string why = readable ? "it holds no section such as [geometry] or [objects]"
                                         : UnopenableReason(path, FileSize(path).has_value());
        report_.Problem({ProblemCode::ImportModelUnreadable, ObjectKind::File, path},
                        "      ERROR: could not load text model \"%s\": %s. (skipping)\n",
                        path.c_str(), why.c_str());
        return false;
    }
    // Must come before GatherScene, which moves the meshes out and leaves the scene empty. A mesh
    // that replaces one of the same name takes over its file entry too.
    for (const auto& mesh : scene->meshes)
        set_.meshFiles[mesh->name] = path;
    GatherScene(report_, set_, std::move(*scene));
    return true;
}

// Takes the file whole or not at all: objects go into the set only after the load has succeeded.
bool ImportSources::ImportGrfFile(const std::string& path) {
    Scene scene;
    LoadFailure failure;
    bool loaded = LoadScene(scene, path, diagnostics_, &failure);
    report_.Log("File: \"%s\"\n", path.c_str());
    if (!loaded) {
        // Part of a damaged file would enter the level without the rest of it; skip it whole.
        report_.Problem({ProblemCode::ImportModelUnreadable, ObjectKind::File, path},
                        "      ERROR: could not load geometry file \"%s\": %s. (skipping)\n",
                        path.c_str(), DescribeLoadFailure(failure).c_str());
        return false;
    }
    // The losses are read after a successful load as well: a file can load and still have had
    // instances or values dropped, which costs a WARNING but does not keep the rest out.
    if (failure.losses.droppedInstances > 0)
        report_.Problem({ProblemCode::ImportModelDroppedInstances, ObjectKind::File, path},
                        "      WARNING: %u instances of \"%s\" name a mesh or a name the file "
                        "lacks and were not imported.\n",
                        failure.losses.droppedInstances, path.c_str());
    if (failure.losses.unattachedValues > 0)
        report_.Problem({ProblemCode::ImportModelDroppedValues, ObjectKind::File, path},
                        "      WARNING: %u value groups of \"%s\" belong to no mesh and were not "
                        "imported.\n",
                        failure.losses.unattachedValues, path.c_str());
    // The names are read while the scene still owns its meshes, before GatherScene empties it.
    for (const auto& mesh : scene.meshes)
        set_.meshFiles[mesh->name] = path;
    GatherScene(report_, set_, std::move(scene));
    return true;
}

} // namespace ardunel
