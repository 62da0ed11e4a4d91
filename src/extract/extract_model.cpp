/*
 * Takes one model out of a level, with the instances it refers to and its joints and magnets, and
 * writes it as a geometry file or in a model format. Both entry points meet in
 * ExtractFromLoadedLevel, which finds the base instance, collects what belongs to it, shifts the
 * positions and hands a SceneView to one of two writers. The view and the collection hold plain
 * pointers into the scene, so the scene has to outlive them. Refusals to overwrite are settled
 * before the first file is written.
 */
#include "extract/extract_model.h"

#include "base/report.h"
#include "extract/model_export.h"
#include "formats/container/container.h"
#include "formats/textures/level_texture_image.h"
#include "formats/textures/pid_reader.h"
#include "formats/textures/swp_file.h"
#include "platform/diagnostics.h"
#include "platform/file_system.h"
#include "ui/user_interface.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace ardunel {

namespace {

constexpr const char* kJointPrefix = "$J";

// The first instance of each name, for string references.
class InstanceIndex {
public:
    explicit InstanceIndex(const Scene& scene) {
        // try_emplace leaves an existing key alone, so of several instances with one name the
        // first in scene order wins. FindInstance follows the same rule, and the two lookups have
        // to agree.
        for (const auto& instance : scene.instances)
            first_.try_emplace(instance->name, instance.get());
    }
    Instance* Find(const std::string& name) const {
        auto found = first_.find(name);
        return found == first_.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<std::string, Instance*> first_;
};

// `start` should be in the collection already, because only what is found on the way gets added
// here. The Contains tests prevent duplicates and also end cycles: when A names B and B names A,
// the walk comes back to A, finds it collected and does not enter it again.
void Collect(ModelCollection& collection, const Scene& scene, const InstanceIndex& index,
             const Instance& start) {
    // Depth first, as string references are followed, with an explicit stack so that a long
    // chain of references cannot exhaust the call stack.
    struct Frame {
        const Instance* instance;
        // Where to go on in the group's children once the instances found further down are
        // finished.
        size_t nextMember;
    };
    std::vector<Frame> stack{{&start, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // An instance without a mesh, or whose mesh has no group of values, ends here: its frame
        // is dropped before joints and magnets are looked for.
        const Value* group = frame.instance->mesh ? frame.instance->mesh->values.get() : nullptr;
        if (group == nullptr || !group->IsGroup()) {
            stack.pop_back();
            continue;
        }
        if (frame.nextMember < group->children.size()) {
            // The position moves on before anything is pushed. push_back may move the stack's
            // memory, which leaves `frame` dangling, so it must not be used after the push below.
            const Value& member = *group->children[frame.nextMember++];
            if (member.type != ValueType::String)
                continue;
            // Any string that equals an instance's name counts as a reference, whatever the member
            // is called; other strings find nothing and are passed over. Only the direct children
            // of the group are looked at.
            Instance* named = index.Find(member.text);
            if (named != nullptr && !collection.Contains(named)) {
                collection.Add(named);
                stack.push_back({named, 0});
            }
            continue;
        }
        // String references done: joints and magnets, which are not followed further.
        const Instance& instance = *frame.instance;
        stack.pop_back();
        if (HasValue(group, "NumJoints")) {
            // The prefix uses the mesh's name, not the instance's. For a mesh "Arm" it is "$JArm",
            // which matches "$JArm" and "$JArm2"; a shorter name such as "$JA" compares unequal.
            std::string prefix = kJointPrefix + instance.mesh->name;
            for (const auto& candidate : scene.instances) {
                if (candidate->name.compare(0, prefix.size(), prefix) == 0 &&
                    !collection.Contains(candidate.get()))
                    collection.Add(candidate.get());
            }
        }
        // The link is stored in the magnet and not in the object, so the whole scene is searched
        // for each instance that was walked. Being named at either end is enough to bring the
        // magnet along.
        for (const auto& magnet : scene.instances) {
            const Value* magnetValues = magnet->mesh ? magnet->mesh->values.get() : nullptr;
            if (GetClass(magnetValues) != "CMagnet")
                continue;
            if ((HasString(magnetValues, "MasterObject", instance.name) ||
                 HasString(magnetValues, "SlaveObject", instance.name)) &&
                !collection.Contains(magnet.get()))
                collection.Add(magnet.get());
        }
    }
}

Instance* FindInstance(const Scene& scene, const std::string& name) {
    for (const auto& instance : scene.instances) {
        if (instance->name == name)
            return instance.get();
    }
    return nullptr;
}

// The name the user gave is placed in the level, but nothing there carries its mesh's name.
constexpr const char* kNoBaseInstance =
    "Could not find base instance.\n\n"
    "A model's base instance is its own copy, named like its mesh, that its placed instances "
    "refer to; the level lists it under the model's name.\n"
    "Choose the model by the name of its base instance, or restore the base instance in the "
    "level first.";

// The box only tells what went wrong: there is nothing left to decide. Its first line is the
// ERROR the log and the report keep, so that the run's summary says it failed and why.
ExtractOutcome Failed(const ExtractEnvironment& env, ProblemCode code, const std::string& name,
                      const std::string& boxText) {
    // Everything before the first line break; a text without one is taken whole, because find then
    // returns npos. The texts passed in therefore need a first line that makes sense alone.
    const std::string line = boxText.substr(0, boxText.find('\n'));
    env.report.Problem({code, ObjectKind::Instance, name}, "ERROR: %s (\"%s\")\n", line.c_str(),
                       name.c_str());
    env.ui.ShowMessageBox(BoxOwner::None, "Ardunel", boxText, BoxButtons::Ok);
    env.report.Log("failed.\n");
    return ExtractOutcome::Failed;
}

// How far apart two names are: the edits (letters put in, taken out or changed) that make one
// the other, case aside.
size_t NameDistance(std::string_view a, std::string_view b) {
    // One row of the usual edit distance table is enough: after round i, row[j] is the distance
    // between the first i letters of `a` and the first j of `b`. For "ab" and "b" the row goes
    // from {0, 1} to {1, 1} to {2, 1}, and the result is 1.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the value of the previous round at j - 1, which the loop has overwritten by the
        // time it is needed.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            // The casts are needed because tolower is undefined for negative char values. Letters
            // are compared byte by byte.
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // The three candidates are: leave out a letter of `a`, put in a letter of `b`, or pair
            // the two letters, which costs nothing when they are the same.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The base instances (instances named like their mesh) whose names come nearest the one asked
// for, nearest first: what the user most likely meant.
std::vector<std::string> NearestBaseInstances(const Scene& scene, const std::string& name) {
    constexpr size_t kShown = 5;
    // Names far longer than any the level uses are not compared letter by letter.
    const std::string_view wanted = std::string_view(name).substr(0, 128);
    std::vector<std::pair<size_t, std::string>> found;
    for (const auto& instance : scene.instances) {
        if (instance->mesh == nullptr || instance->name != instance->mesh->name)
            continue;
        const std::string_view candidate = std::string_view(instance->name).substr(0, 128);
        found.emplace_back(NameDistance(wanted, candidate), instance->name);
    }
    const size_t shown = std::min(found.size(), kShown);
    // Pairs compare by distance and then by name, so equal distances come out in alphabetical
    // order on every run. `shown` is at most found.size(), which keeps the range valid with fewer
    // than five candidates or none.
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(shown),
                      found.end());
    std::vector<std::string> names;
    for (size_t i = 0; i < shown; ++i)
        names.push_back(found[i].second);
    return names;
}

// Failed takes the first line of this text as the ERROR line, so the list of names has to stay
// below it.
std::string NotFoundText(const Scene& scene, const std::string& name) {
    std::string text = "Could not find instance with that name.";
    const std::vector<std::string> nearest = NearestBaseInstances(scene, name);
    if (nearest.empty())
        return text + "\n\nThe level has no base instances to extract.";
    text += "\n\nModels of the level with the nearest names:";
    for (const std::string& model : nearest)
        text += "\n  " + model;
    return text;
}

bool IsLevelFile(const LevelFiles& level, const std::string& path) {
    for (const std::string* file :
         {&level.scnPath, &level.grfPath, &level.pidPath, &level.swpPath, &level.spzPath}) {
        // A file the level does not have is an empty path and is skipped.
        if (!file->empty() && SameFile(*file, path))
            return true;
    }
    return false;
}

// RefuseOutput calls this only for a path that exists. Replace and Keep answer by themselves; only
// Ask can lead to the box.
bool MayReplace(const ExtractEnvironment& env, const std::string& path, ExistingOutput existing) {
    switch (existing) {
    case ExistingOutput::Replace:
        return true;
    case ExistingOutput::Keep:
        return false;
    case ExistingOutput::Ask:
        // A dry run asks nothing; it tells what it would write over.
        if (env.dryRun)
            return true;
        break;
    }
    std::string text = "File \"" + path + "\"\nexists already. Replace it?";
    // "No" is the default button, and an answer other than Yes leaves the file as it is.
    return env.ui.ShowMessageBox(BoxOwner::None, "Ardunel", text, BoxButtons::YesNoDefaultNo) ==
           BoxAnswer::Yes;
}

// Users keep one copy of their level, so a model is never written over one of its files, and
// another file only when the user agrees.
std::optional<ExtractOutcome> RefuseOutput(const ExtractEnvironment& env, const LevelFiles& level,
                                           const std::string& path, ExistingOutput existing) {
    // Tested before `existing` is looked at, so neither ExistingOutput::Replace nor a dry run gets
    // past it.
    if (IsLevelFile(level, path)) {
        env.report.Problem({ProblemCode::ExtractOverLevelFile, ObjectKind::File, path},
                           "ERROR: \"%s\" is one of the level's files; the model is not written "
                           "over it.\n",
                           path.c_str());
        env.report.Log("failed.\n");
        return ExtractOutcome::Failed;
    }
    // A file that is kept has its own outcome and records no problem, unlike the case above.
    if (PathExists(path) && !MayReplace(env, path, existing)) {
        env.report.Log("failed.\n");
        return ExtractOutcome::NotReplaced;
    }
    return std::nullopt;
}

void LogDryRun(Reporter& report, const std::string& path, size_t bytes) {
    std::optional<uint64_t> old = PathExists(path) ? FileSize(path) : std::nullopt;
    if (old)
        report.Log("Dry run: \"%s\" (%" PRIu64 " bytes) would be replaced by %zu bytes.\n",
                   path.c_str(), *old, bytes);
    else
        report.Log("Dry run: \"%s\" would be written, %zu bytes.\n", path.c_str(), bytes);
}

ExtractOutcome WriteFailed(const ExtractEnvironment& env, const std::string& path) {
    env.report.Problem({ProblemCode::ExtractWriteFailed, ObjectKind::File, path},
                       "ERROR: Could not write \"%s\".\n", path.c_str());
    env.report.Log("failed.\n");
    return ExtractOutcome::Failed;
}

ExtractOutcome WriteGrfOutput(const ExtractEnvironment& env, const LevelFiles& level,
                              SceneView& output, const std::string& path, ExistingOutput existing) {
    Reporter& report = env.report;
    if (auto refused = RefuseOutput(env, level, path, existing))
        return *refused;
    // The whole file is built in memory before the disk is touched. An empty result means that
    // building failed.
    std::vector<uint8_t> bytes = BuildGrf(output, env.diagnostics);
    // With an empty result a dry run falls through to the code below and reports the same failure
    // as a real run.
    if (env.dryRun && !bytes.empty()) {
        LogDryRun(report, path, bytes.size());
        report.Log("Dry run: nothing was written.\n");
        return ExtractOutcome::Written;
    }
    report.Log("Writing grf to: \"%s\"\n", path.c_str());
    env.diagnostics.Print("Saving: '%s'\n", path.c_str());
    // The test for empty bytes comes first, so a failed build never replaces an existing file with
    // an empty one.
    if (bytes.empty() || !WriteFileAtomically(path, bytes))
        return WriteFailed(env, path);
    report.Log("done.\n");
    return ExtractOutcome::Written;
}

// The level's textures by id, read from its texture directory and pages when it has them.
class LevelTextures {
public:
    // When the directory cannot be read the pages stay closed, and Find then returns nothing for
    // each id instead of stopping the export.
    explicit LevelTextures(const LevelFiles& level) {
        if (ReadPid(directory_, level.pidPath))
            pages_.Open(level.swpPath);
    }
    std::optional<RgbaImage> Find(TextureId id) {
        if (!pages_.IsOpen())
            return std::nullopt;
        return ReadLevelTexture(directory_, pages_, id);
    }

private:
    PidDirectory directory_;
    SwpFile pages_;
};

ExtractOutcome WriteModelOutput(const ExtractEnvironment& env, const LevelFiles& level,
                                const SceneView& output, ModelFormat format,
                                const std::string& path, ExistingOutput existing) {
    Reporter& report = env.report;
    if (auto refused = RefuseOutput(env, level, path, existing))
        return *refused;
    // The callback below holds a reference to this object, so it has to live until BuildModelFiles
    // is done.
    LevelTextures textures(level);
    // Built before anything is written, because the paths of the files beside the model are known
    // only from this result.
    ModelFiles model = BuildModelFiles(output.meshes, output.instances, format, path,
                                       [&textures](TextureId id) { return textures.Find(id); });
    for (const std::string& texture : model.missingTextures)
        report.Problem({ProblemCode::ExtractNoTexture, ObjectKind::Texture, texture},
                       "WARNING: the level has no texture \"%s\"; its material keeps the "
                       "name.\n",
                       texture.c_str());
    // An empty list means that building failed. After this test the first element is the model
    // itself, whose path was checked at the top, which is why the loop below starts at 1.
    if (model.files.empty())
        return WriteFailed(env, path);
    // The files beside the model belong to it: the same rules hold for them.
    for (size_t i = 1; i < model.files.size(); ++i)
        if (auto refused = RefuseOutput(env, level, model.files[i].path, existing))
            return *refused;
    // Placed after the checks of all paths, so a dry run meets the same refusals as a real one.
    if (env.dryRun) {
        for (const ModelFile& file : model.files)
            LogDryRun(report, file.path, file.bytes.size());
        report.Log("Dry run: nothing was written.\n");
        return ExtractOutcome::Written;
    }
    report.Log("Writing %s to: \"%s\"\n", ModelFormatName(format), path.c_str());
    for (const ModelFile& file : model.files) {
        // Comparing addresses picks out the first file, which the line above has already named;
        // this works because the loop runs by reference.
        if (&file != &model.files.front())
            report.Log("  and: \"%s\"\n", file.path.c_str());
        env.diagnostics.Print("Saving: '%s'\n", file.path.c_str());
        // Each file is written atomically by itself, but not the set: a failure stops the loop,
        // and the files written before it stay.
        if (!WriteFileAtomically(file.path, file.bytes))
            return WriteFailed(env, file.path);
    }
    report.Log("done.\n");
    return ExtractOutcome::Written;
}
// Finds the model in the loaded level and writes it out. Positions are made relative to the
// base instance in `scene` itself, which is used up by it.
ExtractOutcome ExtractFromLoadedLevel(const ExtractEnvironment& env, const LevelFiles& level,
                                      Scene& scene, const std::string& modelName,
                                      const std::string& path, ExistingOutput existing) {
    Reporter& report = env.report;
    Instance* found = FindInstance(scene, modelName);
    if (found == nullptr)
        return Failed(env, ProblemCode::ExtractModelNotFound, modelName,
                      NotFoundText(scene, modelName));
    // The name may be that of a placed instance. "Tree07" with the mesh "Tree" leads to the
    // instance "Tree", which becomes the base; entering "Tree" leads to the same one.
    Instance* base = found->mesh ? FindInstance(scene, found->mesh->name) : nullptr;
    if (base == nullptr)
        return Failed(env, ProblemCode::ExtractNoBaseInstance, modelName, kNoBaseInstance);

    const ModelFormat format = ModelFormatOf(path);
    report.Log("Adding objects to output %s...\n", ModelFormatName(format));
    ModelCollection collection;
    // Added by hand before the walk, since CollectSubObjects adds only what it finds from here.
    collection.Add(base);
    CollectSubObjects(collection, scene, *base);

    SceneView output;
    // Written in scene order, so that the same level gives the same file every time.
    for (Mesh* mesh : collection.Meshes(scene)) {
        if (report.Detailed())
            report.Log("  Mesh: %s\n", mesh->name.c_str());
        output.meshes.push_back(mesh);
    }
    // Has to be a copy. The base is among the instances shifted below, and a reference to its
    // position would read zero for those that come after it.
    const Vector3 origin = base->position;
    std::vector<Instance*> instances = collection.Instances();
    // The collection is in the order of discovery, so the sort needs each instance's place in the
    // scene. Collected instances all come from this scene, so the lookups in the comparison find
    // an entry and do not insert one.
    std::unordered_map<const Instance*, size_t> sceneOrder;
    for (size_t i = 0; i < scene.instances.size(); ++i)
        sceneOrder.emplace(scene.instances[i].get(), i);
    std::sort(instances.begin(), instances.end(),
              [&](const Instance* a, const Instance* b) { return sceneOrder[a] < sceneOrder[b]; });
    for (Instance* instance : instances) {
        if (report.Detailed())
            report.Log("  Instance: %s\n", instance->name.c_str());
        // With the base at (10, 0, 5), an instance at (12, 1, 5) moves to (2, 1, 0) and the base
        // itself to the origin.
        for (int axis = 0; axis < 3; ++axis)
            instance->position[axis] -= origin[axis];
        output.instances.push_back(instance);
    }

    if (format == ModelFormat::Grf)
        return WriteGrfOutput(env, level, output, path, existing);
    return WriteModelOutput(env, level, output, format, path, existing);
}

} // namespace

bool ModelCollection::Contains(const Instance* instance) const {
    // Works only while sorted_ is ordered by address, which Add keeps up.
    return std::binary_search(sorted_.begin(), sorted_.end(), instance);
}

// The same pointers are held twice: instances_ in the order they were added, sorted_ by address
// for quick lookup. Nothing here checks for duplicates, so callers ask Contains first.
void ModelCollection::Add(Instance* instance) {
    instances_.push_back(instance);
    sorted_.insert(std::upper_bound(sorted_.begin(), sorted_.end(), instance), instance);
}

// Goes through the scene's meshes and not the instances, which gives scene order and lists a mesh
// shared by several instances once. An instance without a mesh puts a null into the set, which
// matches no mesh.
std::vector<Mesh*> ModelCollection::Meshes(const Scene& scene) const {
    std::unordered_set<const Mesh*> used;
    for (const Instance* instance : instances_)
        used.insert(instance->mesh);
    std::vector<Mesh*> meshes;
    for (const auto& mesh : scene.meshes) {
        if (used.contains(mesh.get()))
            meshes.push_back(mesh.get());
    }
    return meshes;
}

// The name index is built anew for each call and lives until Collect returns.
void CollectSubObjects(ModelCollection& collection, const Scene& scene, const Instance& instance) {
    Collect(collection, scene, InstanceIndex(scene), instance);
}

std::vector<FileFilter> ExtractOutputFilters() {
    return {{"Geometry files (.grf)", "*.grf"},
            {"Binary glTF models (.glb)", "*.glb"},
            {"glTF models (.gltf)", "*.gltf"},
            {"Wavefront OBJ models (.obj)", "*.obj"}};
}

// The parts are simply joined, so a directory has to end with its separator: "levels/" and "Tree"
// give "levels/Tree.grf".
std::string DefaultExtractPath(const std::string& directory, const std::string& modelName) {
    return directory + modelName + ".grf";
}

// Records the problem and closes the log entry itself, so a caller that gets false has only to
// stop.
bool LoadLevelToExtract(const ExtractEnvironment& env, const LevelFiles& level, Scene& scene) {
    Reporter& report = env.report;
    report.Log("Loading level...\n");
    LoadFailure failure;
    if (LoadScene(scene, level.grfPath, env.diagnostics, &failure))
        return true;
    report.Problem({ProblemCode::LevelGrfUnreadable, ObjectKind::File, level.grfPath},
                   "ERROR: Could not load \"%s\": %s\n", level.grfPath.c_str(),
                   DescribeLoadFailure(failure).c_str());
    report.Log("failed.\n");
    return false;
}

std::vector<std::string> BaseInstanceNames(const Scene& scene) {
    // The set sorts the names and drops repeated ones.
    std::set<std::string> names;
    for (const auto& instance : scene.instances) {
        if (instance->mesh != nullptr && instance->name == instance->mesh->name)
            names.insert(instance->name);
    }
    return {names.begin(), names.end()};
}

// Loads its own copy of the level for each call, so shifting the positions affects nobody else.
ExtractOutcome ExtractModel(const ExtractEnvironment& env, const LevelFiles& level,
                            const std::string& modelName, const std::string& path,
                            ExistingOutput existing) {
    env.report.Log("Model to export: \"%s\"\n", modelName.c_str());
    Scene scene;
    if (!LoadLevelToExtract(env, level, scene))
        return ExtractOutcome::Failed;
    return ExtractFromLoadedLevel(env, level, scene, modelName, path, existing);
}

// Works on the caller's scene and leaves it with shifted positions, so a further extraction needs
// a newly loaded one. `level` is still needed, for its textures and to protect its files.
ExtractOutcome ExtractModelFromScene(const ExtractEnvironment& env, const LevelFiles& level,
                                     Scene& scene, const std::string& modelName,
                                     const std::string& path, ExistingOutput existing) {
    env.report.Log("Model to export: \"%s\"\n", modelName.c_str());
    return ExtractFromLoadedLevel(env, level, scene, modelName, path, existing);
}

} // namespace ardunel
