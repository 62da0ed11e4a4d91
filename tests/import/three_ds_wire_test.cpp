/*
 * Checks that EncodeThreeDsMessage and DecodeThreeDsMessage agree: what is encoded arrives whole,
 * and a message damaged in one of the ways tried here decodes to nothing. A message is a 9-byte
 * header, then records of a kind byte, a 4-byte length and a payload, and last a 13-byte end
 * record that counts meshes and nodes. Several tests change bytes at fixed offsets, so they depend
 * on this layout and on the length of the sample's name. Records for images, texture paths and
 * properties stand between the mesh record and the end record.
 */
#include "import/three_ds_convert.h"
#include "import/three_ds_wire.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace ardunel::test {
namespace {

// kMeshCounts relies on the five letters of the name, and the damage cases rely on three vertices,
// two faces and two materials, so a change here has to be carried over to them.
ThreeDsMesh SampleMesh() {
    ThreeDsMesh mesh;
    mesh.name = "Crate";
    mesh.scale = 2.5f;
    mesh.centre = {0.5f, -1.0f, 2.0f};
    mesh.vertices = {{{-1, -1, 0}, {0, 0}, {0, 0, 1}},
                     {{1, -1, 0}, {1, 0}, {0, 0, 1}},
                     {{1, 1, 0}, {1, 1}, {0, 1, 0}}};
    // The fourth number is an index into the two materials below, so 1 is the highest valid one.
    mesh.faces = {{0, 1, 2, 1}, {2, 1, 0, 0}};
    mesh.materials = {{"a.bmp", "", "b.bmp"}, {"c.bmp", "cmask.bmp", ""}};
    return mesh;
}

ThreeDsNode SampleNode() {
    ThreeDsNode node;
    node.name = "Crate";
    node.instanceName = "Crate01";
    node.pivot = {1, 2, 3};
    node.position = {4, 5, 6};
    node.rotation = {0, 0.5f, 0, 0.8660254f};
    node.scale = {2, 3, 4};
    return node;
}

std::vector<uint8_t> Encode(const std::vector<ThreeDsMesh>& meshes,
                            const std::vector<ThreeDsNode>& nodes) {
    return EncodeThreeDsMessage(ThreeDsWireStatus::Loaded, meshes, nodes);
}

TEST(ThreeDsWire, RoundTripGivesTheLevelsMeshesAndTheNodes) {
    // Only the name is set, so a mesh without points is a valid record, and the default scale must
    // be one the decoder takes, as it refuses zero.
    ThreeDsMesh empty;
    empty.name = "Empty";
    auto message = DecodeThreeDsMessage(Encode({SampleMesh(), empty}, {SampleNode()}));
    ASSERT_TRUE(message);
    ASSERT_EQ(message->status, ThreeDsWireStatus::Loaded);
    ASSERT_EQ(message->model.meshes.size(), 2u);

    const Mesh& mesh = *message->model.meshes[0].mesh;
    EXPECT_EQ(message->model.meshes[0].skippedFaces, 0u);
    EXPECT_EQ(mesh.name, "Crate");
    EXPECT_EQ(mesh.scale, 2.5f);
    EXPECT_EQ(mesh.centre, (Vector3{0.5f, -1.0f, 2.0f}));
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.vertices[2], (Vertex{{1, 1, 0}, {1, 1}, {0, 1, 0}}));
    ASSERT_EQ(mesh.faces.size(), 2u);
    // The sample sets neither this fifth value nor the colour and geometry type checked below; the
    // loaded mesh gets them as fixed values.
    EXPECT_EQ(mesh.faces[0], (Face{0, 1, 2, 1, 4}));
    EXPECT_EQ(mesh.faces[1], (Face{2, 1, 0, 0, 4}));
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(mesh.materials[1], (Material{"c.bmp", "cmask.bmp", ""}));
    EXPECT_EQ(mesh.colour, (std::array<uint8_t, 3>{100, 100, 100}));
    EXPECT_EQ(mesh.geometryType, 2);
    EXPECT_TRUE(mesh.keptGeometry.empty() && mesh.keptMapping.empty() && !mesh.values);
    EXPECT_TRUE(message->model.meshes[1].mesh->vertices.empty());

    ASSERT_EQ(message->model.nodes.size(), 1u);
    const ThreeDsNode& node = message->model.nodes[0];
    EXPECT_EQ(node.instanceName, "Crate01");
    EXPECT_EQ(node.pivot, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(node.rotation, SampleNode().rotation);
    EXPECT_EQ(node.scale, (std::array<float, 3>{2, 3, 4}));
}

TEST(ThreeDsWire, FacesNamingMissingPointsAreLeftOutAndCounted) {
    ThreeDsMesh mesh = SampleMesh();
    // Three points allow the indices 0 to 2, so the second face (3) and the third (65535) go. The
    // others keep their order, which makes the fourth face faces[1] below. A bad point index costs
    // one face, whereas a bad material index gets the whole message refused, as the damage cases
    // show.
    mesh.faces = {{0, 1, 2, 0}, {0, 1, 3, 0}, {65535, 0, 1, 1}, {2, 0, 1, 1}};
    auto message = DecodeThreeDsMessage(Encode({mesh}, {}));
    ASSERT_TRUE(message);
    const ThreeDsLoadedMesh& loaded = message->model.meshes[0];
    EXPECT_EQ(loaded.skippedFaces, 2u);
    ASSERT_EQ(loaded.mesh->faces.size(), 2u);
    EXPECT_EQ(loaded.mesh->faces[1], (Face{2, 0, 1, 1, 4}));
}

TEST(ThreeDsWire, RefusedFileIsAMessageOfItsOwn) {
    // An empty optional means a broken message. A file that could not be loaded still gives a
    // whole message, and its status carries the refusal.
    auto message =
        DecodeThreeDsMessage(EncodeThreeDsMessage(ThreeDsWireStatus::NotLoadable, {}, {}));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->status, ThreeDsWireStatus::NotLoadable);
}

TEST(ThreeDsWire, EveryCutOfAMessageIsRefused) {
    std::vector<uint8_t> bytes = Encode({SampleMesh()}, {SampleNode()});
    // A cut right after the mesh or the node record leaves nothing but whole records, so there
    // only the missing end record gives it away.
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(DecodeThreeDsMessage(std::span(bytes).first(length))) << length;
}

// Offsets into a message holding SampleMesh() only.
constexpr size_t kMeshRecord = 9;                // after magic, version, status
constexpr size_t kMeshPayload = kMeshRecord + 5; // after kind and length
// One byte of name length, 5 for "Crate", 4 of scale, 12 of centre and 3 more bytes put the counts
// 25 bytes into the payload, at byte 39 of the message.
constexpr size_t kMeshCounts = kMeshPayload + 1 + 5 + 4 + 12 + 3;
// The counts are three 4-byte numbers, the first for vertices and the second for faces, so the
// vertex data starts at byte 51.
constexpr size_t kFirstVertex = kMeshCounts + 12;

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    // Lowest byte first, whatever the order of the host: 5000, which is 0x1388, is stored as 88 13
    // 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutF32(std::vector<uint8_t>& bytes, size_t at, float value) {
    PutU32(bytes, at, std::bit_cast<uint32_t>(value));
}

// A damaged message under its name. It is built by `make` only when its turn comes in the loop, so
// a failure while building is traced to its case too.
struct Damage {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
};

// Each case changes a valid message in one way into something the child never sends.
TEST(ThreeDsWire, MessagesTheChildCannotSendAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Damages the values before encoding, so that lengths and counts still fit and only the value
    // itself can be the reason for a refusal. The returned lambda holds `change` by value because
    // it runs after the argument is gone.
    auto withMesh = [](const std::function<void(ThreeDsMesh&)>& change) {
        return [change] {
            ThreeDsMesh mesh = SampleMesh();
            change(mesh);
            return Encode({mesh}, {});
        };
    };
    // Damages the bytes after encoding, for errors in the layout that cannot be expressed as a
    // ThreeDsMesh.
    auto patched = [](const std::function<void(std::vector<uint8_t>&)>& change) {
        return [change] {
            std::vector<uint8_t> bytes = Encode({SampleMesh()}, {});
            change(bytes);
            return bytes;
        };
    };
    // Several cases sit one step past a limit: a record length 1 over 16 MiB, material index 2 in
    // a list of two, three materials for two faces, a name length of 65, and 65536 points. The
    // length 5000 is within the 16 MiB but reaches past the end of this short message, so it tests
    // a different check.
    const Damage cases[] = {
        {"wrong magic", patched([](auto& b) { b[0] ^= 1; })},
        {"other version", patched([](auto& b) { PutU32(b, 4, 1); })},
        {"unknown status", patched([](auto& b) { b[8] = 3; })},
        {"unknown record kind", patched([](auto& b) { b[kMeshRecord] = 9; })},
        {"record longer than allowed",
         patched([](auto& b) { PutU32(b, kMeshRecord + 1, (16u << 20) + 1); })},
        {"record length past the payload",
         patched([](auto& b) { PutU32(b, kMeshRecord + 1, 5000); })},
        {"undefined position",
         withMesh([nan](ThreeDsMesh& m) { m.vertices[1].position[2] = nan; })},
        {"infinite texture coordinate",
         withMesh([infinity](ThreeDsMesh& m) { m.vertices[0].uv[0] = infinity; })},
        {"undefined normal", withMesh([nan](ThreeDsMesh& m) { m.vertices[2].normal[0] = nan; })},
        {"zero scale", withMesh([](ThreeDsMesh& m) { m.scale = 0; })},
        {"negative scale", withMesh([](ThreeDsMesh& m) { m.scale = -1; })},
        {"infinite centre", withMesh([infinity](ThreeDsMesh& m) { m.centre[1] = -infinity; })},
        {"material index past the list", withMesh([](ThreeDsMesh& m) { m.faces[0].material = 2; })},
        {"material index without materials", withMesh([](ThreeDsMesh& m) {
             // Face 0 names material 1 already, so after this both faces point into an empty list.
             m.materials.clear();
             m.faces[1].material = 1;
         })},
        {"more materials than faces", withMesh([](ThreeDsMesh& m) { m.materials.resize(3); })},
        {"more points than a mesh can have",
         patched([](auto& b) { PutU32(b, kMeshCounts, 65536); })},
        {"vertex count past the bytes", patched([](auto& b) { PutU32(b, kMeshCounts, 4); })},
        {"face count past the bytes", patched([](auto& b) { PutU32(b, kMeshCounts + 4, 300); })},
        {"name longer than a field", patched([](auto& b) { b[kMeshPayload] = 65; })},
        {"name with a zero byte", patched([](auto& b) { b[kMeshPayload + 2] = 0; })},
        {"bytes left in a record", patched([](auto& b) {
             // One more byte before the end record, counted in the mesh record's length.
             std::vector<uint8_t> longer(b.size() + 1, 0);
             // The byte between the two copies stays 0 from the vector's construction and belongs
             // to no field of the mesh. If the length below were not raised by one, it would be
             // taken for the start of the next record, which is another kind of damage.
             std::copy(b.begin(), b.end() - 13, longer.begin());
             std::copy(b.end() - 13, b.end(), longer.end() - 13);
             b = longer;
             // The two low bytes of the length are enough, as the sample's mesh record is far
             // shorter than 65536 bytes.
             uint32_t length = b[kMeshRecord + 1] | b[kMeshRecord + 2] << 8;
             PutU32(b, kMeshRecord + 1, length + 1);
         })},
        {"end record counting another number of meshes",
         patched([](auto& b) { PutU32(b, b.size() - 8, 2); })},
        {"end record counting nodes that never came",
         patched([](auto& b) { PutU32(b, b.size() - 4, 1); })},
        {"bytes after the end record", patched([](auto& b) { b.resize(b.size() + 1); })},
        {"mesh after a node",
         [] {
             // Each record used here is valid in itself. The 9 header bytes and the 13 bytes of
             // the end record are cut off the mesh message, and the closing record comes from a
             // message with one mesh and one node, so its counts are right. Only the order is left
             // to refuse.
             std::vector<uint8_t> meshFirst = Encode({SampleMesh()}, {SampleNode()});
             std::vector<uint8_t> node = Encode({}, {SampleNode()});
             std::vector<uint8_t> mesh = Encode({SampleMesh()}, {});
             // header, node record, mesh record, end record counting both
             std::vector<uint8_t> bytes(node.begin(), node.end() - 13);
             bytes.insert(bytes.end(), mesh.begin() + 9, mesh.end() - 13);
             bytes.insert(bytes.end(), meshFirst.end() - 13, meshFirst.end());
             return bytes;
         }},
    };
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.name);
        EXPECT_FALSE(DecodeThreeDsMessage(damage.make()));
    }
    // The positions used above are those of a valid message.
    std::vector<uint8_t> valid = Encode({SampleMesh()}, {});
    // The first vertex's x is -1 already, so at the right offset this writes back the same four
    // bytes. The success also shows that the refusals above come from the damage and not from the
    // sample.
    PutF32(valid, kFirstVertex, -1.0f);
    EXPECT_TRUE(DecodeThreeDsMessage(valid));
}

// Images inside the model file travel as their file's bytes; an image record must hold a name
// and exactly the bytes it counts.
TEST(ThreeDsWire, EmbeddedImagesArriveWholeAndDamagedRecordsAreRefused) {
    const ThreeDsEmbeddedImage image{"crate-0.png", {0x89, 'P', 'N', 'G', 1, 2, 3}};
    auto encode = [](const ThreeDsEmbeddedImage& sent) {
        return EncodeThreeDsMessage(ThreeDsWireStatus::Loaded, {SampleMesh()}, {}, {}, {sent});
    };
    auto message = DecodeThreeDsMessage(encode(image));
    ASSERT_TRUE(message);
    ASSERT_EQ(message->model.embeddedImages.size(), 1u);
    EXPECT_EQ(message->model.embeddedImages[0].name, image.name);
    EXPECT_EQ(message->model.embeddedImages[0].bytes, image.bytes);

    // The image record comes after the mesh record: kind, length, name, byte count, bytes.
    const size_t record = Encode({SampleMesh()}, {}).size() - 13;
    const size_t count = record + 5 + 1 + image.name.size();
    std::vector<uint8_t> bytes = encode(image);
    // Seven image bytes follow the count: 8 would read past the record, and the 0 tried next
    // leaves seven bytes unread.
    PutU32(bytes, count, 8);
    EXPECT_FALSE(DecodeThreeDsMessage(bytes)) << "count past the record";
    bytes = encode(image);
    PutU32(bytes, count, 0);
    EXPECT_FALSE(DecodeThreeDsMessage(bytes)) << "count short of the record";
    std::vector<uint8_t> all = encode(image);
    // Starting at the end of the mesh record is enough, since shorter cuts hold no byte of the
    // image record.
    for (size_t length = record; length < all.size(); ++length)
        EXPECT_FALSE(DecodeThreeDsMessage(std::span(all).first(length))) << length;

    // What the writer will not send: no name, nothing, or more than a record holds.
    ThreeDsWireWriter writer([](std::span<const uint8_t>) { return true; });
    // The writer's sink accepts everything, so a false here is the writer's own check and not a
    // failed write.
    EXPECT_FALSE(writer.AddEmbeddedImage({"", image.bytes}));
    EXPECT_FALSE(writer.AddEmbeddedImage({"empty.png", {}}));
    EXPECT_FALSE(writer.AddEmbeddedImage(
        {"huge.png", std::vector<uint8_t>(kThreeDsMaxEmbeddedImageBytes + 1)}));
    // Both limits are inclusive: a name of 64 letters with exactly the greatest number of bytes
    // still goes.
    EXPECT_TRUE(writer.AddEmbeddedImage(
        {std::string(64, 'n'), std::vector<uint8_t>(kThreeDsMaxEmbeddedImageBytes)}));
}

// A map's path travels beside its texture name; a path the child cannot send (empty, with a zero
// byte, longer than the record allows) is not sent, and a record holding one is refused.
TEST(ThreeDsWire, TextureReferencesArriveWholeAndDamagedRecordsAreRefused) {
    const ThreeDsTextureReference reference{"wood.png", "maps/sub dir/wood.png"};
    auto encode = [](const ThreeDsTextureReference& sent) {
        return EncodeThreeDsMessage(ThreeDsWireStatus::Loaded, {SampleMesh()}, {}, {}, {}, {sent});
    };
    auto message = DecodeThreeDsMessage(encode(reference));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->model.textureReferences, std::vector<ThreeDsTextureReference>{reference});

    const size_t plain = Encode({SampleMesh()}, {}).size();
    // A size equal to the plain message means that the record was left out and the rest still
    // sent. The zero-byte path is built with its length, 7, because a string made from the literal
    // alone would end at the zero.
    for (const ThreeDsTextureReference& unsendable :
         {ThreeDsTextureReference{"wood.png", ""}, ThreeDsTextureReference{"", "a/wood.png"},
          ThreeDsTextureReference{"wood.png", std::string("a\0b.png", 7)},
          ThreeDsTextureReference{"wood.png", std::string(kThreeDsMaxReferenceBytes + 1, 'x')}})
        EXPECT_EQ(encode(unsendable).size(), plain) << unsendable.reference.size();

    // The record after the mesh record: kind, length, name, u16 byte count, bytes.
    const size_t record = plain - 13;
    const size_t count = record + 5 + 1 + reference.name.size();
    std::vector<uint8_t> bytes = encode(reference);
    bytes[count] = 0;
    bytes[count + 1] = 0;
    EXPECT_FALSE(DecodeThreeDsMessage(bytes)) << "count short of the record";
    bytes = encode(reference);
    // Skips the 2-byte count and the letters "maps", so the first slash becomes a zero. The count
    // still fits the record and only the content of the path is wrong.
    bytes[count + 2 + 4] = 0;
    EXPECT_FALSE(DecodeThreeDsMessage(bytes)) << "a zero byte in the path";
    std::vector<uint8_t> all = encode(reference);
    for (size_t length = record; length < all.size(); ++length)
        EXPECT_FALSE(DecodeThreeDsMessage(std::span(all).first(length))) << length;

    // A name cut to fit travels the same way, its original cut to the record's limit.
    const ThreeDsCutName cutName{std::string(64, 'L'), std::string(2000, 'L')};
    // The name of 64 letters goes unchanged and the original of 2000 is shortened, whereas an
    // over-long path above has its whole record dropped.
    auto cut = DecodeThreeDsMessage(
        EncodeThreeDsMessage(ThreeDsWireStatus::Loaded, {SampleMesh()}, {}, {}, {}, {}, {cutName}));
    ASSERT_TRUE(cut);
    EXPECT_EQ(
        cut->model.cutNames,
        (std::vector<ThreeDsCutName>{{cutName.cut, std::string(kThreeDsMaxReferenceBytes, 'L')}}));
}

// Takes the payload before the text, the reverse of the struct's order, so that calls for numbers
// can leave the text out. The payload is 32 raw bits; a float is given by its bit pattern,
// 0x3fc00000 being 1.5.
ThreeDsProperty Property(uint8_t depth, ValueType type, std::string name, uint32_t payload = 0,
                         std::string text = {}) {
    return {depth, type, std::move(name), std::move(text), payload};
}

TEST(ThreeDsWire, PropertiesArriveWholeAndListsTheChildCannotSendAreRefused) {
    auto encode = [](const ThreeDsProperties& sent) {
        return EncodeThreeDsMessage(ThreeDsWireStatus::Loaded, {SampleMesh()}, {}, {}, {}, {}, {},
                                    {sent});
    };
    // The tree travels as a flat list: the members of a group follow it one level deeper, and a
    // smaller depth closes it. Here "Deep" lies in "Tags" and holds "x", while "Empty" at depth 0
    // is back at the top. A member named like its group and a string without text are both valid.
    const ThreeDsProperties properties{
        "Door",
        {Property(0, ValueType::String, "Class", 0, "Door"), Property(0, ValueType::Int, "Hp", 25),
         Property(0, ValueType::Group, "Tags"), Property(1, ValueType::Bool, "Tags", 1),
         Property(1, ValueType::Group, "Deep"), Property(2, ValueType::Float, "x", 0x3fc00000),
         Property(0, ValueType::String, "Empty")},
        3};
    auto message = DecodeThreeDsMessage(encode(properties));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->model.properties, std::vector<ThreeDsProperties>{properties});

    const size_t plain = Encode({SampleMesh()}, {}).size();
    struct Case {
        const char* what;
        ThreeDsProperties properties;
    };
    // Each list breaks one rule, and the writer then leaves out the record, as it does for paths.
    // A member may be only one level deeper than the group it belongs to. The type 258 has 2 in
    // its low byte, so a check made after narrowing to one byte would see a different number.
    const Case unsendable[] = {
        {"no mesh name", {"", {Property(0, ValueType::Int, "a")}}},
        {"a member with no group before it", {"Door", {Property(1, ValueType::Int, "a")}}},
        {"two levels deeper",
         {"Door", {Property(0, ValueType::Group, "g"), Property(2, ValueType::Int, "a")}}},
        {"no name", {"Door", {Property(0, ValueType::Int, "")}}},
        {"a name too long", {"Door", {Property(0, ValueType::Int, std::string(65, 'n'))}}},
        {"a bool of 2", {"Door", {Property(0, ValueType::Bool, "b", 2)}}},
        {"an infinite float", {"Door", {Property(0, ValueType::Float, "f", 0x7f800000)}}},
        {"a type no value has", {"Door", {Property(0, ValueType{258}, "t")}}},
        {"a zero byte in a text",
         {"Door", {Property(0, ValueType::String, "s", 0, std::string("a\0b", 3))}}},
        {"a text too long",
         {"Door",
          {Property(0, ValueType::String, "s", 0,
                    std::string(kThreeDsMaxReferenceBytes + 1, 't'))}}},
        {"too many",
         {"Door", std::vector<ThreeDsProperty>(kThreeDsMaxProperties + 1,
                                               Property(0, ValueType::Int, "i"))}},
    };
    for (const Case& c : unsendable)
        EXPECT_EQ(encode(c.properties).size(), plain) << c.what;

    // Groups nested from depth 0 to the limit itself are still sendable. The Int added afterwards
    // has a group right before it, so its depth is the only thing wrong.
    std::vector<ThreeDsProperty> deepest;
    for (uint8_t depth = 0; depth <= kThreeDsMaxPropertyDepth; ++depth)
        deepest.push_back(Property(depth, ValueType::Group, "g"));
    EXPECT_TRUE(IsSendableProperties({"Door", deepest}));
    deepest.push_back(Property(kThreeDsMaxPropertyDepth + 1, ValueType::Int, "i"));
    EXPECT_FALSE(IsSendableProperties({"Door", deepest}));

    // Each cut of the record is refused, and so is a depth changed to skip a level.
    std::vector<uint8_t> all = encode(properties);
    const size_t record = plain - 13;
    for (size_t length = record; length < all.size(); ++length)
        EXPECT_FALSE(DecodeThreeDsMessage(std::span(all).first(length))) << length;
    // The first property's depth byte comes after 5 bytes of kind and length, the length byte and
    // letters of the mesh name, and 4 more bytes. Set to 1, it makes "Class" a member with no
    // group before it.
    const size_t firstDepth = record + 5 + 1 + properties.mesh.size() + 4;
    all[firstDepth] = 1;
    EXPECT_FALSE(DecodeThreeDsMessage(all));
}

TEST(ThreeDsWire, PropertiesBecomeAGroupNamedLikeTheMesh) {
    const ThreeDsProperties properties{
        "Door",
        {Property(0, ValueType::String, "Class", 0, "Door"), Property(0, ValueType::Group, "Tags"),
         Property(1, ValueType::Int, "Tags", 1), Property(1, ValueType::Group, "Inner"),
         Property(2, ValueType::Bool, "On", 1),
         Property(0, ValueType::Float, "Speed", 0x3fc00000)}};
    std::unique_ptr<Value> group = ValuesFromProperties(properties, "Door");
    ASSERT_TRUE(group->IsGroup());
    EXPECT_EQ(group->name, "Door");
    EXPECT_EQ(GetClass(group.get()), "Door");
    EXPECT_EQ(GetFloat(group.get(), "Speed", 0), 1.5f);
    const Value* tags = FindChild(group.get(), "Tags");
    ASSERT_NE(tags, nullptr);
    ASSERT_EQ(tags->children.size(), 2u);
    EXPECT_TRUE(HasInt(tags, "Tags", 1));
    EXPECT_TRUE(HasBool(FindChild(tags, "Inner"), "On", true));
    // "Speed" at depth 0 follows a member at depth 2, so it has to close "Inner" and "Tags" at
    // once. It is then the third child, next to "Class" and "Tags".
    EXPECT_EQ(group->children.size(), 3u) << "members stay in their group";
}

} // namespace
} // namespace ardunel::test
