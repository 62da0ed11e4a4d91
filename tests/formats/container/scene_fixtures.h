/*
 * Builds small scenes in memory and gives the container tests a second, independent way to look
 * inside the bytes made from them. MakeLevel puts a whole scene together from MakeMesh,
 * MakeIntValue and AddInstance, while tests with narrower needs call those directly. On the byte
 * side, WordAt and PutWord read and patch little-endian words, and DirectoryOf and EntryOfKind
 * build on WordAt to find a section. A test can therefore build a valid file, locate a field and
 * change it without asking the reader under test. Compress makes compressed copies through an
 * external tool.
 */
#pragma once

#include "base/byte_cursor.h"
#include "formats/container/container.h"
#include "model/scene.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ardunel::test {

// Passed wherever a test does not look at the messages; ReportsProgressAndMissingFiles builds its
// own Diagnostics over a stream instead.
inline const Diagnostics kQuiet;

// A mesh of `faceCount` triangles whose faces each have three vertices of their own, in face
// order: the shape format 1 files load as, so that both formats survive a round trip.
inline std::unique_ptr<Mesh> MakeMesh(const std::string& name, int geometryType, int faceCount,
                                      int materialCount) {
    auto mesh = CreateMesh();
    mesh->name = name;
    mesh->geometryType = geometryType;
    mesh->geometryVector = {0.5f, -1.0f, 2.0f};
    mesh->colour = {10, 20, 30};
    for (int f = 0; f < faceCount; ++f) {
        for (int corner = 0; corner < 3; ++corner) {
            Vertex vertex;
            float base = static_cast<float>(f);
            // Corner 1 is one unit along x and corner 2 one unit along y, so no triangle collapses
            // to a line. Face 2 has the corners (2, 1, -2), (3, 1, -2) and (2, 2, -2).
            vertex.position = {base + (corner == 1), base * 0.5f + (corner == 2), -base};
            // Format 1 keeps texture coordinates only in the mapping of a textured mesh.
            if (geometryType != 1 || materialCount > 0)
                vertex.uv = {0.25f * corner, 0.5f + f};
            vertex.normal = {0, 0, corner == 0 ? 1.0f : -1.0f};
            mesh->vertices.push_back(vertex);
        }
        auto first = static_cast<uint32_t>(f * 3);
        // Materials are dealt out in turn: three faces over two materials get 0, 1, 0. The test
        // for a zero count also keeps the remainder from dividing by zero.
        uint32_t material = materialCount > 0 ? static_cast<uint32_t>(f % materialCount) : 0;
        // Outside format 1 the flags differ from face to face and are not 0, so a lost or swapped
        // value shows up in a comparison.
        uint32_t flags = geometryType == 1 ? 0 : static_cast<uint32_t>(f + 1);
        mesh->faces.push_back({first, first + 1, first + 2, material, flags});
    }
    // Material 0 has a texture alone, material 1 also has the second and third names, and later
    // ones have the second but not the third. Two materials are thus enough to cover both empty
    // and filled names.
    for (int m = 0; m < materialCount; ++m)
        mesh->materials.push_back({name + "_" + std::to_string(m) + ".bmp", m == 0 ? "" : "op.bmp",
                                   m == 1 ? "bump.bmp" : ""});
    if (materialCount > 0)
        mesh->materialTail = {1, 2, 3, 4, 5};
    return mesh;
}

inline std::unique_ptr<Value> MakeIntValue(const std::string& name, int32_t number) {
    auto value = MakeValue(ValueType::Int, name);
    value->SetInt(number);
    return value;
}

// The instance keeps a plain pointer, so the mesh must outlive it; the callers pass meshes the
// same scene holds. The returned reference points at the heap object, not at the vector's slot,
// and stays good when more instances are added.
inline Instance& AddInstance(Scene& scene, const std::string& name, Mesh* mesh) {
    auto instance = std::make_unique<Instance>();
    instance->name = name;
    instance->mesh = mesh;
    instance->position = {1, 2, 3};
    instance->rotation = {0.1f, 0.2f, 0.3f};
    instance->scale = 1.5f;
    scene.instances.push_back(std::move(instance));
    return *scene.instances.back();
}

// A level with both geometry formats, materials, values and instances.
inline Scene MakeLevel() {
    Scene scene;
    scene.meshes.push_back(MakeMesh("Rock", 1, 2, 1));
    scene.meshes.push_back(MakeMesh("Tree", 2, 3, 2));
    scene.meshes.push_back(MakeMesh("Sky", 2, 1, 0));
    auto group = MakeValue(ValueType::Group, "Rock");
    group->children.push_back(MakeIntValue("Height", 5));
    auto text = MakeValue(ValueType::String, "Class");
    text->text = "CStatic";
    group->children.push_back(std::move(text));
    scene.meshes[0]->values = std::move(group);
    auto treeGroup = MakeValue(ValueType::Group, "Tree");
    auto inner = MakeValue(ValueType::Group, "Leaves");
    auto flag = MakeValue(ValueType::Bool, "Solid");
    flag->SetBool(true);
    inner->children.push_back(std::move(flag));
    treeGroup->children.push_back(std::move(inner));
    scene.meshes[1]->values = std::move(treeGroup);
    // The meshes must already be in the scene here, because their addresses are taken. Tree is
    // shown twice, so one mesh with values has two instances, and Sky has neither materials nor
    // values.
    AddInstance(scene, "Rock", scene.meshes[0].get());
    AddInstance(scene, "Tree", scene.meshes[1].get());
    AddInstance(scene, "Tree02", scene.meshes[1].get());
    AddInstance(scene, "Sky", scene.meshes[2].get());
    return scene;
}

// Starts from the highest byte, so the bytes 78 56 34 12 give 0x12345678. An offset too close to
// the end throws from at() instead of reading past the vector.
inline uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | bytes.at(offset + i);
    return value;
}

inline void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

// The directory of a container file, decoded independently of the reader under test.
struct TestEntry {
    // The self word is how other records refer to an entry: the reader tests write it into mesh
    // records and instance records.
    uint32_t nameId, offset, size, kind, self;
};

// The entry count is the word at byte 8, and entries of 32 bytes start at byte 48, so entry 2 is
// at 112. The words at +4, +16 and +20 are skipped. Kinds are read from the bytes as they stand,
// so a patched kind changes what a later lookup finds.
inline std::vector<TestEntry> DirectoryOf(const std::vector<uint8_t>& bytes) {
    std::vector<TestEntry> entries;
    uint32_t count = WordAt(bytes, 8);
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = 48 + i * 32;
        entries.push_back({WordAt(bytes, at), WordAt(bytes, at + 8), WordAt(bytes, at + 12),
                           WordAt(bytes, at + 24), WordAt(bytes, at + 28)});
    }
    return entries;
}

// The countdown runs only on entries whose kind matches, so a which of 1 gives the second match in
// directory order. Throwing when there is none stops a test from patching a wrong place.
inline TestEntry EntryOfKind(const std::vector<TestEntry>& entries, uint32_t kind, int which = 0) {
    for (const auto& entry : entries) {
        if (entry.kind == kind && which-- == 0)
            return entry;
    }
    throw std::runtime_error("no such entry");
}

// Compresses a file with mscompress (Debian's twin of the COMPRESS tool), which writes NAME_
// beside NAME; empty when the tool is missing. It mishandles inputs under 16 bytes.
inline std::string Compress(const TempDir& dir, const std::string& name) {
    std::string command = "mscompress '" + dir.File(name) + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(dir.File(name + "_")))
        return {};
    return dir.File(name + "_");
}

} // namespace ardunel::test
