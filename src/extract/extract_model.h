#pragma once

#include "level/level_files.h"
#include "model/scene.h"
#include "ui/user_interface.h"

#include <string>
#include <vector>

namespace ardunel {

class Diagnostics;
class Reporter;

// The instances that make up a model: the base instance and everything its mesh's KScript ties
// to it, each once, in the order found.
class ModelCollection {
public:
    bool Contains(const Instance* instance) const;
    void Add(Instance* instance);
    const std::vector<Instance*>& Instances() const { return instances_; }
    // The meshes of the collected instances, each once, in scene order.
    std::vector<Mesh*> Meshes(const Scene& scene) const;

private:
    std::vector<Instance*> instances_;
    std::vector<const Instance*> sorted_; // for Contains
};

// Adds to the collection the instances tied to `instance`: those its mesh's string values name
// (followed recursively), its joints ("$J" + mesh name prefix) and the "CMagnet" instances naming
// it as master or slave object.
void CollectSubObjects(ModelCollection& collection, const Scene& scene, const Instance& instance);

// What an extraction needs of the program around it: where its lines go, the user to tell when
// the model is not found, where the scene code's diagnostics go, and whether it is a dry run
// (everything up to writing the output file, which it only describes).
struct ExtractEnvironment {
    Reporter& report;
    UserInterface& ui;
    const Diagnostics& diagnostics;
    bool dryRun = false;
};

// The kinds of file the Extract Model action offers, the geometry file first.
std::vector<FileFilter> ExtractOutputFilters();

// The file a model is extracted to when the user names none: the model's name with the ending
// ".grf", in `directory` (which ends in a separator).
std::string DefaultExtractPath(const std::string& directory, const std::string& modelName);

// What an extraction does when its output file exists already.
enum class ExistingOutput {
    Ask,     // asks the user whether to replace it
    Replace, // replaces it without asking
    Keep,    // keeps it and writes nothing
};

// How an extraction ended.
enum class ExtractOutcome {
    Written,
    Failed,      // nothing written: no such model, an unreadable level, an output path naming one
                 // of the level's own files, or a write that failed
    NotReplaced, // nothing written: the output file exists and was not to be replaced
};

// Extracts the model named `modelName` from the level into the file at `path`: a ".glb",
// ".gltf" or ".obj" model with its textures as PNG (see BuildModelFiles; a texture the level
// lacks costs a WARNING), any other path a geometry file. The level's own files are never written
// over, whatever `existing` says, and the files a model writes beside it follow the same rules
// as the model file. A dry run asks nothing and ends with Written once it has said which files
// it would write and how long.
ExtractOutcome ExtractModel(const ExtractEnvironment& env, const LevelFiles& level,
                            const std::string& modelName, const std::string& path,
                            ExistingOutput existing = ExistingOutput::Ask);

// Reads the level's geometry file for an extraction. Logs "Loading level..." and, when the
// file cannot be read, its ERROR line and "failed.".
bool LoadLevelToExtract(const ExtractEnvironment& env, const LevelFiles& level, Scene& scene);

// The names of the level's base instances, each once, in byte order. A model's base instance
// is its own copy, named like its mesh, that its placed instances refer to: the names a model
// can be extracted by for certain.
std::vector<std::string> BaseInstanceNames(const Scene& scene);

// ExtractModel over a level read already by LoadLevelToExtract, whose scene it uses up: the
// positions of the model's instances are moved in it.
ExtractOutcome ExtractModelFromScene(const ExtractEnvironment& env, const LevelFiles& level,
                                     Scene& scene, const std::string& modelName,
                                     const std::string& path,
                                     ExistingOutput existing = ExistingOutput::Ask);

} // namespace ardunel
