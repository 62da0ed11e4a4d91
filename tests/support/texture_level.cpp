/*
 * Builds a small level on disk from meshes in memory and takes snapshots of directories for
 * comparison. The level's geometry, scene and texture directory go through the program's own
 * writers, while the page file is filled with a byte pattern. File times are set to fixed values
 * last, so a later snapshot can reveal a rewritten file even if its bytes are the same.
 */
#include "support/texture_level.h"

#include "formats/container/container.h"
#include "formats/textures/pid_writer.h"
#include "platform/file_system.h"

#include <filesystem>
#include <stdexcept>

namespace ardunel::test {

std::unique_ptr<Mesh> TexturedMesh(const std::string& name, std::vector<Material> materials,
                                   std::optional<float> diffuse) {
    auto mesh = CreateMesh();
    mesh->name = name;
    mesh->geometryType = 2;
    for (size_t m = 0; m < materials.size(); ++m) {
        // Taken before the corners are added, so each material gets vertices of its own: material
        // 1 starts at 3 and its face uses 3, 4 and 5.
        auto first = static_cast<uint32_t>(mesh->vertices.size());
        for (int corner = 0; corner < 3; ++corner) {
            Vertex vertex;
            vertex.position = {static_cast<float>(m), static_cast<float>(corner), 0};
            vertex.uv = {0.5f * corner, 0.25f};
            vertex.normal = {0, 0, 1};
            mesh->vertices.push_back(vertex);
        }
        mesh->faces.push_back({first, first + 1, first + 2, static_cast<uint32_t>(m), 1});
    }
    // Moved only now, because the loop above counts the materials.
    mesh->materials = std::move(materials);
    auto group = MakeValue(ValueType::Group, name);
    if (diffuse) {
        auto value = MakeValue(ValueType::Float, "Diffuse");
        value->SetFloat(*diffuse);
        group->children.push_back(std::move(value));
    }
    mesh->values = std::move(group);
    return mesh;
}

// `dir_` is a member and already built when the body runs, so a throw from here still removes the
// directory.
TextureLevel::TextureLevel(std::vector<std::unique_ptr<Mesh>> meshes, const Options& options)
    : withSpz_(options.withSpz) {
    Scene scene;
    for (auto& mesh : meshes) {
        auto instance = std::make_unique<Instance>();
        instance->name = mesh->name;
        // The instance keeps a plain pointer, which stays valid when the mesh's ownership moves to
        // the scene below. Both are needed only until the files are written.
        instance->mesh = mesh.get();
        scene.instances.push_back(std::move(instance));
        scene.meshes.push_back(std::move(mesh));
    }
    const Diagnostics quiet;
    LevelFiles files = Files();
    if (!WriteGrf(scene, files.grfPath, quiet) || !WriteScn(files.scnPath, files.grfPath, quiet) ||
        !WritePid(options.directory, files.pidPath))
        throw std::runtime_error("cannot write the test level");
    std::vector<uint8_t> swp(options.swpSize);
    for (size_t i = 0; i < swp.size(); ++i)
        swp[i] = static_cast<uint8_t>(i * 13 + 5);
    // The names written here must match those in Files(), which the time stamps below rely on.
    dir_.Write("level-130.swp", swp);
    if (withSpz_)
        dir_.Write("level-130.spz", std::vector<uint8_t>{1, 2, 3, 4, 'S', 'Z', 'D', 'D'});
    // Has to follow all the writes, since each write would set a new time.
    for (const std::string& path : {files.scnPath, files.grfPath, files.pidPath, files.swpPath})
        SetLastWriteTime(path, kOldTime);
    if (withSpz_)
        SetLastWriteTime(files.spzPath, kSpzTime);
    std::filesystem::create_directories(TextureDir());
}

LevelFiles TextureLevel::Files() const {
    LevelFiles files;
    files.name = "level";
    files.scnPath = dir_.File("level.scn");
    files.grfPath = dir_.File("level.grf");
    files.pidPath = dir_.File("level-130.pid");
    files.swpPath = dir_.File("level-130.swp");
    // An empty path stands for a level without this file.
    files.spzPath = withSpz_ ? dir_.File("level-130.spz") : std::string();
    return files;
}

std::string TextureLevel::WriteBitmap(const std::string& name, const TestBitmap& bitmap) const {
    return dir_.Write("textures/" + name, EncodeBitmap(bitmap));
}

FileSnapshot SnapshotTree(const std::string& directory) {
    FileSnapshot files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
        std::string path = entry.path().string();
        // The directory test follows links, so links are excluded explicitly; a link to a regular
        // file is recorded with its target's bytes.
        if (entry.is_directory() && !entry.is_symlink())
            files[path + "/"] = {};
        else if (entry.is_regular_file())
            files[path] = {ReadFileBytes(path), GetLastWriteTime(path)};
    }
    return files;
}

// Looks at the top level only, so bitmaps under "textures/" do not alter the result, but a stray
// file left beside the level's own does.
FileSnapshot TextureLevel::Snapshot() const {
    FileSnapshot files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        if (!entry.is_regular_file())
            continue;
        std::string path = entry.path().string();
        files[path] = {ReadFileBytes(path), GetLastWriteTime(path)};
    }
    return files;
}

} // namespace ardunel::test
