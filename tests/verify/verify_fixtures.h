#pragma once

#include "model/scene.h"
#include "model/value.h"
#include "verify/verification_state.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ardunel::test {

inline std::unique_ptr<Value> Str(std::string name, std::string text) {
    auto value = MakeValue(ValueType::String, std::move(name));
    value->text = std::move(text);
    return value;
}

inline std::unique_ptr<Value> Int(std::string name, int32_t number) {
    auto value = MakeValue(ValueType::Int, std::move(name));
    value->SetInt(number);
    return value;
}

inline std::unique_ptr<Value> Bool(std::string name, bool flag) {
    auto value = MakeValue(ValueType::Bool, std::move(name));
    value->SetBool(flag);
    return value;
}

inline std::unique_ptr<Value> Float(std::string name, float number) {
    auto value = MakeValue(ValueType::Float, std::move(name));
    value->SetFloat(number);
    return value;
}

template <typename... Members> std::unique_ptr<Value> Group(std::string name, Members... members) {
    auto group = MakeValue(ValueType::Group, std::move(name));
    (group->children.push_back(std::move(members)), ...);
    return group;
}

// A scene built in memory and the state of a verification run over it, collecting the messages.
// Build the scene first: the state indexes its names when it is made.
struct VerifyFixture {
    Scene scene;
    std::vector<std::string> messages;
    std::unique_ptr<VerificationState> state;

    VerificationState& State() {
        if (!state)
            state = std::make_unique<VerificationState>(
                scene, [this](const std::string& text) { messages.push_back(text); });
        return *state;
    }

    // A mesh with one valid triangle and one material, so that only what a test adds is reported.
    Mesh* AddMesh(const std::string& name, std::unique_ptr<Value> values = nullptr) {
        auto mesh = CreateMesh();
        mesh->name = name;
        mesh->vertices.resize(3);
        mesh->faces.push_back(Face{0, 1, 2, 0, 0});
        mesh->materials.push_back(Material{"wood.bmp", "", ""});
        mesh->values = std::move(values);
        scene.meshes.push_back(std::move(mesh));
        return scene.meshes.back().get();
    }

    Instance* AddInstance(const std::string& name, Mesh* mesh) {
        auto instance = std::make_unique<Instance>();
        instance->name = name;
        instance->mesh = mesh;
        scene.instances.push_back(std::move(instance));
        return scene.instances.back().get();
    }
};

} // namespace ardunel::test
