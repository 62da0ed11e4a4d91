#include "formats/container/level_check.h"

#include "formats/container/container.h"
#include "model/value.h"

#include <cmath>
#include <cstdio>
#include <span>
#include <string_view>

namespace ardunel {

namespace {

using Problems = std::vector<std::string>;

// Names can be thousands of bytes long; a message shows their start. A zero byte would end the
// message's line early, so it is shown as "\0".
std::string Quoted(const std::string& name) {
    constexpr size_t kShownBytes = 40;
    std::string shown;
    for (size_t i = 0; i < name.size() && i < kShownBytes; ++i)
        shown += name[i] == '\0' ? std::string("\\0") : std::string(1, name[i]);
    return "\"" + shown + (name.size() > kShownBytes ? "...\"" : "\"");
}

// ` (class "CDoor")` when the mesh's script gives a class, else nothing.
std::string ClassOf(const Mesh* mesh) {
    std::string objectClass = mesh != nullptr ? GetClass(mesh->values.get()) : std::string();
    return objectClass.empty() ? std::string() : " (class " + Quoted(objectClass) + ")";
}

// The mesh, or the instance, with the class its script gives it when it has one.
std::string Described(const char* kind, const std::string& name, const Mesh* mesh) {
    return std::string(kind) + " " + Quoted(name) + ClassOf(mesh);
}

std::string Numbers(std::span<const float> values) {
    std::string text;
    for (float value : values) {
        char number[32];
        std::snprintf(number, sizeof(number), "%g", static_cast<double>(value));
        text += (text.empty() ? "" : ", ") + std::string(number);
    }
    return text;
}

bool AllFinite(std::span<const float> values) {
    for (float value : values) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

// `kind` says what the name is ("The mesh name" and the like), `where` gives whose it is. Names
// of the name table have a length limit; value names are stored as zero-terminated texts of any
// length, so only a zero byte breaks them. The texts of a message are put together only when
// there is a problem to report: a level holds millions of names and numbers, nearly all fine.
enum class NameStore { NameTable, ValueTable };

bool NameFits(const std::string& name, NameStore store) {
    if (store == NameStore::NameTable && name.size() > kMaxLevelNameLength)
        return false;
    return name.find('\0') == std::string::npos;
}

template <typename Where>
void CheckName(const std::string& name, std::string_view kind, Where where, Problems& problems,
               NameStore store = NameStore::NameTable) {
    if (NameFits(name, store))
        return;
    const std::string named = std::string(kind) + " " + Quoted(name) + where();
    if (store == NameStore::NameTable && name.size() > kMaxLevelNameLength) {
        problems.push_back(named + " is " + std::to_string(name.size()) +
                           " bytes long; a level holds names of at most " +
                           std::to_string(kMaxLevelNameLength) + " bytes");
    } else {
        problems.push_back(named + " holds a zero byte, which a level cannot store");
    }
}

template <typename What>
void CheckNumbers(std::span<const float> values, What what, Problems& problems) {
    if (!AllFinite(values))
        problems.push_back(what() + " is not finite (" + Numbers(values) + ")");
}

void CheckValue(const Value& value, const std::string& meshName, Problems& problems) {
    auto where = [&meshName] { return " in the script of mesh " + Quoted(meshName); };
    CheckName(value.name, "The value name", where, problems, NameStore::ValueTable);
    if (value.type == ValueType::Float) {
        float number = value.FloatValue();
        CheckNumbers(
            {&number, 1}, [&] { return "The float value " + Quoted(value.name) + where(); },
            problems);
    }
    if (value.IsGroup()) {
        for (const auto& member : value.children)
            CheckValue(*member, meshName, problems);
    }
}

bool VertexFinite(const Vertex& vertex) {
    return AllFinite(vertex.position) && AllFinite(vertex.normal) && AllFinite(vertex.uv);
}

// One line for all the vertices of a mesh: a broken import can spoil thousands of them.
template <typename Described>
void CheckVertices(const Mesh& mesh, Described described, Problems& problems) {
    size_t count = 0;
    size_t first = 0;
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        if (!VertexFinite(mesh.vertices[i]) && count++ == 0)
            first = i;
    }
    if (count != 0)
        problems.push_back(described() +
                           " has a position, normal or texture coordinate that is not finite in " +
                           std::to_string(count) + " of its vertices (the first is vertex " +
                           std::to_string(first) + ")");
}

void CheckMesh(const Mesh& mesh, Problems& problems) {
    auto described = [&mesh] { return Described("mesh", mesh.name, &mesh); };
    CheckName(
        mesh.name, "The mesh name", [&mesh] { return ClassOf(&mesh); }, problems);
    auto where = [&mesh] { return " of mesh " + Quoted(mesh.name); };
    for (const Material& material : mesh.materials) {
        CheckName(material.texture, "The texture name", where, problems);
        CheckName(material.opacity, "The opacity map name", where, problems);
        CheckName(material.bumpmap, "The bump map name", where, problems);
    }
    CheckNumbers(
        mesh.geometryVector, [&] { return "The geometry vector of " + described(); }, problems);
    CheckVertices(
        mesh, [&] { return "The " + described(); }, problems);
    if (mesh.values)
        CheckValue(*mesh.values, mesh.name, problems);
}

void CheckInstance(const Instance& instance, Problems& problems) {
    auto described = [&instance] { return Described("instance", instance.name, instance.mesh); };
    CheckName(
        instance.name, "The instance name", [&instance] { return ClassOf(instance.mesh); },
        problems);
    CheckNumbers(
        instance.position, [&] { return "The position of " + described(); }, problems);
    CheckNumbers(
        instance.rotation, [&] { return "The rotation of " + described(); }, problems);
    CheckNumbers(
        {&instance.scale, 1}, [&] { return "The scale of " + described(); }, problems);
}

void CheckScnPath(const std::string& grfPath, Problems& problems) {
    const std::string forGame = GrfPathForGame(grfPath);
    std::string problem;
    if (!StoredGrfPath(forGame, &problem))
        problems.push_back("The scene file cannot store the geometry file's path \"" + forGame +
                           "\": " + problem);
}

std::string MeshDifference(const Mesh& written, const Mesh& read) {
    if (written.name != read.name)
        return "is named " + Quoted(read.name);
    if (written.faces.size() != read.faces.size())
        return "has " + std::to_string(read.faces.size()) + " faces instead of " +
               std::to_string(written.faces.size());
    // Format 1 stores three vertices per face, whatever the mesh shared.
    if (written.geometryType != 1 && written.vertices.size() != read.vertices.size())
        return "has " + std::to_string(read.vertices.size()) + " vertices instead of " +
               std::to_string(written.vertices.size());
    if (written.materials != read.materials)
        return "has other materials";
    return {};
}

std::string InstanceDifference(const Instance& written, const Instance& read) {
    if (written.name != read.name)
        return "is named " + Quoted(read.name);
    if (read.mesh == nullptr || written.mesh->name != read.mesh->name)
        return "shows another mesh";
    if (written.position != read.position || written.rotation != read.rotation ||
        written.scale != read.scale)
        return "is placed elsewhere";
    return {};
}

// Compares each object of the file as it is read with the object of the scene at its place in
// the list, so that no second copy of the level is held. The differences wait for the end of the
// read: a file with other counts, or one that does not load, gets one line for that instead.
class ReadBackComparison : public SceneVisitor {
public:
    explicit ReadBackComparison(const Scene& written) : written_(written) {}

    void VisitMesh(const Mesh& read) override {
        size_t at = meshesRead_++;
        if (at >= written_.meshes.size())
            return;
        std::string difference = MeshDifference(*written_.meshes[at], read);
        if (!difference.empty())
            differences_.push_back(kPrefix + "mesh " + Quoted(written_.meshes[at]->name) +
                                   " changed: it " + difference);
    }

    void VisitInstance(const Instance& read) override {
        size_t at = instancesRead_++;
        if (at >= written_.instances.size())
            return;
        std::string difference = InstanceDifference(*written_.instances[at], read);
        if (!difference.empty())
            instanceDifferences_.push_back(kPrefix + "instance " +
                                           Quoted(written_.instances[at]->name) + " changed: it " +
                                           difference);
    }

    // The lines for a file that was read whole: meshes first, then instances, as they were
    // listed when the comparison was made on two loaded scenes.
    void Report(Problems& problems) const {
        if (written_.meshes.size() != meshesRead_ || written_.instances.size() != instancesRead_) {
            problems.push_back(kPrefix + "with " + std::to_string(meshesRead_) + " meshes and " +
                               std::to_string(instancesRead_) + " instances instead of " +
                               std::to_string(written_.meshes.size()) + " and " +
                               std::to_string(written_.instances.size()));
            return;
        }
        problems.insert(problems.end(), differences_.begin(), differences_.end());
        problems.insert(problems.end(), instanceDifferences_.begin(), instanceDifferences_.end());
    }

private:
    inline static const std::string kPrefix = "The new geometry file reads back ";
    const Scene& written_;
    size_t meshesRead_ = 0;
    size_t instancesRead_ = 0;
    Problems differences_;
    Problems instanceDifferences_;
};

// Encodes the geometry file with the writer of the save and reads it with the program's reader.
void CheckReadBack(Scene& scene, Problems& problems, std::vector<uint8_t>& bytes) {
    const Diagnostics quiet;
    bytes = BuildGrf(SceneView(scene), quiet);
    if (bytes.empty()) {
        problems.push_back("The new geometry file cannot be put together: its records do not "
                           "match the directory planned for them");
        return;
    }
    ReadBackComparison comparison(scene);
    LoadFailure failure;
    if (!VisitSceneBytes(bytes, comparison, quiet, &failure)) {
        problems.push_back("The new geometry file would not load: " + DescribeLoadFailure(failure));
        return;
    }
    comparison.Report(problems);
}

} // namespace

std::vector<std::string> CheckLevelBeforeSave(Scene& scene, const std::string& grfPath,
                                              std::vector<uint8_t>& grfBytes) {
    grfBytes.clear();
    Problems problems;
    for (const auto& mesh : scene.meshes)
        CheckMesh(*mesh, problems);
    for (const auto& instance : scene.instances)
        CheckInstance(*instance, problems);
    CheckScnPath(grfPath, problems);
    // A level that breaks the rules above fails to load for the same reasons; the lines already
    // say which.
    if (problems.empty())
        CheckReadBack(scene, problems, grfBytes);
    if (!problems.empty())
        grfBytes.clear();
    return problems;
}

} // namespace ardunel
