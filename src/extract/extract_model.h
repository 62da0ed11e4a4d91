#pragma once

#include "level/level_files.h"
#include "scene/scene.h"

#include <string>
#include <vector>

namespace ardunel {

struct AppContext;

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

// Asks for the model's name and extracts it into the start directory.
void ExtractModelAction(AppContext& ctx, const LevelFiles& level);

// Extracts the model named `modelName` from the level into `outputPath` (empty: the start
// directory, named after the model). True when the file was written.
bool ExtractModel(AppContext& ctx, const LevelFiles& level, const std::string& modelName,
                  const std::string& outputPath);

} // namespace ardunel
