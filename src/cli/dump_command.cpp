/*
 * Loads a scene file and writes its contents either as JSON or as indented text. SceneToJson and
 * PrintScene walk the same data in the same order, meshes with their materials and value trees and
 * then instances, so a field added to one is needed in the other to keep them alike. Value trees
 * are handled by a recursive function on each side, with TypeWord naming the types for both.
 * RunDumpCommand loads the whole scene before it prints, so a file that cannot be read leaves
 * standard output empty.
 */
#include "cli/dump_command.h"

#include "cli/exit_codes.h"
#include "formats/container/container.h"

#include <nlohmann/json.hpp>
#include <string>

namespace ardunel {

namespace {

using nlohmann::json;

// A type outside the known ones still gets a word made from its number, such as "code 9", so a
// dump shows it instead of failing.
std::string TypeWord(ValueType type) {
    switch (type) {
    case ValueType::Bool:
        return "bool";
    case ValueType::Int:
        return "int";
    case ValueType::Float:
        return "float";
    case ValueType::String:
        return "string";
    case ValueType::Group:
        return "group";
    }
    return "code " + std::to_string(static_cast<int32_t>(type));
}

// Values nest at most a few levels in practice; the loader refuses deep trees.
json ValueToJson(const Value& value) {
    json node = {{"name", value.name}, {"type", TypeWord(value.type)}};
    // The type decides which accessor is used. A group has "members" in place of "value".
    switch (value.type) {
    case ValueType::Bool:
        node["value"] = value.BoolValue();
        break;
    case ValueType::Int:
        node["value"] = value.IntValue();
        break;
    case ValueType::Float:
        node["value"] = value.FloatValue();
        break;
    case ValueType::String:
        node["value"] = value.text;
        break;
    case ValueType::Group: {
        // Starts as an explicit array, so that a group without members gives [] and not null.
        json members = json::array();
        for (const auto& member : value.children)
            members.push_back(ValueToJson(*member));
        node["members"] = std::move(members);
        break;
    }
    // A value of unknown type keeps its name and type word but gets no "value" key.
    default:
        break;
    }
    return node;
}

json VectorToJson(const Vector3& v) {
    return json::array({v[0], v[1], v[2]});
}

} // namespace

// With importFields each mesh also gets its scale and centre; without it the keys are left out
// altogether, not set to null.
json SceneToJson(const Scene& scene, const std::string& path, bool importFields) {
    json meshes = json::array();
    for (const auto& mesh : scene.meshes) {
        json materials = json::array();
        for (const Material& material : mesh->materials)
            materials.push_back({{"texture", material.texture},
                                 {"opacity", material.opacity},
                                 {"bumpmap", material.bumpmap}});
        // Geometry type 1 is reported as format 1 and every other number as 2. The key "values" is
        // always there, and null when the mesh has no value tree.
        meshes.push_back({{"name", mesh->name},
                          {"geometryFormat", mesh->geometryType == 1 ? 1 : 2},
                          {"vertices", mesh->vertices.size()},
                          {"faces", mesh->faces.size()},
                          {"materials", std::move(materials)},
                          {"values", mesh->values ? ValueToJson(*mesh->values) : json()}});
        if (importFields) {
            // back() is the mesh just added, so this has to stay behind the push_back.
            meshes.back()["scale"] = mesh->scale;
            meshes.back()["centre"] = VectorToJson(mesh->centre);
        }
    }
    json instances = json::array();
    // The mesh's name is read through the instance's pointer without a test, so every instance
    // must have its mesh set.
    for (const auto& instance : scene.instances)
        instances.push_back({{"name", instance->name},
                             {"mesh", instance->mesh->name},
                             {"position", VectorToJson(instance->position)},
                             {"rotation", VectorToJson(instance->rotation)},
                             {"scale", instance->scale}});
    return {{"file", path}, {"meshes", std::move(meshes)}, {"instances", std::move(instances)}};
}

namespace {

// Prints one value per line and shows nesting by indentation alone: depth 0 starts after 6 spaces,
// two deeper than the "Values:" heading, and depth 2 after 10.
void PrintValue(std::FILE* out, const Value& value, int depth) {
    std::string indent(static_cast<size_t>(6 + 2 * depth), ' ');
    std::string type = TypeWord(value.type);
    switch (value.type) {
    case ValueType::Bool:
        std::fprintf(out, "%s%s %s = %s\n", indent.c_str(), type.c_str(), value.name.c_str(),
                     value.BoolValue() ? "true" : "false");
        break;
    case ValueType::Int:
        std::fprintf(out, "%s%s %s = %d\n", indent.c_str(), type.c_str(), value.name.c_str(),
                     value.IntValue());
        break;
    // %g keeps six significant digits, so 1234567 prints as 1.23457e+06. The JSON form does not
    // round in this way.
    case ValueType::Float:
        std::fprintf(out, "%s%s %s = %g\n", indent.c_str(), type.c_str(), value.name.c_str(),
                     static_cast<double>(value.FloatValue()));
        break;
    case ValueType::String:
        std::fprintf(out, "%s%s %s = \"%s\"\n", indent.c_str(), type.c_str(), value.name.c_str(),
                     value.text.c_str());
        break;
    // Members go one level deeper right after their group's line, and no closing line follows.
    case ValueType::Group:
        std::fprintf(out, "%s%s %s\n", indent.c_str(), type.c_str(), value.name.c_str());
        for (const auto& member : value.children)
            PrintValue(out, *member, depth + 1);
        break;
    default:
        std::fprintf(out, "%s%s %s\n", indent.c_str(), type.c_str(), value.name.c_str());
        break;
    }
}

// Writes no line break, and the label brings its own separator, so that PrintScene can build one
// line from several calls.
void PrintVector(std::FILE* out, const char* label, const Vector3& v) {
    std::fprintf(out, "%s (%g, %g, %g)", label, static_cast<double>(v[0]),
                 static_cast<double>(v[1]), static_cast<double>(v[2]));
}

} // namespace

// The counterpart of SceneToJson for reading by eye. The counts stand in front of the lists, so an
// empty scene still prints "Meshes: 0" and "Instances: 0".
void PrintScene(std::FILE* out, const Scene& scene, const std::string& path, bool importFields) {
    std::fprintf(out, "File: %s\n", path.c_str());
    std::fprintf(out, "Meshes: %zu\n", scene.meshes.size());
    for (const auto& mesh : scene.meshes) {
        std::fprintf(out, "  Mesh %s: format %d, %zu vertices, %zu faces, %zu materials\n",
                     mesh->name.c_str(), mesh->geometryType == 1 ? 1 : 2, mesh->vertices.size(),
                     mesh->faces.size(), mesh->materials.size());
        if (importFields) {
            std::fprintf(out, "    Import scale %g,", static_cast<double>(mesh->scale));
            PrintVector(out, " centre", mesh->centre);
            std::fprintf(out, "\n");
        }
        // Materials are numbered from 0, which matches their positions in the JSON array.
        for (size_t i = 0; i < mesh->materials.size(); ++i) {
            const Material& material = mesh->materials[i];
            std::fprintf(out, "    Material %zu: texture \"%s\", opacity \"%s\", bumpmap \"%s\"\n",
                         i, material.texture.c_str(), material.opacity.c_str(),
                         material.bumpmap.c_str());
        }
        if (mesh->values) {
            std::fprintf(out, "    Values:\n");
            PrintValue(out, *mesh->values, 0);
        }
    }
    std::fprintf(out, "Instances: %zu\n", scene.instances.size());
    for (const auto& instance : scene.instances) {
        std::fprintf(out, "  Instance %s: mesh %s,", instance->name.c_str(),
                     instance->mesh->name.c_str());
        PrintVector(out, " position", instance->position);
        PrintVector(out, ", rotation", instance->rotation);
        std::fprintf(out, ", scale %g\n", static_cast<double>(instance->scale));
    }
}

// The failure record is filled while loading and serves only to word the error. An unreadable file
// returns kExitVerifyErrors. Both forms leave out the import fields.
int RunDumpCommand(const DumpOptions& options, const Diagnostics& diagnostics, std::FILE* out,
                   std::FILE* err) {
    Scene scene;
    LoadFailure failure;
    if (!LoadScene(scene, options.path, diagnostics, &failure)) {
        std::fprintf(err, "ardunel-cli: cannot read '%s': %s\n", options.path.c_str(),
                     DescribeLoadFailure(failure).c_str());
        return kExitVerifyErrors;
    }
    // By default dump throws on text that is not valid UTF-8, so a single odd name would end the
    // command with an exception. PrintScene needs no such care, as it passes the bytes on
    // unchanged.
    if (options.json) {
        // Names are byte strings from the file; bytes that are not UTF-8 are replaced.
        std::string text = SceneToJson(scene, options.path, false)
                               .dump(2, ' ', false, json::error_handler_t::replace);
        std::fprintf(out, "%s\n", text.c_str());
    } else {
        PrintScene(out, scene, options.path, false);
    }
    return kExitOk;
}

} // namespace ardunel
