#include "formats/container/container.h"
#include "formats/container/container_layout.h"
#include "formats/container/container_records.h"
#include "formats/container/scene_writer.h"
#include "platform/file_system.h"

#include <absl/container/flat_hash_set.h>

namespace ardunel {

namespace {

// Bytes of the value-table records of a tree, a little more than they take.
size_t ValueBytes(const Value& value) {
    size_t size = 64 + value.name.size() + value.text.size() + 8 * value.children.size();
    for (const auto& member : value.children)
        size += ValueBytes(*member);
    return size;
}

// A little more than the file will take, so that the output buffer is allocated once: a
// buffer that grows midway copies everything written so far.
size_t ExpectedSize(const SceneView& view) {
    size_t size = 4096 + view.instances.size() * 64;
    for (const Mesh* mesh : view.meshes) {
        size += 1024 + (mesh->keptGeometry.size() + mesh->keptMapping.size()) * 4;
        if (mesh->keptGeometry.empty())
            size += mesh->vertices.size() * 64 + mesh->faces.size() * 80;
        size += mesh->materials.size() * 48;
        if (mesh->values)
            size += ValueBytes(*mesh->values);
    }
    return size;
}

// The meshes of the file. An instance of any other mesh would name a wrong record; it is left
// out.
class WrittenMeshes {
public:
    explicit WrittenMeshes(const SceneView& view) {
        meshes_.reserve(view.meshes.size());
        meshes_.insert(view.meshes.begin(), view.meshes.end());
    }
    bool Shows(const Instance& instance) const {
        return instance.mesh != nullptr && meshes_.contains(instance.mesh);
    }

private:
    absl::flat_hash_set<const Mesh*> meshes_;
};

void WriteInstanceTable(ContainerWriter& writer, uint32_t region, const SceneView& view,
                        const WrittenMeshes& written, size_t count, uint32_t valueTable) {
    // Filled in pieces: a table of a million instances built whole would be a second copy of
    // 44 MB beside the file.
    constexpr size_t kRecordsPerPiece = 4096;
    uint64_t offset = writer.OffsetOf(region);
    ByteWriter table;
    table.U32(static_cast<uint32_t>(count));
    size_t records = 0;
    for (const Instance* instance : view.instances) {
        if (!written.Shows(*instance))
            continue;
        if (records > 0 && records % kRecordsPerPiece == 0) {
            writer.Patch(offset, table.Bytes());
            offset += table.Size();
            table.Bytes().clear();
        }
        ++records;
        const Mesh& mesh = *instance->mesh;
        // Only groups are written to the value table; another kind of value names nothing.
        bool hasGroup = mesh.values && mesh.values->IsGroup();
        WriteRecord(table, InstanceRecord{.meshReference = static_cast<uint32_t>(mesh.dirRef),
                                          .nameId = writer.NameId(instance->name),
                                          .position = instance->position,
                                          .rotation = instance->rotation,
                                          .scale = instance->scale,
                                          .groupIndex = hasGroup ? mesh.values->tableIndex : 0,
                                          .hasGroup = hasGroup ? 1u : 0u});
    }
    table.U32(valueTable);
    writer.Patch(offset, table.Bytes());
}

// Hands the bytes of a geometry file to the temporary file that replaces it.
class AtomicFileSink : public ByteSink {
public:
    explicit AtomicFileSink(AtomicFileWriter& file) : file_(file) {}
    bool Append(std::span<const uint8_t> data) override { return file_.Append(data); }
    bool WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
        return file_.WriteAt(offset, data);
    }

private:
    AtomicFileWriter& file_;
};

} // namespace

namespace {

// Lays out the geometry file of `view` in the writer, up to its name table and directory.
void LayOutGrf(ContainerWriter& writer, const SceneView& view, const Diagnostics& diagnostics) {
    const WrittenMeshes written(view);
    // Mostly one name per mesh and per instance; the materials' are few and shared.
    writer.ReserveNames(view.meshes.size() + view.instances.size() + 16);
    writer.RegisterName(".header");
    writer.RegisterName(".region");
    writer.RegisterName(".valuetable");
    size_t capacity = 3;
    for (const Mesh* mesh : view.meshes) {
        RegisterMeshNames(writer, *mesh);
        capacity += mesh->materials.empty() ? 2 : 4;
    }
    size_t instanceCount = 0;
    for (const Instance* instance : view.instances) {
        if (written.Shows(*instance)) {
            writer.RegisterName(instance->name);
            ++instanceCount;
        }
    }
    writer.Open(capacity, ExpectedSize(view));

    ByteWriter& out = writer.Out();
    writer.BeginSection(".header", container::kKindHeader);
    out.U32(container::kMagic);
    out.U32(container::kHeaderSectionMarker);
    writer.EndSection();

    // The instance records need the meshes' references and the groups' record numbers, known
    // only once those are written; the table's room is kept and filled in at the end.
    uint32_t region = writer.BeginSection(".region", container::kKindRegion);
    out.Zeros(4 + instanceCount * container::kInstanceRecordSize + 4);
    writer.EndSection();

    diagnostics.Print("Writing meshes\n");
    for (Mesh* mesh : view.meshes)
        WriteMeshRecords(writer, *mesh);

    diagnostics.Print("Writing values\n");
    uint32_t valueTable = writer.BeginSection(".valuetable", container::kKindValueTable);
    WriteValueTable(writer, view.meshes);
    writer.EndSection();

    diagnostics.Print("Writing instances\n");
    WriteInstanceTable(writer, region, view, written, instanceCount, valueTable);
}

} // namespace

std::vector<uint8_t> BuildGrf(const SceneView& view, const Diagnostics& diagnostics) {
    ContainerWriter writer(diagnostics);
    LayOutGrf(writer, view, diagnostics);
    return writer.Finish().value_or(std::vector<uint8_t>{});
}

// The file is written as it is laid out, a few megabytes at a time, instead of being built whole
// in memory first: the scene already takes about twice the file's size.
bool WriteGrf(const SceneView& view, const std::string& path, const Diagnostics& diagnostics) {
    diagnostics.Print("Saving: '%s'\n", path.c_str());
    AtomicFileWriter file;
    if (!file.Open(path))
        return false;
    AtomicFileSink sink(file);
    ContainerWriter writer(diagnostics, &sink);
    LayOutGrf(writer, view, diagnostics);
    return writer.FinishToSink() && file.Commit();
}

bool WriteGrf(Scene& scene, const std::string& path, const Diagnostics& diagnostics) {
    return WriteGrf(SceneView(scene), path, diagnostics);
}

} // namespace ardunel
