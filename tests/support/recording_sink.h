#pragma once

#include "import/three_ds_convert.h"
#include "model/scene.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ardunel::test {

// Keeps what a conversion hands over, as an import set would: instances are kept when a mesh
// of their mesh name was handed over before, and dropped otherwise. Tests, fuzz targets and
// benchmarks share it.
struct RecordingSink {
    // Looks at each mesh as it is handed over, before it is kept.
    std::function<void(const Mesh&)> check;
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<std::string> lines;
    std::vector<std::string> rejected; // names of instances without a mesh
    std::vector<ThreeDsEmbeddedImage> images;

    ThreeDsSink Sink() {
        ThreeDsSink sink;
        sink.addMesh = [this](std::unique_ptr<Mesh> mesh, const std::string&) {
            if (check)
                check(*mesh);
            meshes.push_back(std::move(mesh));
        };
        sink.addInstance = [this](std::unique_ptr<Instance> instance, const std::string& meshName,
                                  const std::string&) -> Mesh* {
            for (auto& mesh : meshes)
                if (mesh->name == meshName) {
                    instance->mesh = mesh.get();
                    instances.push_back(std::move(instance));
                    return mesh.get();
                }
            rejected.push_back(instance->name);
            return nullptr;
        };
        sink.report = [this](const ProblemInfo&, const std::string& line) {
            lines.push_back(line);
        };
        sink.addEmbeddedImage = [this](ThreeDsEmbeddedImage&& image, const std::string&) {
            images.push_back(std::move(image));
        };
        return sink;
    }

    const Mesh* FindMesh(const std::string& name) const {
        for (auto& mesh : meshes)
            if (mesh->name == name)
                return mesh.get();
        return nullptr;
    }
    const Instance* FindInstance(const std::string& name) const {
        for (auto& instance : instances)
            if (instance->name == name)
                return instance.get();
        return nullptr;
    }
};

} // namespace ardunel::test
