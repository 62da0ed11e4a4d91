/*
 * Loads a container file into a Scene, or hands its meshes and instances one at a time to a
 * SceneVisitor. The public functions open, expand or wrap the bytes, and Load then drives a
 * SceneReader through header, name table, directory, meshes, value table and instances. Instances
 * come last because they refer to names, meshes and values by number. After the header, bytes are
 * fetched through View, which lends out a span of the file in memory or of a buffer that the next
 * read may overwrite. One LoadFailure is shared by the whole load, and the first failure recorded
 * in it stays.
 */
#include "formats/container/scene_reader.h"

#include "base/byte_cursor.h"
#include "base/little_endian.h"
#include "formats/container/container_layout.h"
#include "platform/file_system.h"
#include "platform/szdd_expander.h"

#include <absl/container/flat_hash_map.h>
#include <algorithm>
#include <cstring>

namespace ardunel {

namespace {

// The last directory entry of a kind, or null.
const DirectoryEntry* LastEntryOfKind(const std::vector<DirectoryEntry>& entries, uint32_t kind) {
    // Testing before decrementing lets the unsigned index stop at 0 without wrapping, and skips
    // the body for an empty directory.
    for (size_t i = entries.size(); i-- > 0;) {
        if (entries[i].kind == kind)
            return &entries[i];
    }
    return nullptr;
}

// Writes only over None, so the first cause survives when callers further up report a failure of
// their own.
void Fail(LoadFailure& failure, LoadFailureKind kind) {
    if (failure.kind == LoadFailureKind::None)
        failure.kind = kind;
}

// Reads the instance table and gives the instances their meshes and the meshes their values.
// The few names a message shows of the instances left out.
constexpr size_t kDroppedNamesKept = 3;

// A safe point of the load; false, with the load failed as cancelled, when it is to stop.
bool Proceed(const Diagnostics& diagnostics, LoadFailure& failure) {
    if (diagnostics.Proceed())
        return true;
    Fail(failure, LoadFailureKind::Cancelled);
    return false;
}

// The count goes on after the name list is full: five dropped instances give a count of 5 and
// three names.
void NoteDropped(LoadLosses& losses, std::string name) {
    ++losses.droppedInstances;
    if (losses.firstDropped.size() < kDroppedNamesKept)
        losses.firstDropped.push_back(std::move(name));
}

// The meshes read, by the directory entry of their record, for the instances to find theirs.
// A visit keeps only each mesh's name: the instances are handed a stand-in mesh that carries
// the name of theirs, as a loaded level holds hundreds of thousands of meshes.
class MeshesByEntry {
public:
    explicit MeshesByEntry(size_t entryCount) : ordinalByEntry_(entryCount, kNone) {}

    // The ordinal is the size before the push, that is, the slot the mesh is about to take.
    void Keep(size_t entry, Mesh* mesh) {
        ordinalByEntry_[entry] = static_cast<uint32_t>(meshes_.size());
        meshes_.push_back(mesh);
    }
    void KeepName(size_t entry, std::string name) {
        ordinalByEntry_[entry] = static_cast<uint32_t>(names_.size());
        names_.push_back(std::move(name));
    }

    // The mesh of an instance record's reference, or null when no mesh was read there. A
    // stand-in stays valid until the next call.
    Mesh* Find(uint32_t entry) {
        // The reference comes from the file, so it may lie past the directory or name an entry
        // that is not a mesh; both give null, and the instance is dropped.
        if (entry >= ordinalByEntry_.size() || ordinalByEntry_[entry] == kNone)
            return nullptr;
        uint32_t ordinal = ordinalByEntry_[entry];
        // During a visit `meshes_` is empty, so this test fails for each ordinal and the lookup
        // goes on to the names.
        if (ordinal < meshes_.size())
            return meshes_[ordinal];
        standIn_.name = names_[ordinal];
        return &standIn_;
    }

private:
    // A directory has fewer than 2^32 entries, so no ordinal reaches this.
    static constexpr uint32_t kNone = UINT32_MAX;
    std::vector<uint32_t> ordinalByEntry_;
    // One of the two is used: the meshes of a load, the names of a visit.
    std::vector<Mesh*> meshes_;
    std::vector<std::string> names_;
    Mesh standIn_;
};

bool ReadInstances(SceneReader& reader, const DirectoryEntry& table, MeshesByEntry& meshes,
                   std::vector<std::unique_ptr<Value>>& roots, Scene& scene, LoadLosses& losses,
                   SceneVisitor* visitor) {
    // The count is read by itself first, since the size of the table depends on it. The second
    // request starts at the same offset, so the cursor has to skip these 4 bytes again.
    auto head = reader.BytesUpTo(table.offset, 4);
    if (!head || head->size() < 4)
        return reader.Damaged("the instance table runs past the end of the file");
    uint32_t count = LoadU32(head->data());
    // Widened to 64 bits before multiplying, as a large 32-bit count times the record size would
    // wrap and could pass the size check below.
    uint64_t wanted = 4 + uint64_t{count} * container::kInstanceRecordSize;
    auto bytes = reader.BytesUpTo(table.offset, wanted);
    if (!bytes || bytes->size() != wanted)
        return reader.Damaged("the instance count is more than the file holds");

    // When two roots carry one table index, the later one is meant.
    absl::flat_hash_map<int32_t, size_t> rootByTableIndex;
    rootByTableIndex.reserve(roots.size());
    for (size_t i = 0; i < roots.size(); ++i)
        rootByTableIndex[roots[i]->tableIndex] = i;
    // Keeps the address of each root apart from its owner in `roots`. A slot there may be emptied
    // when an instance takes the values, and a later instance naming the same root still needs the
    // pointer.
    std::vector<Value*> rootValues(roots.size());
    for (size_t i = 0; i < roots.size(); ++i)
        rootValues[i] = roots[i].get();

    ByteCursor cursor(*bytes);
    cursor.Skip(4);
    // The count has been checked against the file by now, so the room reserved is bounded by the
    // file's size.
    if (visitor == nullptr)
        scene.instances.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto record = TakeRecord<InstanceRecord>(cursor);
        uint32_t meshIndex = container::IndexOf(record.meshReference);
        uint32_t nameId = record.nameId;

        // An unknown id gives nothing, while a known id with an empty text gives an empty name.
        // Only the unknown id drops the instance, which is why NameOf would not do here.
        std::optional<std::string_view> instanceName = reader.FindNameText(nameId);
        Mesh* mesh = meshes.Find(meshIndex);
        if (mesh == nullptr || !instanceName) {
            // The message shows the instance's name when only the mesh is missing, else its place
            // in the table: the eighth record is shown as "#7".
            NoteDropped(losses,
                        instanceName ? std::string(*instanceName) : "#" + std::to_string(i));
            continue;
        }

        auto instance = std::make_unique<Instance>();
        instance->name = *instanceName;
        instance->mesh = mesh;
        instance->position = record.position;
        instance->rotation = record.rotation;
        instance->scale = record.scale;
        // The group index counts only when the record says it has a group. An index that no root
        // carries leaves the instance without values and is not noted as a loss.
        if (record.hasGroup != 0) {
            if (auto found = rootByTableIndex.find(record.groupIndex);
                found != rootByTableIndex.end())
                AttachValues(*instance, rootValues[found->second], roots[found->second]);
        }
        if (visitor != nullptr)
            visitor->VisitInstance(*instance);
        else
            scene.instances.push_back(std::move(instance));
    }
    // A slot that still holds its root was taken by no instance. A visit passes no roots, so it
    // counts none.
    for (const auto& root : roots)
        losses.unattachedValues += root != nullptr;
    return true;
}

// Runs the whole load in its fixed order. With a visitor, `scene` receives neither meshes nor
// instances; without one, it owns them. False means that the reason is in `failure`.
bool Load(Scene& scene, ByteStream& stream, const Diagnostics& diagnostics, LoadFailure& failure,
          MeshParts parts, SceneVisitor* visitor = nullptr) {
    SceneReader reader(stream, failure);
    // Set before the tables are read, so that the first window is already the small one.
    if (parts == MeshParts::NameAndMaterials)
        reader.ReadSparsely();
    if (!reader.ReadTables(diagnostics))
        return false;

    diagnostics.Print("Reading meshes\n");
    const auto& entries = reader.Entries();
    // The step is sized by directory entries, and the loop passes Proceed once for each entry,
    // mesh or not.
    diagnostics.BeginStep("Loading the level", entries.size());
    MeshesByEntry meshes(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!Proceed(diagnostics, failure))
            return false;
        if (entries[i].kind != container::kKindMesh)
            continue;
        auto mesh = ReadMesh(reader, i, parts);
        if (!mesh)
            return false;
        if (visitor != nullptr) {
            visitor->VisitMesh(*mesh);
            // The name is moved out only after the visit, which still needs it. The rest of the
            // mesh is freed at the end of this pass.
            meshes.KeepName(i, std::move(mesh->name));
        } else {
            // The address is taken before ownership moves to the scene. It stays good while
            // `scene.meshes` grows, because the vector moves the owning pointers and not the
            // meshes.
            meshes.Keep(i, mesh.get());
            scene.meshes.push_back(std::move(mesh));
        }
    }

    // The tables are looked up only after the meshes are read, so a file without one of them has
    // already delivered its meshes. When both are missing, the instance table is the one reported.
    const DirectoryEntry* instanceTable = LastEntryOfKind(entries, container::kKindRegion);
    const DirectoryEntry* valueTable = LastEntryOfKind(entries, container::kKindValueTable);
    if (instanceTable == nullptr) {
        Fail(failure, LoadFailureKind::NoInstanceTable);
        return false;
    }
    if (valueTable == nullptr) {
        Fail(failure, LoadFailureKind::NoValueTable);
        return false;
    }

    if (!Proceed(diagnostics, failure))
        return false;
    diagnostics.Print("Reading values\n");
    // A visitor is handed no values: the table is only read to refuse what a load refuses.
    std::optional<std::vector<std::unique_ptr<Value>>> roots;
    if (visitor == nullptr)
        roots = ReadValueTable(reader, *valueTable);
    else if (CheckValueTable(reader, *valueTable))
        roots.emplace();
    // No value means that the table was refused; an empty list is a good result, and is what a
    // visit carries on with.
    if (!roots)
        return false;

    if (!Proceed(diagnostics, failure))
        return false;
    diagnostics.Print("Reading instances\n");
    // Values that no instance gives to a mesh go with `roots`.
    return ReadInstances(reader, *instanceTable, meshes, *roots, scene, failure.losses, visitor);
}

} // namespace

// Like Fail, keeps the first failure, so `detail` always belongs to the kind that was recorded
// with it.
bool SceneReader::Damaged(std::string detail) {
    if (failure_.kind == LoadFailureKind::None) {
        failure_.kind = LoadFailureKind::Damaged;
        failure_.detail = std::move(detail);
    }
    return false;
}

bool SceneReader::ReadTables(const Diagnostics& diagnostics) {
    // The size must be known before any table is read, since BytesUpTo cuts requests to it. A
    // negative size becomes 0, so no request can reach past the start.
    int64_t size = stream_.Size();
    fileSize_ = size < 0 ? 0 : static_cast<uint64_t>(size);

    uint8_t headerBytes[container::kHeaderSize];
    if (!stream_.Seek(0) || !stream_.Read(headerBytes, sizeof(headerBytes))) {
        Fail(failure_, LoadFailureKind::NotASceneFile);
        return false;
    }
    // Must be set before the name table is read: View, ReadNameTable and TextOf all choose by it
    // between the file in memory and the buffers.
    whole_ = stream_.InMemory();
    auto header = LoadRecord<ContainerHeader>(headerBytes);
    if (header.magic != container::kMagic) {
        Fail(failure_, LoadFailureKind::NotASceneFile);
        return false;
    }

    diagnostics.Print("Reading name table\n");
    if (!ReadNameTable(header.nameTableOffset, header.nameCount))
        return false;
    diagnostics.Print("Reading data dir\n");
    return ReadDirectory(header.entryCount);
}

bool SceneReader::ReadNameTable(uint32_t offset, uint32_t count) {
    // The table's size field is not trusted; read as much as `count` entries can take at most.
    uint64_t most = uint64_t{count} * (container::kNameEntryFixedSize + container::kMaxNameLength);
    auto bytes = BytesUpTo(offset, most);
    if (!bytes)
        return Damaged("the name table lies past the end of the file");
    ByteCursor cursor(*bytes);
    // Each name takes at least the fixed part of its entry, so this refuses an impossible count
    // before room is reserved for it.
    if (!cursor.CanRead(count, container::kNameEntryFixedSize))
        return Damaged("the name count is more than the file holds");
    names_.reserve(count);
    // The bytes of a stream's table are read over by the next read; the texts are copied out,
    // into room no larger than the table.
    if (whole_.empty())
        nameTexts_.reserve(bytes->size());
    for (uint32_t i = 0; i < count; ++i) {
        // The use count is the writer's to keep; a reader has no need of it.
        const auto head = TakeRecord<NameEntryHead>(cursor);
        const uint32_t id = head.id;
        const uint32_t length = head.length;
        if (length > container::kMaxNameLength)
            return Damaged("a name in the name table is longer than 256 bytes");
        auto text = cursor.Take(length);
        if (!cursor.Ok())
            return Damaged("the name table runs past the end of the file");
        // The text ends at the first zero byte within its stored length, if there is one: a length
        // of 6 holding "ab", a zero and three more bytes gives 2. The cursor has still moved past
        // all 6.
        const void* zero = std::memchr(text.data(), 0, text.size());
        size_t textLength =
            zero != nullptr ? static_cast<const uint8_t*>(zero) - text.data() : text.size();
        uint64_t textAt = 0;
        if (whole_.empty()) {
            textAt = nameTexts_.size();
            nameTexts_.insert(nameTexts_.end(), text.begin(), text.begin() + textLength);
        } else {
            // The offset counts from the start of the file here, but from the start of
            // `nameTexts_` in the branch above; TextOf makes the same choice of base.
            textAt = static_cast<uint64_t>(text.data() - whole_.data());
        }
        names_.push_back({id, static_cast<uint32_t>(textLength), textAt});
    }
    IndexNames();
    return true;
}

// Brings `names_` into the form FindName relies on: sorted, with one entry per id. Ids 3, 3, 7
// skip the first 3, move the second to slot 0 and the 7 to slot 1, and leave two entries.
void SceneReader::IndexNames() {
    auto byId = [](const Name& a, const Name& b) { return a.id < b.id; };
    // Of two names with one id the later counts: the stable sort keeps them in file order, and
    // the last of each run is kept.
    if (!std::is_sorted(names_.begin(), names_.end(), byId))
        std::stable_sort(names_.begin(), names_.end(), byId);
    size_t kept = 0;
    for (size_t i = 0; i < names_.size(); ++i) {
        if (i + 1 < names_.size() && names_[i + 1].id == names_[i].id)
            continue;
        if (kept != i)
            names_[kept] = std::move(names_[i]);
        ++kept;
    }
    names_.resize(kept);
    // With ids unique and sorted, there is no gap exactly when the span equals the count: 5, 6, 7
    // give 7 - 5 + 1 = 3 for three names, while 5, 7 give 3 for two. The sum is 64-bit because the
    // full range of ids would wrap to 0.
    namesDense_ = names_.empty() || uint64_t{names_.back().id} - names_.front().id + 1 ==
                                        static_cast<uint64_t>(names_.size());
}

// A dense table is indexed directly: with ids from 5, id 6 is entry 1. Otherwise a binary search
// finds the first id not below the wanted one, which must then be compared. The pointer is into
// `names_`.
const SceneReader::Name* SceneReader::FindName(uint32_t id) const {
    if (names_.empty() || id < names_.front().id)
        return nullptr;
    if (namesDense_) {
        uint64_t index = uint64_t{id} - names_.front().id;
        return index < names_.size() ? &names_[index] : nullptr;
    }
    auto found =
        std::lower_bound(names_.begin(), names_.end(), id,
                         [](const Name& name, uint32_t wanted) { return name.id < wanted; });
    return found != names_.end() && found->id == id ? &*found : nullptr;
}

bool SceneReader::ReadDirectory(uint32_t count) {
    // The whole directory must be present before `entries_` is sized, so a false count cannot ask
    // for more entries than the file has.
    uint64_t wanted = uint64_t{count} * container::kEntrySize;
    auto bytes = BytesUpTo(container::kHeaderSize, wanted);
    if (!bytes || bytes->size() != wanted)
        return Damaged("the data directory runs past the end of the file");
    ByteCursor cursor(*bytes);
    entries_.resize(count);
    for (auto& entry : entries_)
        entry = TakeRecord<DirectoryEntry>(cursor);
    return true;
}

const DirectoryEntry* SceneReader::EntryOf(uint32_t reference) const {
    uint32_t index = container::IndexOf(reference);
    return index < entries_.size() ? &entries_[index] : nullptr;
}

bool SceneReader::HasName(uint32_t id) const {
    return FindName(id) != nullptr;
}

// The view has no terminating zero. It stays valid because `nameTexts_` no longer grows once the
// name table is read.
std::string_view SceneReader::TextOf(const Name& name) const {
    const auto* texts =
        whole_.empty() ? nameTexts_.data() : reinterpret_cast<const char*>(whole_.data());
    return {texts + name.offset, name.size};
}

std::optional<std::string_view> SceneReader::FindNameText(uint32_t id) const {
    const Name* name = FindName(id);
    return name != nullptr ? std::optional(TextOf(*name)) : std::nullopt;
}

// An unknown id and an empty name look the same here; HasName or FindNameText tells them apart.
std::string_view SceneReader::NameOf(uint32_t id) const {
    const Name* name = FindName(id);
    return name != nullptr ? TextOf(*name) : std::string_view();
}

std::optional<std::span<const uint8_t>> SceneReader::BytesUpTo(uint64_t offset, uint64_t size) {
    // An offset equal to the file size passes and gives an empty span, and the subtraction below
    // cannot wrap. In a file of 100 bytes, 10 bytes at 96 come back as 4, so callers needing all
    // of them compare the size.
    if (offset > fileSize_)
        return std::nullopt;
    return View(offset, std::min(size, fileSize_ - offset));
}

// `offset + size` lies within the file.
std::optional<std::span<const uint8_t>> SceneReader::View(uint64_t offset, uint64_t size) {
    // With the file in memory the span points straight into it, so nothing is copied and later
    // reads do not disturb it.
    if (!whole_.empty())
        return offset + size <= whole_.size() ? std::optional(whole_.subspan(offset, size))
                                              : std::nullopt;
    auto count = static_cast<size_t>(size);
    // With the usual window of 1 MiB, a request above 512 KiB goes to `large_` and leaves the
    // window as it was; with the sparse one of 64 KiB the limit is 32 KiB.
    if (size > windowSize_ / 2) {
        large_.resize(count);
        if (!stream_.Seek(static_cast<int64_t>(offset)) || !stream_.Read(large_.data(), count))
            return std::nullopt;
        return std::span<const uint8_t>(large_);
    }
    // The order of the tests keeps the unsigned subtractions from wrapping. For a window of 500
    // bytes starting at 1000, 100 bytes at 1400 fit exactly, and 101 cause a new read.
    bool inWindow = offset >= windowStart_ && offset - windowStart_ <= window_.size() &&
                    size <= window_.size() - (offset - windowStart_);
    if (!inWindow) {
        // The new window starts at the requested offset. It covers the request, which is at most
        // half a window and ends within the file.
        window_.resize(static_cast<size_t>(std::min<uint64_t>(windowSize_, fileSize_ - offset)));
        windowStart_ = offset;
        if (!stream_.Seek(static_cast<int64_t>(offset)) ||
            !stream_.Read(window_.data(), window_.size())) {
            // Emptied so that a later request for bytes does not take the remains of a failed read
            // for file content.
            window_.clear();
            return std::nullopt;
        }
    }
    return std::span<const uint8_t>(window_).subspan(static_cast<size_t>(offset - windowStart_),
                                                     count);
}

// Checks one section against the end of the file and adds it to the running total of the load. In
// a file of 1000 bytes, reading a 600-byte section twice makes 1200 and is refused.
bool SceneReader::CountSection(const DirectoryEntry& entry) {
    uint64_t end = uint64_t{entry.offset} + entry.size;
    if (end > fileSize_)
        return Damaged("a section runs past the end of the file");
    // The sections of a sound file do not overlap, so together they are no larger than the
    // file. Records that all name one large section would otherwise make the reader hold many
    // copies of it.
    sectionBytesRead_ += entry.size;
    if (sectionBytesRead_ > fileSize_)
        return Damaged("one section is named by more records than the file can hold");
    return true;
}

std::optional<std::span<const uint8_t>> SceneReader::SectionBytes(const DirectoryEntry& entry) {
    if (!CountSection(entry))
        return std::nullopt;
    auto bytes = View(entry.offset, entry.size);
    if (!bytes)
        Damaged("a section cannot be read");
    return bytes;
}

std::optional<std::span<const uint8_t>> SceneReader::SectionHead(const DirectoryEntry& entry,
                                                                 uint64_t size) {
    // A head is checked against the section's full size, even though fewer bytes are read, and is
    // not added to the total that CountSection keeps.
    if (uint64_t{entry.offset} + entry.size > fileSize_) {
        Damaged("a section runs past the end of the file");
        return std::nullopt;
    }
    auto bytes = View(entry.offset, std::min<uint64_t>(size, entry.size));
    if (!bytes)
        Damaged("a section cannot be read");
    return bytes;
}

std::optional<std::span<const uint8_t>> SceneReader::SectionWordBytes(const DirectoryEntry& entry) {
    if (!CountSection(entry))
        return std::nullopt;
    if (entry.size % 4 != 0) {
        Damaged("a geometry or mapping section is not a whole number of words");
        return std::nullopt;
    }
    auto bytes = View(entry.offset, entry.size);
    if (!bytes)
        Damaged("a section cannot be read");
    return bytes;
}

bool SceneReader::ReadSectionWords(const DirectoryEntry& entry, std::vector<uint32_t>& words) {
    auto bytes = SectionWordBytes(entry);
    if (!bytes)
        return false;
    words.resize(entry.size / 4);
    // An empty section may leave both pointers null, which memcpy does not allow even for zero
    // bytes.
    if (!bytes->empty())
        std::memcpy(words.data(), bytes->data(), bytes->size());
    return true;
}

// The texts are clauses to follow a caller's own words. Only NotAFile and Damaged use `detail`,
// and for NotAFile it must read on after "it".
std::string DescribeLoadFailure(const LoadFailure& failure) {
    switch (failure.kind) {
    case LoadFailureKind::None:
        return "no error";
    case LoadFailureKind::CannotOpen:
        return "the file cannot be opened, or it is a damaged compressed file";
    case LoadFailureKind::NotAFile:
        return "it " + failure.detail;
    case LoadFailureKind::NotASceneFile:
        return "it is not a geometry file (the header is missing or its magic number differs)";
    case LoadFailureKind::NoInstanceTable:
        return "the file has no instance table";
    case LoadFailureKind::NoValueTable:
        return "the file has no value table";
    case LoadFailureKind::Damaged:
        return "the file is damaged: " + failure.detail;
    case LoadFailureKind::Cancelled:
        return "the load was cancelled";
    }
    return "unknown error";
}

namespace {

bool LoadParts(Scene& scene, ByteStream& stream, const Diagnostics& diagnostics,
               LoadFailure* failure, MeshParts parts) {
    LoadFailure local;
    // Load needs somewhere to record the failure even when the caller wants none, because its kind
    // decides below whether the scene is cleared.
    LoadFailure& result = failure != nullptr ? *failure : local;
    // Fail and Damaged write only over None, so a failure left from an earlier load would hide the
    // one of this load.
    result = {};
    scene.Clear();
    if (Load(scene, stream, diagnostics, result, parts))
        return true;
    // Without an instance or value table the meshes read so far stay; a file that is not a
    // scene file or is damaged leaves nothing half-read behind.
    if (result.kind != LoadFailureKind::NoInstanceTable &&
        result.kind != LoadFailureKind::NoValueTable)
        scene.Clear();
    return false;
}

bool LoadPartsFromPath(Scene& scene, const std::string& path, const Diagnostics& diagnostics,
                       LoadFailure* failure, MeshParts parts) {
    // Cleared before opening, so that a path that cannot be opened does not leave the previous
    // scene in place.
    scene.Clear();
    diagnostics.Print("Loading: '%s'\n", path.c_str());
    ExpandingFileReader reader;
    if (!reader.Open(path)) {
        if (failure != nullptr) {
            // An empty reason means that the path itself raised no objection, and the failure is
            // then reported as CannotOpen.
            std::string reason = NotAFileReason(path);
            *failure = {reason.empty() ? LoadFailureKind::CannotOpen : LoadFailureKind::NotAFile,
                        reason};
        }
        return false;
    }
    return LoadParts(scene, reader, diagnostics, failure, parts);
}

} // namespace

bool VisitSceneBytes(std::span<const uint8_t> bytes, SceneVisitor& visitor,
                     const Diagnostics& diagnostics, LoadFailure* failure) {
    LoadFailure local;
    LoadFailure& result = failure != nullptr ? *failure : local;
    result = {};
    // Load takes a scene in any case; with a visitor it puts no mesh or instance in it.
    Scene nothingKept;
    MemoryCursor cursor(bytes);
    return Load(nothingKept, cursor, diagnostics, result, MeshParts::Everything, &visitor);
}

bool LoadScene(Scene& scene, ByteStream& stream, const Diagnostics& diagnostics,
               LoadFailure* failure) {
    return LoadParts(scene, stream, diagnostics, failure, MeshParts::Everything);
}

bool LoadScene(Scene& scene, const std::string& path, const Diagnostics& diagnostics,
               LoadFailure* failure) {
    return LoadPartsFromPath(scene, path, diagnostics, failure, MeshParts::Everything);
}

// NameAndMaterials also makes Load choose the sparse window, since most of the file is skipped.
bool LoadSceneMaterials(Scene& scene, const std::string& path, const Diagnostics& diagnostics,
                        LoadFailure* failure) {
    return LoadPartsFromPath(scene, path, diagnostics, failure, MeshParts::NameAndMaterials);
}

bool LoadSceneToRead(Scene& scene, const std::string& path, const Diagnostics& diagnostics,
                     LoadFailure* failure) {
    return LoadPartsFromPath(scene, path, diagnostics, failure, MeshParts::Decoded);
}

bool LoadSceneFromBytes(Scene& scene, std::span<const uint8_t> bytes,
                        const Diagnostics& diagnostics, LoadFailure* failure) {
    scene.Clear();
    // Compressed bytes are expanded in full first, and the cursor takes over the result and holds
    // it for the length of the load. A failed expansion is reported as CannotOpen, whose text
    // covers damaged compressed files.
    if (IsSzdd(bytes)) {
        auto expanded = ExpandSzdd(bytes);
        if (!expanded) {
            if (failure != nullptr)
                *failure = {LoadFailureKind::CannotOpen, {}};
            return false;
        }
        MemoryCursor cursor(std::move(*expanded));
        return LoadScene(scene, cursor, diagnostics, failure);
    }
    MemoryCursor cursor(bytes);
    return LoadScene(scene, cursor, diagnostics, failure);
}

} // namespace ardunel
