/*
 * Builds geometry files in memory from small scenes and checks their bytes: header, directory,
 * name table, mesh sections and value table. Most tests call Build, look a section up in the
 * directory by its kind and read words at offsets from its start; a few load the bytes again to
 * show that reading and writing agree. Building also numbers the scene's own meshes and values, so
 * tests read fields such as dirRef and tableIndex after the call. A reference in the file is a
 * directory index with the top bit set: 0x80000003 names entry 3.
 */
#include "formats/container/container.h"
#include "scene_fixtures.h"
#include "support/temp_dir.h"

#include <bit>
#include <filesystem>
#include <gtest/gtest.h>

namespace ardunel {
namespace {

using test::DirectoryOf;
using test::EntryOfKind;
using test::kQuiet;
using test::WordAt;

// Takes the scene by non-const reference because building stores numbers in its meshes and values,
// which some tests read afterwards.
std::vector<uint8_t> Build(Scene& scene) {
    return BuildGrf(SceneView(scene), kQuiet);
}

// The name-table entry of a text: id, use count.
std::pair<uint32_t, uint32_t> NameEntry(const std::vector<uint8_t>& bytes,
                                        const std::string& text) {
    // The header holds the name table's offset at byte 20 and the number of names at byte 12.
    // Entries vary in length, so they have to be walked from the first one.
    size_t at = WordAt(bytes, 20);
    for (uint32_t i = 0; i < WordAt(bytes, 12); ++i) {
        // The length counts the closing zero byte, so the text is one shorter, while the step to
        // the next entry is 12 plus the full length.
        uint32_t length = WordAt(bytes, at + 4);
        std::string name(reinterpret_cast<const char*>(&bytes[at + 12]), length - 1);
        if (name == text)
            return {WordAt(bytes, at), WordAt(bytes, at + 8)};
        at += 12 + length;
    }
    // An id of 0 cannot be mistaken for a real one, since ids start at 0x00A00000.
    return {0, 0};
}

TEST(GrfWriter, EmptySceneGivesThe262ByteFile) {
    Scene scene;
    std::vector<uint8_t> bytes = Build(scene);
    // The sum is 48 bytes of header, 3 directory entries of 32, sections of 8, 8 and 38, and 64
    // bytes of names: 48 + 96 + 54 + 64 = 262.
    ASSERT_EQ(bytes.size(), 262u);
    // The name table starts at 198, where the last section ends (160 + 38). Its 64 bytes are three
    // times 12 plus the texts with their closing zeros: 8 + 8 + 12.
    const uint32_t header[] = {0x0ACEBABE, 262, 3, 3, 64, 198, 0, 12, 10, 0, 0, 0};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(WordAt(bytes, i * 4), header[i]) << "header word " << i;

    struct {
        uint32_t nameId, offset, size, kind, self;
    } const expected[] = {{0x00A00000, 144, 8, 1, 0x80000000},
                          {0x00A00001, 152, 8, 2, 0x80000001},
                          {0x00A00002, 160, 38, 0x2000, 0x80000002}};
    auto entries = DirectoryOf(bytes);
    ASSERT_EQ(entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].nameId, expected[i].nameId);
        EXPECT_EQ(entries[i].offset, expected[i].offset);
        EXPECT_EQ(entries[i].size, expected[i].size);
        EXPECT_EQ(entries[i].kind, expected[i].kind);
        EXPECT_EQ(entries[i].self, expected[i].self);
        // An entry has eight words. The struct above covers five of them, and these are the other
        // three.
        EXPECT_EQ(WordAt(bytes, 48 + i * 32 + 4), 0u);
        EXPECT_EQ(WordAt(bytes, 48 + i * 32 + 16), 0u);
        EXPECT_EQ(WordAt(bytes, 48 + i * 32 + 20), 0u);
    }
    EXPECT_EQ(WordAt(bytes, 144), 0x0ACEBABEu);
    EXPECT_EQ(WordAt(bytes, 148), 0x8000000Fu);
    EXPECT_EQ(WordAt(bytes, 152), 0u);          // instance count
    EXPECT_EQ(WordAt(bytes, 156), 0x80000002u); // value table reference
    // 6 zero bytes, 0, 6 zero bytes, 0, 5 zero bytes, 0, 5 zero bytes, 0.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 160, bytes.begin() + 198),
              std::vector<uint8_t>(38, 0));
    for (const char* name : {".header", ".region", ".valuetable"})
        EXPECT_EQ(NameEntry(bytes, name).second, 1u) << name;
    EXPECT_EQ(NameEntry(bytes, ".header").first, 0x00A00000u);
    EXPECT_EQ(NameEntry(bytes, ".valuetable").first, 0x00A00002u);
}

TEST(GrfWriter, NamesAreNumberedInByteOrderAndCounted) {
    Scene scene;
    scene.meshes.push_back(test::MakeMesh("-Crate", 2, 1, 0));
    test::AddInstance(scene, "-Crate", scene.meshes[0].get());
    std::vector<uint8_t> bytes = Build(scene);
    // A name that begins below the dot comes first; mesh and instance share one entry.
    EXPECT_EQ(NameEntry(bytes, "-Crate"), std::make_pair(0x00A00000u, 2u));
    // '-' is 0x2D and '.' is 0x2E, so -Crate takes the first id and pushes the built-in section
    // names up by one.
    EXPECT_EQ(NameEntry(bytes, ".geometry").first, 0x00A00001u);
}

TEST(GrfWriter, MeshesTakeTwoOrFourEntries) {
    Scene scene;
    scene.meshes.push_back(test::MakeMesh("Plain", 2, 1, 0));
    scene.meshes.push_back(test::MakeMesh("Textured", 1, 1, 1));
    std::vector<uint8_t> bytes = Build(scene);
    auto entries = DirectoryOf(bytes);
    // Three sections are there for any scene; the plain mesh adds kinds 4 and 8, the textured one
    // 4, 8, 16 and 32. The value table stays last, after all meshes.
    ASSERT_EQ(entries.size(), 3u + 2 + 4);
    const uint32_t kinds[] = {1, 2, 4, 8, 4, 8, 16, 32, 0x2000};
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].kind, kinds[i]) << i;
    // The mesh without materials names no mapping record.
    EXPECT_EQ(WordAt(bytes, entries[2].offset + 4), 0x80000003u);
    EXPECT_EQ(WordAt(bytes, entries[2].offset + 8), 0u);
    // The textured mesh starts at entry 4, so its third section, of kind 16, is entry 6.
    EXPECT_EQ(WordAt(bytes, entries[4].offset + 8), 0x80000006u);
}

// Vertices (0,0,0), (1,0,0), (0,1,0) and the face (0, 1, 2), as import makes them.
std::unique_ptr<Mesh> ImportedTriangle(int geometryType) {
    auto mesh = CreateMesh();
    mesh->name = "Tri";
    mesh->geometryType = geometryType;
    mesh->vertices = {{{0, 0, 0}, {0, 0}, {0, 0, 1}},
                      {{1, 0, 0}, {1, 0}, {0, 0, 1}},
                      {{0, 1, 0}, {0, 1}, {0, 0, 1}}};
    // The last number, 7, is the face's flags; the format two test finds it again in the polygon
    // record.
    mesh->faces = {{0, 1, 2, 0, 7}};
    mesh->materials = {{"t.bmp", "", ""}};
    return mesh;
}

// Reads each word's bits as a float without converting the number, so the comparisons are exact.
std::vector<float> FloatsAt(const std::vector<uint8_t>& bytes, size_t offset, size_t count) {
    std::vector<float> values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(std::bit_cast<float>(WordAt(bytes, offset + i * 4)));
    return values;
}

TEST(GrfWriter, FormatOneTriangleHasItsNormalAndBox) {
    Scene scene;
    scene.meshes.push_back(ImportedTriangle(1));
    std::vector<uint8_t> bytes = Build(scene);
    const auto& geometry = EntryOfKind(DirectoryOf(bytes), 8);
    // With three vertices and one face this comes to 136 + 36 + 60 = 232 bytes.
    EXPECT_EQ(geometry.size, 136u + 12 * 3 + 60 * 1);
    size_t at = geometry.offset;
    EXPECT_EQ(WordAt(bytes, at + 12), 3u); // vertices
    EXPECT_EQ(WordAt(bytes, at + 16), 1u); // faces
    EXPECT_EQ(WordAt(bytes, at + 20), 3u);
    EXPECT_EQ(WordAt(bytes, at + 24), 8u);
    // The vertices start at byte 40 and take 3 * 12 bytes; another 12 bytes lie before the normal,
    // which puts it at 88.
    size_t normal = at + 40 + 36 + 12;
    EXPECT_EQ(FloatsAt(bytes, normal, 3), (std::vector<float>{0, 0, 1}));
    // The box starts at 88 + 12 + 36 = 136, and its 24 floats take 96 bytes, which ends exactly at
    // the section's size of 232.
    size_t box = normal + 12 + 36;
    // These are eight corners of three floats each. The triangle is flat in z, so each of its four
    // distinct corners appears twice.
    EXPECT_EQ(FloatsAt(bytes, box, 24), (std::vector<float>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0,
                                                            1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0}));
}

TEST(GrfWriter, FormatTwoTriangleHasItsPolygon) {
    Scene scene;
    scene.meshes.push_back(ImportedTriangle(2));
    std::vector<uint8_t> bytes = Build(scene);
    auto entries = DirectoryOf(bytes);
    const auto& geometry = EntryOfKind(entries, 8);
    size_t at = geometry.offset;
    // The mesh's sections start at entry 2, after header and region, so D is 2 and the material
    // record, of kind 32, is entry 5.
    EXPECT_EQ(WordAt(bytes, at), 0x80000005u); // material record: D + 3
    EXPECT_EQ(WordAt(bytes, at + 4), 0u);
    // With three vertices and one triangle the polygon lies 44 + 36 + 96 + 12 = 188 bytes into the
    // section.
    size_t polygon = at + 44 + 3 * 12 + 3 * 32 + 3 * 4;
    EXPECT_EQ(WordAt(bytes, polygon), 3u);
    EXPECT_EQ(WordAt(bytes, polygon + 4), 0u);
    EXPECT_EQ(FloatsAt(bytes, polygon + 8, 4), (std::vector<float>{0, 0, 1, 0}));
    EXPECT_EQ(WordAt(bytes, polygon + 28), 7u); // flags
    EXPECT_EQ(EntryOfKind(entries, 16).size, 4u);
}

TEST(GrfWriter, GeometryTypeZeroIsWrittenAsFormatTwo) {
    Scene scene;
    scene.meshes.push_back(ImportedTriangle(0));
    std::vector<uint8_t> bytes = Build(scene);
    // A kind 16 section of 4 bytes is what the format two test above finds for the same triangle.
    EXPECT_EQ(EntryOfKind(DirectoryOf(bytes), 16).size, 4u);
}

TEST(GrfWriter, UntexturedFormatTwoMesh) {
    Scene scene;
    scene.meshes.push_back(ImportedTriangle(2));
    scene.meshes[0]->materials = {{"", "", ""}};
    // The mesh has one material, index 0, so 5 lies outside the list; the polygon must be written
    // with 0 in its place.
    scene.meshes[0]->faces[0].material = 5;
    std::vector<uint8_t> bytes = Build(scene);
    auto entries = DirectoryOf(bytes);
    const auto& geometry = EntryOfKind(entries, 8);
    // Without a texture name there is no material reference, and the word after it is 1 where the
    // textured mesh has 0.
    EXPECT_EQ(WordAt(bytes, geometry.offset), 0u);
    EXPECT_EQ(WordAt(bytes, geometry.offset + 4), 1u);
    size_t polygon = geometry.offset + 44 + 3 * 12 + 3 * 32 + 3 * 4;
    EXPECT_EQ(WordAt(bytes, polygon + 24), 0u);
    EXPECT_EQ(EntryOfKind(entries, 16).size, 4u);
    EXPECT_EQ(EntryOfKind(entries, 32).size, 4u + 24 + 20);
}

TEST(GrfWriter, KeptMappingGetsTheNewMaterialReference) {
    // Two textured meshes: the second's material record is entry 9.
    Scene source;
    source.meshes.push_back(test::MakeMesh("M0", 1, 1, 1));
    source.meshes.push_back(test::MakeMesh("M1", 1, 1, 1));
    Scene loaded;
    ASSERT_TRUE(LoadSceneFromBytes(loaded, Build(source), kQuiet));
    // M0 takes entries 2 to 5 and M1 entries 6 to 9, so the reference kept from loading names
    // entry 9.
    EXPECT_EQ(loaded.meshes[1]->keptMapping[0], 0x80000009u);

    // Written after four textured meshes and one plain one, its record is entry 20.
    Scene target;
    for (int i = 0; i < 4; ++i)
        target.meshes.push_back(test::MakeMesh("T" + std::to_string(i), 2, 1, 1));
    target.meshes.push_back(test::MakeMesh("P", 2, 1, 0));
    // The mesh moves to the new scene together with its kept mapping, whose first word still names
    // entry 9 of the old file.
    target.meshes.push_back(std::move(loaded.meshes[1]));
    std::vector<uint8_t> bytes = Build(target);
    EXPECT_EQ(target.meshes[5]->dirRef, static_cast<int32_t>(0x80000014));
    auto entries = DirectoryOf(bytes);
    // Four textured meshes take entries 2 to 17 and the plain one 18 and 19, so this mesh has 20
    // to 23. Its mapping is entry 22 and must now name entry 23 (0x17), not the old 9.
    EXPECT_EQ(WordAt(bytes, entries[22].offset), 0x80000017u);
}

struct ValueTableView {
    std::vector<std::pair<std::string, uint32_t>> names; // text, count
    uint32_t valueCount = 0;
    size_t recordsAt = 0;
};

// Walks the value table up to its first record. The fixed parts are 6 + 14 bytes before the names
// and 18 after them, which is the 38 bytes of the empty scene's table. Names are of varying
// length, so the records have no fixed offset.
ValueTableView ReadValueSection(const std::vector<uint8_t>& bytes) {
    const auto& entry = EntryOfKind(DirectoryOf(bytes), 0x2000);
    ValueTableView view;
    size_t at = entry.offset + 6;
    uint32_t count = WordAt(bytes, at);
    at += 14;
    for (uint32_t i = 0; i < count; ++i) {
        // The text ends at its zero byte; no length is stored in front of it.
        std::string name(reinterpret_cast<const char*>(&bytes[at]));
        at += name.size() + 1;
        EXPECT_EQ(WordAt(bytes, at), i);
        view.names.push_back({name, WordAt(bytes, at + 4)});
        at += 8;
    }
    view.valueCount = WordAt(bytes, at + 5);
    view.recordsAt = at + 18;
    return view;
}

TEST(ValueTableWriter, BoxWithHeight) {
    Scene scene;
    scene.meshes.push_back(test::MakeMesh("Box", 2, 1, 0));
    scene.meshes[0]->values = MakeValue(ValueType::Group, "Box");
    scene.meshes[0]->values->children.push_back(test::MakeIntValue("Height", 5));
    test::AddInstance(scene, "Box", scene.meshes[0].get());
    std::vector<uint8_t> bytes = Build(scene);

    ValueTableView view = ReadValueSection(bytes);
    using Names = std::vector<std::pair<std::string, uint32_t>>;
    EXPECT_EQ(view.names, (Names{{"Box", 1}, {"Height", 1}}));
    EXPECT_EQ(view.valueCount, 2u);
    // Members are written before their group, so Height is record 0 and Box, which refers to it,
    // is record 1. The names above run the other way, with the group first.
    size_t at = view.recordsAt;
    // Height: int, table index 0, name 1, payload 5.
    const std::vector<uint8_t> height = {0x03, 0x01, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                                         0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0,    5,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + height.size()), height);
    // Height's record is 39 bytes long. The group's is 47, as its one member adds 8 bytes at the
    // end.
    at += height.size();
    // Box: group, table index 1, name 0, one member (record 0).
    const std::vector<uint8_t> box = {0x06, 0x01, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0,
                                      0,    0,    0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + box.size()), box);

    const auto& region = EntryOfKind(DirectoryOf(bytes), 2);
    EXPECT_EQ(WordAt(bytes, region.offset + 4 + 36), 1u);
    EXPECT_EQ(WordAt(bytes, region.offset + 4 + 40), 1u);
}

TEST(ValueTableWriter, RecordsAreNumberedAcrossGroupsAndNamesCounted) {
    Scene scene;
    const char* memberNames[2][2] = {{"Sound", "class"}, {"Sound", nullptr}};
    for (int m = 0; m < 2; ++m) {
        std::string name = m == 0 ? "Class" : "Sound";
        scene.meshes.push_back(test::MakeMesh(name, 2, 1, 0));
        scene.meshes[m]->values = MakeValue(ValueType::Group, name);
        for (const char* member : memberNames[m]) {
            if (member != nullptr)
                scene.meshes[m]->values->children.push_back(test::MakeIntValue(member, m));
        }
    }
    std::vector<uint8_t> bytes = Build(scene);
    Value& first = *scene.meshes[0]->values;
    Value& second = *scene.meshes[1]->values;
    // Table indices run on through all groups, members before their group: 0 and 1 for the first
    // group's members, 2 for the group, then 3 and 4 for the second.
    EXPECT_EQ(first.children[0]->tableIndex, 0);
    EXPECT_EQ(first.children[1]->tableIndex, 1);
    EXPECT_EQ(first.tableIndex, 2);
    EXPECT_EQ(second.children[0]->tableIndex, 3);
    EXPECT_EQ(second.tableIndex, 4);
    // Walking order: each group before its members.
    EXPECT_EQ(first.children[0]->nameOrdinal, 0);
    // An ordinal counts the uses of one name over the whole table. "Sound" is used by the first
    // group's member (0), the second group (1) and that group's member (2), hence the count of 3
    // below.
    EXPECT_EQ(second.nameOrdinal, 1);
    EXPECT_EQ(second.children[0]->nameOrdinal, 2);

    ValueTableView view = ReadValueSection(bytes);
    using Names = std::vector<std::pair<std::string, uint32_t>>;
    // "Class" and "class" are separate entries, so names are told apart by the case of their
    // letters.
    EXPECT_EQ(view.names, (Names{{"Class", 1}, {"Sound", 3}, {"class", 1}}));
    EXPECT_EQ(view.valueCount, 5u);
}

TEST(ValueTableWriter, OddPayloadsAreReadAndWrittenBack) {
    Scene scene;
    scene.meshes.push_back(test::MakeMesh("Box", 2, 1, 0));
    scene.meshes[0]->values = MakeValue(ValueType::Group, "Box");
    auto flag = MakeValue(ValueType::Bool, "Solid");
    flag->SetBool(true);
    scene.meshes[0]->values->children.push_back(std::move(flag));
    // No payload is set for this type number; what matters is that both type and name survive the
    // load.
    scene.meshes[0]->values->children.push_back(MakeValue(ValueType{258}, "Odd"));
    test::AddInstance(scene, "Box", scene.meshes[0].get());
    std::vector<uint8_t> bytes = Build(scene);
    // A record's payload starts 27 bytes in, and Solid, as the group's first member, is the first
    // record.
    size_t boolPayload = ReadValueSection(bytes).recordsAt + 27;
    // Confirms the offset before the byte is changed, so that a shifted layout fails here and not
    // further down.
    ASSERT_EQ(bytes[boolPayload], 1);
    bytes[boolPayload] = 7;

    Scene loaded;
    ASSERT_TRUE(LoadSceneFromBytes(loaded, bytes, kQuiet));
    const Value* group = loaded.meshes[0]->values.get();
    EXPECT_TRUE(HasBool(group, "Solid", true));
    EXPECT_TRUE(HasValue(group, "Odd", ValueType{258}));
    std::vector<uint8_t> again = Build(loaded);
    EXPECT_EQ(again[boolPayload], 1);
    // A loaded 7 counts as true and is written back as 1. With that one byte set back, the two
    // files must agree in full.
    bytes[boolPayload] = 1;
    EXPECT_EQ(again, bytes);
}

TEST(GrfWriter, InstanceOfAMeshThatIsNotWrittenIsLeftOut) {
    Scene level = test::MakeLevel();
    SceneView view;
    view.meshes.push_back(level.meshes[1].get());
    // Both instances are listed but only one mesh, so the instance of the other mesh would have
    // nothing to refer to in the file.
    view.instances = {level.instances[0].get(), level.instances[1].get()};
    Scene loaded;
    ASSERT_TRUE(LoadSceneFromBytes(loaded, BuildGrf(view, kQuiet), kQuiet));
    ASSERT_EQ(loaded.instances.size(), 1u);
    EXPECT_EQ(loaded.instances[0]->name, "Tree");
}

TEST(GrfWriter, SavesWholeOrNotAtAll) {
    test::TempDir dir;
    Scene scene = test::MakeLevel();
    std::string path = dir.File("level.grf");
    ASSERT_TRUE(WriteGrf(scene, path, kQuiet));
    EXPECT_EQ(test::ReadFileBytes(path), Build(scene));

    // The parent directory does not exist, so the file cannot be created and the writer has to
    // report it.
    EXPECT_FALSE(WriteGrf(scene, dir.File("missing/level.grf"), kQuiet));
    // A directory in the way: nothing replaced, no temporary file left.
    std::filesystem::create_directory(dir.File("taken.grf"));
    EXPECT_FALSE(WriteGrf(scene, dir.File("taken.grf"), kQuiet));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files += entry.is_regular_file();
    // Only level.grf counts, since taken.grf is a directory. A temporary file left by either
    // failed save in this directory would make it 2.
    EXPECT_EQ(files, 1u);
}

} // namespace
} // namespace ardunel
