/*
 * Checks how the scene reader treats valid, patched and damaged container files. Most tests build
 * a valid file in memory, overwrite chosen words at offsets found through the directory, load the
 * result and look at the scene and the LoadFailure. The offset helpers depend on the exact records
 * TwoGroupScene produces, so a change to that scene means working out the value offsets again. A
 * table of single changes covers the failures and holds loading from bytes, visiting and loading
 * from a path to the same answer. The remaining tests cover input that loads with losses, geometry
 * conversion, compressed files and progress messages.
 */
#include "base/byte_writer.h"
#include "formats/container/container.h"
#include "formats/container/container_layout.h"
#include "scene_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

using test::DirectoryOf;
using test::EntryOfKind;
using test::kQuiet;
using test::PutWord;
using test::WordAt;

// Two meshes with a group of one int each, an instance of each, and a third mesh without
// values. Value records: 0 "x", 1 group "A" (member 0), 2 "y", 3 group "B" (member 2).
Scene TwoGroupScene() {
    Scene scene;
    for (const char* name : {"A", "B", "C"}) {
        scene.meshes.push_back(test::MakeMesh(name, 2, 1, 1));
        // C stays without values, so there are two groups for three instances and a has-group word
        // of 0 in the file.
        if (name[0] != 'C') {
            scene.meshes.back()->values = MakeValue(ValueType::Group, name);
            scene.meshes.back()->values->children.push_back(
                test::MakeIntValue(name[0] == 'A' ? "x" : "y", 1));
        }
        test::AddInstance(scene, std::string("i") + name, scene.meshes.back().get());
    }
    return scene;
}

std::vector<uint8_t> ValidFile() {
    Scene scene = TwoGroupScene();
    return BuildGrf(SceneView(scene), kQuiet);
}

// The section starts with a count word, followed by records of 44 bytes, so record 1 is 48 bytes
// in. An index equal to the count gives the word just after the last record, which
// TheTrailingReferenceIsNotRead uses.
size_t InstanceRecord(const std::vector<uint8_t>& bytes, size_t index) {
    return EntryOfKind(DirectoryOf(bytes), 2).offset + 4 + index * 44;
}

// The field is a byte offset within the entry, 12 for the size and 24 for the kind: the size of
// entry 3 is at 48 + 96 + 12 = 156.
size_t EntryField(size_t index, size_t field) {
    return 48 + index * 32 + field;
}

// The byte where the value records start.
size_t ValueRecords(const std::vector<uint8_t>& bytes) {
    // The names in the value section vary in length, so they have to be walked. One takes its
    // text, a 0 byte and 8 more bytes, which is 10 for a one-letter name. Another 18 bytes lie
    // between the last name and the first record, and the value count sits 5 bytes into them.
    size_t at = EntryOfKind(DirectoryOf(bytes), 0x2000).offset + 6;
    uint32_t names = WordAt(bytes, at);
    at += 14;
    for (uint32_t i = 0; i < names; ++i)
        at += std::strlen(reinterpret_cast<const char*>(&bytes[at])) + 1 + 8;
    return at + 18;
}

// Size in bytes of the record of one int value.
constexpr size_t kIntRecord = 39;
constexpr size_t kGroupMember = 31; // offset of the first member number in a group record

// The member number of group A (record 1) and of group B (record 3).
size_t MemberOfA(const std::vector<uint8_t>& bytes) {
    // Record 0 is an int, so group A starts 39 bytes in and its member number is at 39 + 31 = 70.
    // The member count is the word just before it.
    return ValueRecords(bytes) + kIntRecord + kGroupMember;
}
// Two int records and group A, which takes 47 bytes with its one member, come before group B. That
// puts B at 78 + 47 = 125 and its member number at 156.
size_t MemberOfB(const std::vector<uint8_t>& bytes) {
    return ValueRecords(bytes) + 2 * kIntRecord + 47 + kGroupMember;
}

// One change to a valid file and the failure it must cause. The change is a plain function
// pointer, so the lambdas in the table cannot capture anything. meshesLeft is the number of meshes
// the scene holds after the failed load.
struct FailureCase {
    const char* label;
    void (*change)(std::vector<uint8_t>&);
    LoadFailureKind kind;
    size_t meshesLeft;
};

// A missing instance or value table still leaves the three meshes in the scene, while a damaged
// file leaves none, even when the damage is in the values. The member cases rest on the record
// numbers: group A is record 1, so member 1 is A itself; record 0 already belongs to A when B
// names it too; and with records 0 to 3, member 4 does not exist. In noValueTable the last
// directory entry is the value table.
const FailureCase kFailures[] = {
    {"badMagic", [](auto& b) { b[0] = 0xBF; }, LoadFailureKind::NotASceneFile, 0},
    {"shorterThanHeader", [](auto& b) { b.resize(40); }, LoadFailureKind::NotASceneFile, 0},
    {"noInstanceTable", [](auto& b) { PutWord(b, EntryField(1, 24), 0x40); },
     LoadFailureKind::NoInstanceTable, 3},
    {"noValueTable", [](auto& b) { PutWord(b, EntryField(DirectoryOf(b).size() - 1, 24), 0x40); },
     LoadFailureKind::NoValueTable, 3},
    {"sectionPastTheEnd",
     [](auto& b) { PutWord(b, EntryField(3, 12), static_cast<uint32_t>(b.size())); },
     LoadFailureKind::Damaged, 0},
    {"fileCutShort", [](auto& b) { b.resize(b.size() - 30); }, LoadFailureKind::Damaged, 0},
    {"nameLongerThan256", [](auto& b) { PutWord(b, WordAt(b, 20) + 4, 300); },
     LoadFailureKind::Damaged, 0},
    {"nameCountTooLarge", [](auto& b) { PutWord(b, 12, 0x10000000); }, LoadFailureKind::Damaged, 0},
    {"entryCountTooLarge", [](auto& b) { PutWord(b, 8, 0xFFFFFFFF); }, LoadFailureKind::Damaged, 0},
    {"instanceCountTooLarge",
     [](auto& b) { PutWord(b, EntryOfKind(DirectoryOf(b), 2).offset, 0x7FFFFFFF); },
     LoadFailureKind::Damaged, 0},
    {"vertexCountTooLarge",
     [](auto& b) { PutWord(b, EntryOfKind(DirectoryOf(b), 8).offset + 24, 0x40000000); },
     LoadFailureKind::Damaged, 0},
    {"cornerNamesNoPosition",
     [](auto& b) {
         const auto& geometry = EntryOfKind(DirectoryOf(b), 8);
         // The positions follow a 44-byte head at 12 bytes apiece, and their count is at +24. With
         // three positions the first corner's position number is at 44 + 36 = 80, and 1000 is far
         // out of range.
         PutWord(b, geometry.offset + 44 + WordAt(b, geometry.offset + 24) * 12, 1000);
     },
     LoadFailureKind::Damaged, 0},
    {"geometryNotWholeWords",
     [](auto& b) { PutWord(b, EntryField(3, 12), WordAt(b, EntryField(3, 12)) - 1); },
     LoadFailureKind::Damaged, 0},
    {"meshNamesNoSection",
     [](auto& b) { PutWord(b, EntryOfKind(DirectoryOf(b), 4).offset + 4, 0x80000FFF); },
     LoadFailureKind::Damaged, 0},
    {"groupIsItsOwnMember", [](auto& b) { PutWord(b, MemberOfA(b), 1); }, LoadFailureKind::Damaged,
     0},
    {"memberOfTwoGroups", [](auto& b) { PutWord(b, MemberOfB(b), 0); }, LoadFailureKind::Damaged,
     0},
    {"memberNumberOutOfRange", [](auto& b) { PutWord(b, MemberOfA(b), 4); },
     LoadFailureKind::Damaged, 0},
    {"memberCountTooLarge", [](auto& b) { PutWord(b, MemberOfA(b) - 4, 0x10000000); },
     LoadFailureKind::Damaged, 0},
    {"valueCountTooLarge", [](auto& b) { PutWord(b, ValueRecords(b) - 18 + 5, 1000); },
     LoadFailureKind::Damaged, 0},
};

class LoadFailures : public ::testing::TestWithParam<FailureCase> {};

// Ignores what it is handed, since the failure tests compare only how a visit ends.
struct NoObjects : SceneVisitor {
    void VisitMesh(const Mesh&) override {}
    void VisitInstance(const Instance&) override {}
};

// A visit, which keeps no value, and a load that keeps no record refuse the file as the load
// does.
TEST_P(LoadFailures, OneChangeToAValidFile) {
    std::vector<uint8_t> bytes = ValidFile();
    Scene scene;
    // The unchanged file must load first, or a failure below could not be put down to the change.
    // It also fills the scene, so the later counts show that a failed load removes what was there
    // before.
    ASSERT_TRUE(LoadSceneFromBytes(scene, bytes, kQuiet));
    GetParam().change(bytes);
    LoadFailure failure;
    EXPECT_FALSE(LoadSceneFromBytes(scene, bytes, kQuiet, &failure));
    EXPECT_EQ(failure.kind, GetParam().kind) << failure.detail;
    EXPECT_EQ(scene.meshes.size(), GetParam().meshesLeft);
    EXPECT_TRUE(scene.instances.empty());

    NoObjects visitor;
    LoadFailure visitFailure;
    // The detail text is compared as well as the kind, so both ways of reading must stop at the
    // same problem.
    EXPECT_FALSE(VisitSceneBytes(bytes, visitor, kQuiet, &visitFailure));
    EXPECT_EQ(visitFailure.kind, failure.kind);
    EXPECT_EQ(visitFailure.detail, failure.detail);

    test::TempDir dir;
    Scene toRead;
    LoadFailure readFailure;
    // This load takes a path, so the changed bytes go through a real file.
    EXPECT_FALSE(LoadSceneToRead(toRead, dir.Write("level.grf", bytes), kQuiet, &readFailure));
    EXPECT_EQ(readFailure.kind, failure.kind);
    EXPECT_EQ(readFailure.detail, failure.detail);
    EXPECT_EQ(toRead.meshes.size(), GetParam().meshesLeft);
}

// The label becomes part of the test name, so labels must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LoadFailures, ::testing::ValuesIn(kFailures),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST(SceneReader, ManyMeshesNamingOneLargeGeometryMarkTheFileDamaged) {
    Scene scene;
    // The meshes have no materials, so the directory holds just two entries for each of them and
    // the index arithmetic below works.
    scene.meshes.push_back(test::MakeMesh("Big", 2, 300, 0));
    for (int i = 0; i < 3; ++i)
        scene.meshes.push_back(test::MakeMesh("Small" + std::to_string(i), 2, 1, 0));
    std::vector<uint8_t> bytes = BuildGrf(SceneView(scene), kQuiet);
    auto entries = DirectoryOf(bytes);
    Scene loaded;
    ASSERT_TRUE(LoadSceneFromBytes(loaded, bytes, kQuiet));
    // Entries: header, region, then record and geometry of each mesh.
    for (size_t mesh = 1; mesh < 4; ++mesh)
        PutWord(bytes, entries[2 + mesh * 2].offset + 4, entries[3].self);
    LoadFailure failure;
    EXPECT_FALSE(LoadSceneFromBytes(loaded, bytes, kQuiet, &failure));
    EXPECT_EQ(failure.kind, LoadFailureKind::Damaged);
    // The earlier load put four meshes here, so an empty list shows they were cleared.
    EXPECT_TRUE(loaded.meshes.empty());
}

TEST(SceneReader, InstanceRecordsThatNameNoMeshOrNoNameAreLeftOut) {
    std::vector<uint8_t> bytes = ValidFile();
    auto entries = DirectoryOf(bytes);
    // The first word of an instance record names the mesh entry and the second the instance's
    // name. The id written here does exist in the directory, but belongs to an entry of the wrong
    // kind.
    PutWord(bytes, InstanceRecord(bytes, 0), entries[3].self); // a geometry entry
    PutWord(bytes, InstanceRecord(bytes, 1) + 4, 0x1234);      // an unknown name id
    Scene scene;
    LoadFailure failure;
    ASSERT_TRUE(LoadSceneFromBytes(scene, bytes, kQuiet, &failure));
    ASSERT_EQ(scene.instances.size(), 1u);
    EXPECT_EQ(scene.instances[0]->name, "iC");
    // Nobody gave the meshes their groups.
    EXPECT_EQ(scene.meshes[0]->values, nullptr);
    // What was left out is counted, so that the user can be told before a save drops it.
    EXPECT_EQ(failure.losses.droppedInstances, 2u);
    // A dropped instance is listed by name where the name can be found, and otherwise by its
    // record number, as #1 is here.
    EXPECT_EQ(failure.losses.firstDropped, (std::vector<std::string>{"iA", "#1"}));
    // iA and iB were the instances that carried the two groups, so dropping them leaves both
    // groups without a mesh.
    EXPECT_EQ(failure.losses.unattachedValues, 2u);
}

TEST(SceneReader, UnknownNameIdsOfMeshesAndMaterialsGiveEmptyNames) {
    std::vector<uint8_t> bytes = ValidFile();
    auto entries = DirectoryOf(bytes);
    // The first mesh record and the first material record both belong to mesh A: its name id is
    // the first word of the one, its texture id the second word of the other. Mesh B is checked
    // below to show that the effect stays local.
    PutWord(bytes, EntryOfKind(entries, 4).offset, 0x1234);
    PutWord(bytes, EntryOfKind(entries, 32).offset + 4, 0x1234);
    Scene scene;
    ASSERT_TRUE(LoadSceneFromBytes(scene, bytes, kQuiet));
    EXPECT_EQ(scene.meshes[0]->name, "");
    EXPECT_EQ(scene.meshes[0]->materials[0].texture, "");
    EXPECT_EQ(scene.meshes[1]->name, "B");
}

TEST(SceneReader, TheLaterOfTwoNamesWithOneIdWins) {
    std::vector<uint8_t> bytes = ValidFile();
    // Give the name-table entry of "iA" the id of "A"; "A" comes first in the table.
    size_t at = WordAt(bytes, 20);
    uint32_t idOfA = 0;
    // A name-table entry is an id, a length, another 4 bytes and then the text at +12, so the next
    // entry starts 12 bytes plus the length further on. The walk reaches "A" before "iA", which is
    // why its id is known by the time it is needed.
    for (uint32_t i = 0; i < WordAt(bytes, 12); ++i) {
        std::string text(reinterpret_cast<const char*>(&bytes[at + 12]));
        if (text == "A")
            idOfA = WordAt(bytes, at);
        if (text == "iA")
            PutWord(bytes, at, idOfA);
        at += 12 + WordAt(bytes, at + 4);
    }
    Scene scene;
    ASSERT_TRUE(LoadSceneFromBytes(scene, bytes, kQuiet));
    EXPECT_EQ(scene.meshes[0]->name, "iA");
    // The instance's own id is gone from the table, so the instance is left out.
    EXPECT_EQ(scene.instances.size(), 2u);
}

TEST(SceneReader, TheLaterInstanceTableCounts) {
    std::vector<uint8_t> bytes = ValidFile();
    // Make the ".header" section an instance table of its own with no instances.
    PutWord(bytes, EntryField(0, 24), 2);
    PutWord(bytes, EntryOfKind(DirectoryOf(bytes), 2).offset, 0);
    Scene scene;
    ASSERT_TRUE(LoadSceneFromBytes(scene, bytes, kQuiet));
    EXPECT_EQ(scene.instances.size(), 3u);
}

TEST(SceneReader, GroupsFollowTheHasGroupWordAndTheFirstInstance) {
    std::vector<uint8_t> bytes = ValidFile();
    // The instance of B now shows mesh A and names B's group: A keeps its own.
    PutWord(bytes, InstanceRecord(bytes, 1), WordAt(bytes, InstanceRecord(bytes, 0)));
    // The instance of C names A's group with a has-group word of 0: nothing is attached.
    PutWord(bytes, InstanceRecord(bytes, 2) + 36, 1);
    Scene scene;
    LoadFailure failure;
    ASSERT_TRUE(LoadSceneFromBytes(scene, bytes, kQuiet, &failure));
    EXPECT_EQ(failure.losses.unattachedValues, 1u) << "B's group";
    EXPECT_EQ(failure.losses.droppedInstances, 0u);
    ASSERT_EQ(scene.instances.size(), 3u);
    // Instances 0 and 1 now share mesh A, and the group of the earlier one stays. B's group finds
    // its place taken and is counted as unattached, though no instance is dropped.
    EXPECT_EQ(scene.instances[1]->mesh, scene.meshes[0].get());
    ASSERT_NE(scene.meshes[0]->values, nullptr);
    EXPECT_EQ(scene.meshes[0]->values->name, "A");
    EXPECT_EQ(scene.meshes[1]->values, nullptr); // B's group is destroyed
    EXPECT_EQ(scene.meshes[2]->values, nullptr);
}

TEST(SceneReader, TheTrailingReferenceIsNotRead) {
    std::vector<uint8_t> bytes = ValidFile();
    // With three instances, index 3 is the word right behind the records, 4 + 3 * 44 = 136 bytes
    // into the section. Clearing it must not change the load.
    PutWord(bytes, InstanceRecord(bytes, 3), 0);
    Scene scene;
    ASSERT_TRUE(LoadSceneFromBytes(scene, bytes, kQuiet));
    EXPECT_EQ(scene.instances.size(), 3u);
}

TEST(SceneReader, FormatTwoPolygonsBecomeFans) {
    // A format 2 geometry record with five positions/corners and one polygon of five corners.
    ByteWriter record;
    // The record comes to 324 bytes: a 44-byte head, 60 bytes of positions, 160 of corners, 20 of
    // corner numbers and 40 for the polygon. The colour word 0x00102030 must come back as 0x10,
    // 0x20, 0x30, highest byte first.
    record.U32(0);
    record.U32(1); // untextured
    record.U32(0x00102030);
    record.Zeros(12);
    for (uint32_t count : {5u, 5u, 5u, 0u, 1u})
        record.U32(count);
    for (int i = 0; i < 5; ++i) {
        record.F32(static_cast<float>(i));
        record.Zeros(8);
    }
    for (uint32_t i = 0; i < 5; ++i) {
        // Corners name the positions in reverse, so a reader that took positions in stored order
        // would give corner 0 an x of 0 instead of 4.
        record.U32(4 - i);
        record.Zeros(28);
    }
    for (uint32_t i = 0; i < 5; ++i)
        record.U32(i);
    record.U32(5);
    record.U32(0);
    record.Zeros(16);
    // These two words come back as the material and the flags of all three triangles.
    record.U32(3);
    record.U32(9);
    record.Zeros(8);

    Scene scene;
    scene.meshes.push_back(CreateMesh());
    Mesh& mesh = *scene.meshes[0];
    mesh.name = "Fan";
    // The mesh has no vertices or faces of its own, so what the load returns can only come from
    // these kept words. The vector counts 32-bit words, hence 324 / 4 = 81.
    mesh.keptGeometry.resize(record.Size() / 4);
    std::memcpy(mesh.keptGeometry.data(), record.Bytes().data(), record.Size());
    Scene loaded;
    ASSERT_TRUE(LoadSceneFromBytes(loaded, BuildGrf(SceneView(scene), kQuiet), kQuiet));
    const Mesh& fan = *loaded.meshes[0];
    EXPECT_EQ(fan.geometryType, 2);
    EXPECT_EQ(fan.colour, (std::array<uint8_t, 3>{0x10, 0x20, 0x30}));
    // A polygon of n corners becomes n - 2 triangles that share corner 0: five corners give
    // (0,1,2), (0,2,3) and (0,3,4).
    EXPECT_EQ(fan.faces, (std::vector<Face>{{0, 1, 2, 3, 9}, {0, 2, 3, 3, 9}, {0, 3, 4, 3, 9}}));
    ASSERT_EQ(fan.vertices.size(), 5u);
    EXPECT_EQ(fan.vertices[0].position[0], 4.0f); // corner 0 uses position 4
}

TEST(SceneReader, FormatOneTriangleKeepsItsRecord) {
    Scene scene;
    scene.meshes.push_back(test::MakeMesh("Tri", 1, 1, 0));
    // A position unlike its neighbours shows that the corners keep their order.
    scene.meshes[0]->vertices[1].position = {7, 8, 9};
    std::vector<uint8_t> bytes = BuildGrf(SceneView(scene), kQuiet);
    Scene loaded;
    ASSERT_TRUE(LoadSceneFromBytes(loaded, bytes, kQuiet));
    const Mesh& mesh = *loaded.meshes[0];
    EXPECT_EQ(mesh.geometryType, 1);
    EXPECT_EQ(mesh.faces, (std::vector<Face>{{0, 1, 2, 0, 0}}));
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.vertices[1].position, (Vector3{7, 8, 9}));
    const auto& geometry = EntryOfKind(DirectoryOf(bytes), 8);
    // The kept record is counted in 32-bit words and the directory size in bytes, hence the factor
    // of 4. The sizes are compared before the contents.
    EXPECT_EQ(mesh.keptGeometry.size() * 4, geometry.size);
    EXPECT_EQ(0, std::memcmp(mesh.keptGeometry.data(), &bytes[geometry.offset], geometry.size));
}

TEST(SceneReader, CompressedFileLoadsLikeThePlainOne) {
    test::TempDir dir;
    Scene level = test::MakeLevel();
    std::string path = dir.File("level.grf");
    ASSERT_TRUE(WriteGrf(level, path, kQuiet));
    std::string compressed = test::Compress(dir, "level.grf");
    if (compressed.empty())
        GTEST_SKIP() << "mscompress is not installed";

    Scene plain, expanded;
    ASSERT_TRUE(LoadScene(plain, path, kQuiet));
    ASSERT_TRUE(LoadScene(expanded, compressed, kQuiet));
    // Building both scenes again compares all that the writer stores in one step, without a
    // field-by-field check.
    EXPECT_EQ(BuildGrf(SceneView(plain), kQuiet), BuildGrf(SceneView(expanded), kQuiet));
    EXPECT_EQ(expanded.instances.size(), 4u);
}

TEST(SceneReader, ReportsProgressAndMissingFiles) {
    test::TempDir dir;
    Scene level = test::MakeLevel();
    std::string path = dir.File("level.grf");
    ASSERT_TRUE(WriteGrf(level, path, kQuiet));

    char buffer[512] = {};
    // One byte less than the buffer is offered to the stream, so the last 0 stays and the text can
    // be read as a C string. Closing the stream flushes it, so that must come before the
    // comparison.
    std::FILE* sink = fmemopen(buffer, sizeof(buffer) - 1, "w");
    Diagnostics diagnostics(sink);
    Scene scene;
    ASSERT_TRUE(LoadScene(scene, path, diagnostics));
    std::fclose(sink);
    EXPECT_EQ(std::string(buffer), "Loading: '" + path +
                                       "'\nReading name table\nReading data dir\nReading meshes\n"
                                       "Reading values\nReading instances\n");

    LoadFailure failure;
    EXPECT_FALSE(LoadScene(scene, dir.File("none.grf"), kQuiet, &failure));
    EXPECT_EQ(failure.kind, LoadFailureKind::CannotOpen);
    // The scene still held the level from the load above; failing to open a file empties it too.
    EXPECT_TRUE(scene.meshes.empty());
}

// What a visitor is handed, one line per object, to set against a loaded scene.
struct ObjectLines : SceneVisitor {
    std::vector<std::string> lines;
    void VisitMesh(const Mesh& mesh) override {
        lines.push_back("mesh " + mesh.name + " " + std::to_string(mesh.faces.size()) + " " +
                        std::to_string(mesh.vertices.size()) + " " +
                        std::to_string(mesh.materials.size()));
    }
    // Reads through instance.mesh, so an instance handed to this visitor must have its mesh set.
    void VisitInstance(const Instance& instance) override {
        lines.push_back("instance " + instance.name + " of " + instance.mesh->name + " at " +
                        std::to_string(instance.position[0]) + " " +
                        std::to_string(instance.scale));
    }
};

// Meshes go first and instances after them, which is the order a visit is expected to follow.
std::vector<std::string> LinesOf(const Scene& scene) {
    ObjectLines lines;
    for (const auto& mesh : scene.meshes)
        lines.VisitMesh(*mesh);
    for (const auto& instance : scene.instances)
        lines.VisitInstance(*instance);
    return lines.lines;
}

// Visiting a file hands over what loading it keeps, in the same order, and fails where the load
// fails.
TEST(VisitSceneBytes, HandsOverWhatALoadKeeps) {
    Scene written = test::MakeLevel();
    std::vector<uint8_t> whole = BuildGrf(SceneView(written), kQuiet);
    std::vector<uint8_t> dropsAnInstance = whole;
    // The first instance names a mesh the directory lacks: both reads leave it out.
    PutWord(dropsAnInstance, EntryOfKind(DirectoryOf(whole), container::kKindRegion).offset + 4,
            0xffff);
    // The first half of the file still has its header, but the sections in the second half are cut
    // off.
    std::vector<uint8_t> damaged(whole.begin(), whole.begin() + whole.size() / 2);
    for (const auto* bytes : {&whole, &dropsAnInstance, &damaged}) {
        Scene loaded;
        LoadFailure loadFailure;
        bool load = LoadSceneFromBytes(loaded, *bytes, kQuiet, &loadFailure);
        ObjectLines visited;
        LoadFailure visitFailure;
        bool visit = VisitSceneBytes(*bytes, visited, kQuiet, &visitFailure);
        ASSERT_EQ(visit, load);
        EXPECT_EQ(visitFailure.kind, loadFailure.kind);
        EXPECT_EQ(visitFailure.detail, loadFailure.detail);
        EXPECT_EQ(visitFailure.losses.droppedInstances, loadFailure.losses.droppedInstances);
        // The objects are compared only after a successful load. The expected count of one dropped
        // instance makes sure the patched file really took that path.
        if (load) {
            EXPECT_EQ(visited.lines, LinesOf(loaded));
            EXPECT_EQ(loadFailure.losses.droppedInstances, bytes == &dropsAnInstance ? 1u : 0u);
        }
    }
}

} // namespace
} // namespace ardunel
