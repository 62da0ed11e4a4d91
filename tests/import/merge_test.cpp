/*
 * Runs MergeImportSet on small hand-built scenes and checks which objects the level holds
 * afterwards, which mesh each instance points at, what was logged and what the call returned. An
 * ImportSet owns its meshes by name and its instances in a list; the merge hands them to the level
 * or drops them, and instances whose mesh was replaced or dropped are moved to the mesh that
 * stays. Objects are told apart by raw pointers taken before ownership passes on, since moving a
 * unique_ptr leaves the object at its address. The last test covers GatherScene, which fills an
 * ImportSet from scenes.
 */
#include "actions/context.h"
#include "import/merge.h"
#include "ui/scripted_user_interface.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace ardunel {
namespace {

// GoogleTest builds a new fixture for each test, so options start at their defaults and level and
// set start empty. Tests that loop over a setting build their own scene and set in each round,
// because a merge changes both. ui must stay declared before ctx, which is constructed from it.
struct MergeFixture : testing::Test {
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    Scene level;
    ImportSet set;
    ImportOptions options;

    // Log() reads the log back as window text, so the window is opened before each test body.
    void SetUp() override { ctx.log.SetWindowOpen(true); }

    // The returned pointer stays valid while the vector grows, because the mesh lives on the heap;
    // it dangles once a merge replaces that mesh.
    static Mesh* AddMesh(Scene& scene, const std::string& name) {
        auto mesh = CreateMesh();
        mesh->name = name;
        scene.meshes.push_back(std::move(mesh));
        return scene.meshes.back().get();
    }
    // Takes the list rather than a scene, so that it serves both level.instances and
    // set.instances. The mesh pointer is only stored; the instance does not own it.
    static Instance* AddInstance(std::vector<std::unique_ptr<Instance>>& list,
                                 const std::string& name, Mesh* mesh, Vector3 position = {},
                                 float scale = 1.0f) {
        auto instance = std::make_unique<Instance>();
        instance->name = name;
        instance->mesh = mesh;
        instance->position = position;
        instance->scale = scale;
        list.push_back(std::move(instance));
        return list.back().get();
    }
    // Fills the set directly, without GatherScene. A second call with the same name would destroy
    // the first mesh and leave its pointer dangling.
    Mesh* Gather(const std::string& name) {
        auto mesh = CreateMesh();
        mesh->name = name;
        Mesh* raw = mesh.get();
        set.meshesByName[name] = std::move(mesh);
        return raw;
    }
    std::string Log() const { return ui.WindowTextPlain(); }
};

// The imported mesh is dropped, yet its instance has a new name and still enters the level, moved
// from newCrate to levelCrate. That one instance is enough for a true result, while mergedMeshes
// stays empty because no imported mesh went in.
TEST_F(MergeFixture, KeptMeshIsUsedByImportedInstancesWhenNotReplacing) {
    Mesh* levelCrate = AddMesh(level, "Crate");
    Mesh* newCrate = Gather("Crate");
    AddInstance(set.instances, "Crate01", newCrate);
    EXPECT_TRUE(MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, set, level, options));
    ASSERT_EQ(level.meshes.size(), 1u);
    EXPECT_EQ(level.meshes[0].get(), levelCrate);
    ASSERT_EQ(level.instances.size(), 1u);
    EXPECT_EQ(level.instances[0]->mesh, levelCrate);
    EXPECT_NE(Log().find("  Did not replace existing mesh: Crate\n"), std::string::npos);
    EXPECT_TRUE(set.mergedMeshes.empty());
}

TEST_F(MergeFixture, ReplacedMeshTakesTheOldPlaceAndItsInstances) {
    for (bool useStored : {false, true}) {
        Scene lvl;
        AddMesh(lvl, "Barrel");
        Mesh* old = AddMesh(lvl, "Crate");
        // The scale sits on the mesh about to be replaced. It must pass to the new mesh only in
        // the round with useStoredScale; in the other round the new mesh ends up without the
        // value.
        SetObjectFloat(*old, "ext_ImportScale", 2.5f);
        AddInstance(lvl.instances, "Crate01", old);
        ImportSet s;
        auto mesh = CreateMesh();
        mesh->name = "Crate";
        Mesh* fresh = mesh.get();
        s.meshesByName["Crate"] = std::move(mesh);
        options.replaceMeshes = true;
        options.useStoredScale = useStored;
        EXPECT_TRUE(MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, s, lvl, options));
        ASSERT_EQ(lvl.meshes.size(), 2u);
        // Barrel holds index 0, so finding the new mesh at index 1 shows that it took over the old
        // slot.
        EXPECT_EQ(lvl.meshes[1].get(), fresh);
        EXPECT_EQ(lvl.instances[0]->mesh, fresh);
        EXPECT_EQ(HasValue(fresh->values.get(), "ext_ImportScale", ValueType::Float), useStored);
        if (useStored) {
            EXPECT_EQ(GetFloat(fresh->values.get(), "ext_ImportScale", 0), 2.5f);
        }
        EXPECT_EQ(s.mergedMeshes, std::vector<Mesh*>{fresh});
    }
}

// An Int value of 1 is taken as the type. An Int of 3 is out of range, so the type becomes 2 and a
// note is logged. A Float is not accepted even when it holds 1.0, and gives 2 without a note. A
// mesh with kept geometry stays at its own type 1 although its value says 2.
TEST_F(MergeFixture, GeometryTypeComesFromTheValues) {
    struct Case {
        const char* name;
        ValueType type;
        int32_t intValue;
        bool kept;
        int32_t expectedType;
        bool expectNote;
    } cases[] = {
        {"TypeOne", ValueType::Int, 1, false, 1, false},
        {"TypeThree", ValueType::Int, 3, false, 2, true},
        {"FloatOne", ValueType::Float, 0, false, 2, false},
        {"KeptFormatOne", ValueType::Int, 2, true, 1, false},
    };
    for (const Case& c : cases) {
        Mesh* mesh = Gather(c.name);
        mesh->values = MakeValue(ValueType::Group, c.name);
        Value* type = FindOrAddChild(mesh->values.get(), "ext_GeometryType");
        type->type = c.type;
        if (c.type == ValueType::Int)
            type->SetInt(c.intValue);
        else
            type->SetFloat(1.0f);
        // The type set here deliberately disagrees with the value, so the result shows which of
        // the two wins.
        if (c.kept) {
            mesh->keptGeometry = {1, 2, 3};
            mesh->geometryType = 1;
        }
    }
    MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, set, level, options);
    for (const Case& c : cases) {
        auto it = std::find_if(level.meshes.begin(), level.meshes.end(),
                               [&](auto& m) { return m->name == c.name; });
        ASSERT_NE(it, level.meshes.end());
        EXPECT_EQ((*it)->geometryType, c.expectedType) << c.name;
        // All cases share one merge and one log, so the note is searched with the mesh's name in
        // it; otherwise the note for TypeThree would match for the other cases too.
        std::string note = std::string("  NOTE: Invalid ext_GeometryType value \"3\" in mesh ") +
                           c.name + " (must be 1 or 2).\n";
        EXPECT_EQ(Log().find(note) != std::string::npos, c.expectNote) << c.name;
    }
    EXPECT_TRUE(ctx.problemsLogged);
    EXPECT_NE(Log().find("  Added mesh: TypeOne, type1, hasValues\n"), std::string::npos);
}

TEST_F(MergeFixture, ScaleAndOffsetApplyToPositionAndScale) {
    options.scaleFactor = 2.0f;
    options.offset = {10, 0, -5};
    options.saveScale = true;
    Mesh* rock = Gather("Rock");
    AddInstance(set.instances, "Rock01", rock, {1, 2, 3}, 0.5f);
    AddInstance(set.instances, "Rock02", rock, {0, 0, 0}, 1.0f);
    EXPECT_TRUE(MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, set, level, options));
    ASSERT_EQ(level.instances.size(), 2u);
    // The position is scaled first and then offset: 1 * 2 + 10 = 12, 2 * 2 + 0 = 4 and 3 * 2 - 5 =
    // 1. Adding the offset first would give (1 + 10) * 2 = 22 for x.
    EXPECT_EQ(level.instances[0]->position, (Vector3{12, 4, 1}));
    EXPECT_EQ(level.instances[0]->scale, 1.0f);
    EXPECT_EQ(GetFloat(level.meshes[0]->values.get(), "ext_ImportScale", 0), 2.0f);
    EXPECT_EQ(level.meshes[0]->values->name, "Rock");
    EXPECT_NE(Log().find("  Added instance: Rock01\n"), std::string::npos);
    // Rock01 ends at scale 0.5 * 2 = 1 and its line has no suffix; Rock02 ends at 1 * 2 = 2, and
    // its line says so.
    EXPECT_NE(Log().find("  Added instance: Rock02  (ImportScale=2)\n"), std::string::npos);
}

// A mesh whose values are a single value, not a group, keeps it and stores the scale beside it.
TEST_F(MergeFixture, SavedScaleIsStoredForAMeshWhoseValuesAreNotAGroup) {
    options.scaleFactor = 3.0f;
    options.saveScale = true;
    Mesh* rock = Gather("Rock");
    rock->values = MakeValue(ValueType::Int, "Solid");
    rock->values->SetInt(7);
    AddInstance(set.instances, "Rock01", rock);
    EXPECT_TRUE(MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, set, level, options));
    const Value* values = level.meshes[0]->values.get();
    // The single value becomes a child of a new group named after the mesh, next to the saved
    // scale, so neither overwrites the other.
    ASSERT_TRUE(values->IsGroup());
    EXPECT_EQ(values->name, "Rock");
    EXPECT_TRUE(HasInt(values, "Solid", 7));
    EXPECT_EQ(GetFloat(values, "ext_ImportScale", 0), 3.0f);
}

TEST_F(MergeFixture, ExistingInstanceIsKeptUntouchedWhenNotReplacing) {
    Mesh* rockLevel = AddMesh(level, "Rock");
    Instance* kept = AddInstance(level.instances, "Rock01", rockLevel, {5, 5, 5});
    Mesh* rock = Gather("Rock");
    AddInstance(set.instances, "Rock01", rock, {1, 1, 1});
    // A large offset makes it plain if the transform ever reached the kept instance, which must
    // stay at 5, 5, 5. Both imported objects are dropped here, hence the false result.
    options.offset = {100, 100, 100};
    EXPECT_FALSE(MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, set, level, options));
    ASSERT_EQ(level.instances.size(), 1u);
    EXPECT_EQ(level.instances[0].get(), kept);
    EXPECT_EQ(kept->position, (Vector3{5, 5, 5}));
    EXPECT_NE(Log().find("  Did not replace existing instance: Rock01\n"), std::string::npos);
}

// A level may hold two meshes of one name: only the first is replaced, and only its instances
// move to the imported mesh, in either direction of the merge.
TEST_F(MergeFixture, OnlyTheFirstMeshOfANameHandsOverItsInstances) {
    for (bool replace : {false, true}) {
        Scene lvl;
        Mesh* first = AddMesh(lvl, "Rock");
        Mesh* second = AddMesh(lvl, "Rock");
        Instance* onFirst = AddInstance(lvl.instances, "Rock01", first);
        Instance* onSecond = AddInstance(lvl.instances, "Rock02", second);
        ImportSet s;
        auto mesh = CreateMesh();
        mesh->name = "Rock";
        Mesh* fresh = mesh.get();
        s.meshesByName["Rock"] = std::move(mesh);
        Instance* imported = AddInstance(s.instances, "Rock03", fresh);
        options.replaceMeshes = replace;
        EXPECT_TRUE(MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, s, lvl, options));
        ASSERT_EQ(lvl.meshes.size(), 2u) << replace;
        // One of first and fresh has been destroyed by now: first when replacing, fresh when not.
        // The choice picks the survivor, and the pointers are only compared, not followed.
        EXPECT_EQ(lvl.meshes[0].get(), replace ? fresh : first) << replace;
        EXPECT_EQ(lvl.meshes[1].get(), second) << replace;
        ASSERT_EQ(lvl.instances.size(), 3u) << replace;
        EXPECT_EQ(onFirst->mesh, lvl.meshes[0].get()) << replace;
        EXPECT_EQ(onSecond->mesh, second) << replace;
        EXPECT_EQ(imported->mesh, lvl.meshes[0].get()) << replace;
    }
}

// A merge cancelled between two meshes destroys the meshes it replaced or dropped so far; no
// instance, of the level or of the set, may be left on one of them.
TEST_F(MergeFixture, CancelBetweenMeshesLeavesEveryInstanceOnAMeshOfTheLevel) {
    for (bool replace : {false, true}) {
        Scene lvl;
        Mesh* crate = AddMesh(lvl, "Crate");
        AddInstance(lvl.instances, "Crate01", crate);
        ImportSet s;
        auto mesh = CreateMesh();
        mesh->name = "Crate";
        AddInstance(s.instances, "Crate02", mesh.get());
        s.meshesByName["Crate"] = std::move(mesh);
        auto door = CreateMesh();
        door->name = "Door";
        s.meshesByName["Door"] = std::move(door);
        options.replaceMeshes = replace;
        // Both rounds share ctx, and the first one ends with a cancel request, so the progress is
        // reset before the next merge.
        ctx.progress.Reset();
        int safePoints = 0;
        // Cancelling at the second safe point lets the merge get past the first one and then stop
        // early.
        ctx.progress.SetSafePointHook([&](const ActionProgress&) {
            if (++safePoints == 2)
                ctx.progress.RequestCancel();
        });

        MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, s, lvl, options);
        // Without this check the test would also pass on a merge that ran to its end and never met
        // the cancelled state.
        EXPECT_TRUE(ctx.progress.Stopped()) << replace;
        // Compares addresses only, so an instance left on a destroyed mesh shows up as a failed
        // check instead of being read through.
        auto inLevel = [&lvl](const Mesh* wanted) {
            return std::any_of(lvl.meshes.begin(), lvl.meshes.end(),
                               [wanted](const auto& object) { return object.get() == wanted; });
        };
        for (const auto& instance : lvl.instances)
            EXPECT_TRUE(inLevel(instance->mesh)) << replace << " " << instance->name;
        for (const auto& instance : s.instances)
            EXPECT_TRUE(inLevel(instance->mesh)) << replace << " " << instance->name;
    }
    // The hook holds a reference to safePoints, which lives for one round only, so it must not
    // stay installed after the loop.
    ctx.progress.SetSafePointHook(nullptr);
}

// Two level instances share the name Rock01. The imported one takes index 1, the first match, and
// the one at index 2 keeps its position; A at index 0 shows that the match goes by name.
TEST_F(MergeFixture, ReplacedInstanceTakesTheFirstMatchingPlace) {
    Mesh* rockLevel = AddMesh(level, "Rock");
    AddInstance(level.instances, "A", rockLevel);
    AddInstance(level.instances, "Rock01", rockLevel, {5, 5, 5});
    AddInstance(level.instances, "Rock01", rockLevel, {6, 6, 6});
    Mesh* rock = Gather("Rock");
    Instance* fresh = AddInstance(set.instances, "Rock01", rock, {1, 1, 1});
    options.replaceInstances = true;
    EXPECT_TRUE(MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, set, level, options));
    ASSERT_EQ(level.instances.size(), 3u);
    EXPECT_EQ(level.instances[1].get(), fresh);
    // Only instances are replaced here. The imported mesh is dropped, so the new instance must
    // point at the level's own Rock.
    EXPECT_EQ(fresh->mesh, rockLevel);
    EXPECT_EQ(level.instances[2]->position, (Vector3{6, 6, 6}));
}

TEST_F(MergeFixture, ImportWhereEverythingIsDroppedChangesNothing) {
    Mesh* rockLevel = AddMesh(level, "Rock");
    AddInstance(level.instances, "Rock01", rockLevel);
    Mesh* rock = Gather("Rock");
    AddInstance(set.instances, "Rock01", rock);
    EXPECT_FALSE(MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, set, level, options));
    // Dropped objects do not stay behind in the set: both containers are empty although nothing
    // entered the level.
    EXPECT_TRUE(set.instances.empty());
    EXPECT_TRUE(set.meshesByName.empty());
}

// The mesh belongs to a third scene, neither the set nor the level. Letting the instance in would
// leave the level pointing at a mesh it does not own, so it is refused and a problem is flagged.
TEST_F(MergeFixture, InstanceOfAMeshOutsideTheLevelNeverEntersIt) {
    Scene other;
    Mesh* stray = AddMesh(other, "Stray");
    AddInstance(set.instances, "Lost", stray);
    EXPECT_FALSE(MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, set, level, options));
    EXPECT_TRUE(level.instances.empty());
    EXPECT_TRUE(ctx.problemsLogged);
}

// The names the merge records are what the save summary shows: only what went into the level.
TEST_F(MergeFixture, RecordsTheNamesItAddedAndReplaced) {
    Mesh* levelRock = AddMesh(level, "Rock");
    AddMesh(level, "Tree");
    AddInstance(level.instances, "Rock01", levelRock);
    AddInstance(level.instances, "Tree01", levelRock);
    Mesh* rock = Gather("Rock");
    Mesh* tree = Gather("Tree");
    Mesh* crate = Gather("Crate");
    AddInstance(set.instances, "Rock01", rock);
    AddInstance(set.instances, "Tree01", tree);
    AddInstance(set.instances, "Crate01", crate);
    Scene other;
    // Lost is refused for its foreign mesh, so it must appear in neither name list, though the
    // merge as a whole still returns true.
    AddInstance(set.instances, "Lost", AddMesh(other, "Stray"));
    options.replaceMeshes = true;
    options.replaceInstances = true;
    EXPECT_TRUE(MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, set, level, options));
    EXPECT_EQ(set.mergedMeshNames.added, NameList{"Crate"});
    EXPECT_EQ(set.mergedMeshNames.replaced, (NameList{"Rock", "Tree"}));
    EXPECT_EQ(set.mergedInstanceNames.added, NameList{"Crate01"});
    EXPECT_EQ(set.mergedInstanceNames.replaced, (NameList{"Rock01", "Tree01"}));

    // Kept objects are not recorded, and a new merge starts afresh.
    ImportSet again;
    // Between release and the reset below nothing owns this mesh; from then on the set does.
    Mesh* keptRock = CreateMesh().release();
    keptRock->name = "Rock";
    again.meshesByName["Rock"].reset(keptRock);
    // Old names are planted on purpose, so the empty lists below show that the merge cleared them.
    again.mergedMeshNames = set.mergedMeshNames;
    AddInstance(again.instances, "Rock01", keptRock);
    // Default options turn replacing off again. Rock and Rock01 are in the level from the first
    // merge, so both are dropped.
    options = ImportOptions{};
    EXPECT_FALSE(
        MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, again, level, options));
    EXPECT_TRUE(again.mergedMeshNames.Empty());
    EXPECT_TRUE(again.mergedInstanceNames.Empty());
}

// The order of the calls decides: the scene gathered last wins the name. The older Door gives way,
// so Door01 from the first scene has to be moved to the newer mesh.
TEST(GatherScene, NewerMeshTakesTheNameAndTheOlderInstancesFollow) {
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    ImportSet set;
    Scene first;
    auto door = CreateMesh();
    door->name = "Door";
    first.meshes.push_back(std::move(door));
    auto instance = std::make_unique<Instance>();
    instance->name = "Door01";
    instance->mesh = first.meshes[0].get();
    first.instances.push_back(std::move(instance));
    GatherScene(ctx.report, set, std::move(first));

    Scene second;
    auto newer = CreateMesh();
    newer->name = "Door";
    Mesh* newerRaw = newer.get();
    second.meshes.push_back(std::move(newer));
    GatherScene(ctx.report, set, std::move(second));

    ASSERT_EQ(set.meshesByName.size(), 1u);
    EXPECT_EQ(set.meshesByName["Door"].get(), newerRaw);
    // The second scene brings no instances, so index 0 is still Door01.
    EXPECT_EQ(set.instances[0]->mesh, newerRaw);
}

} // namespace
} // namespace ardunel
