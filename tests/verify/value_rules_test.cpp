/*
 * Runs the checks on value groups against a small scene and compares the messages they produce,
 * including their order. The fixture adds the meshes and instances first; State() then makes the
 * verification state on first use, and its callback appends to messages. Most tests walk a table
 * of cases: build a group, clear the messages, run one check, compare. The checks covered are the
 * rules for a class, the limits on how often a value occurs, animation textures, unknown value
 * names, class counts and references to instances.
 */
#include "formats/textures/texture_id.h"
#include "verify/class_rules.h"
#include "verify/instance_references.h"
#include "verify_fixtures.h"

#include <functional>
#include <gtest/gtest.h>

namespace ardunel {
namespace {

using test::Bool;
using test::Float;
using test::Group;
using test::Int;
using test::Str;
using Messages = std::vector<std::string>;

// The meshes and instances that the groups below name.
struct RulesTest : testing::Test, test::VerifyFixture {
    // These names must be in the scene before a test first calls State(), or the lookups would not
    // find them. The instances all share the first mesh, since only their names matter here.
    void SetUp() override {
        for (const char* mesh : {"BodyMesh", "HeadMesh", "TailMesh", "Leg"})
            AddMesh(mesh);
        for (const char* instance : {"Door1", "StoneA", "Lamp"})
            AddInstance(instance, scene.meshes.front().get());
    }
};

// Leaves out Head on purpose, so that a case decides whether the head is present, missing,
// repeated or wrong. The extra members follow the fixed ones in the order given.
std::unique_ptr<Value> Animal(std::vector<std::unique_ptr<Value>> extra) {
    auto group =
        Group("Cow", Str("Class", "CAnimal"), Str("Body", "BodyMesh"), Str("Tail", "TailMesh"));
    for (auto& member : extra)
        group->children.push_back(std::move(member));
    return group;
}

// A braced list can't be used to fill a vector of unique_ptr, because its elements would have to
// be copied. The fold moves the arguments in one by one, from left to right.
template <typename... Members> std::vector<std::unique_ptr<Value>> List(Members... members) {
    std::vector<std::unique_ptr<Value>> list;
    (list.push_back(std::move(members)), ...);
    return list;
}

// Slots are numbered from A00 with two digits, so 13 slots run from A00 to A12. Everything else a
// Player needs is present, which leaves the slot count as the only thing that can be wrong.
std::unique_ptr<Value> PlayerWithSlots(int slots) {
    auto group = Group("Hero", Str("Class", "Player"), Str("Body", "BodyMesh"), Str("Foot", "Leg"),
                       Str("Hand", "Leg"));
    for (int i = 0; i < slots; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "A%02d", i);
        group->children.push_back(Str(name, "Leg"));
    }
    return group;
}

TEST_F(RulesTest, ClassRulesReportCountsTypesAndMissingMeshes) {
    struct Case {
        const char* what;
        // A function instead of a finished group, because a unique_ptr can't be copied out of the
        // initializer list of the table.
        std::function<std::unique_ptr<Value>()> group;
        Messages expected;
    };
    // Members are checked one by one before the counts are judged, so for two heads the missing
    // mesh NoHead is reported ahead of the wrong count. A value of the wrong type still counts as
    // present but gets no mesh lookup. Twelve slots fall one short of the required 13 and give a
    // single error that shows the pattern A%02d, not the name of the absent slot.
    const Case cases[] = {
        {"complete animal", [] { return Animal(List(Str("Head", "HeadMesh"))); }, {}},
        {"animal without head",
         [] { return Animal({}); },
         {"ERROR: Value 'Head' must occur at exactly once in CAnimal \"Cow\".\n"}},
        {"two heads are both checked, then counted",
         [] { return Animal(List(Str("Head", "HeadMesh"), Str("Head", "NoHead"))); },
         {"ERROR: Missing mesh \"NoHead\", used in CAnimal \"Cow\", value Head\n",
          "ERROR: Value 'Head' must occur at exactly once in CAnimal \"Cow\".\n"}},
        {"optional member twice",
         [] {
             // Leg exists as a mesh, so the repeated name is the only thing to report.
             return Animal(List(Str("Head", "HeadMesh"), Str("DetailShadow", "Leg"),
                                Str("DetailShadow", "Leg")));
         },
         {"WARNING: Value 'DetailShadow' can occur at most once in CAnimal \"Cow\".\n"}},
        {"mesh names are case-sensitive",
         [] { return Animal(List(Str("Head", "headmesh"))); },
         {"ERROR: Missing mesh \"headmesh\", used in CAnimal \"Cow\", value Head\n"}},
        {"twelve action slots",
         [] { return PlayerWithSlots(12); },
         {"ERROR: Value 'A%02d' must occur at exactly 13 times in Player \"Hero\".\n"}},
        {"thirteen action slots", [] { return PlayerWithSlots(13); }, {}},
        {"detail given as an int: no mesh lookup",
         [] { return Group("Door", Str("Class", "CInstance"), Int("Detail1", 7)); },
         {"ERROR: Unexpected type for value 'Detail1' in CInstance \"Door\"\n"}},
        {"detail naming a missing mesh",
         [] { return Group("Door", Str("Class", "CInstance"), Str("Detail12", "Gone")); },
         {"ERROR: Missing mesh \"Gone\", used in CInstance \"Door\", value Detail12\n"}},
        {"terrain placement without its file",
         [] { return Group("Land", Str("Class", "TerrainPlacement")); },
         {"ERROR: Value 'File' must occur at exactly once in TerrainPlacement \"Land\".\n"}},
        {"terrain placement file is plain text",
         [] { return Group("Land", Str("Class", "TerrainPlacement"), Str("File", "Nothing")); },
         {}},
        {"terrain object without int height",
         [] { return Group("Hill", Str("Class", "CTerrainObj"), Float("Height", 2)); },
         {"WARNING: CTerrainObj \"Hill\" must contain a \"int Height\" value or it will may not "
          "be rendered.\n"}},
        {"terrain object with int height",
         [] { return Group("Hill", Str("Class", "CTerrainObj"), Int("Height", 2)); },
         {}},
        {"class given as an int applies no rules",
         [] { return Group("Cow", Int("Class", 1), Int("Head", 3)); },
         {}},
        {"class compared exactly", [] { return Group("Cow", Str("Class", "canimal")); }, {}},
        {"not a group", [] { return Str("Class", "CAnimal"); }, {}},
    };
    for (const Case& c : cases) {
        // The state and its message list are shared by the cases, so leftovers from one would show
        // up in the next.
        messages.clear();
        CheckClassRules(State(), *c.group());
        EXPECT_EQ(messages, c.expected) << c.what;
    }
}

TEST_F(RulesTest, CountMessagesFollowTheLimits) {
    // The two numbers are the lowest and highest allowed count. Equal limits are worded as
    // exactly, a lowest count of 1 as at least once, and a lowest count of 0 lets the value be
    // absent. PlainText keeps lookups out of the result, so only count messages appear.
    const ValueRule rules[] = {
        {"Pair", "Pair", false, 2, 3, RefKind::PlainText},
        {"Single", "Single", false, 1, 5, RefKind::PlainText},
        {"Slot%d", "Slot%d", true, 0, 2, RefKind::PlainText},
        {"Exact", "Exact", false, 2, 2, RefKind::PlainText},
    };
    struct Case {
        std::vector<const char*> members;
        Messages expected;
    };
    // The last case breaks three rules at once: Pair occurs 4 times with a limit of 3, Slot1,
    // Slot2 and Slot03 make 3 matches for a limit of 2, and Exact occurs once instead of twice.
    // Exceeding a range is a warning, while falling short is an error. The messages follow the
    // order of the rules, not that of the members.
    const Case cases[] = {
        {{"Pair", "Pair", "Single", "Slot1", "Exact", "Exact"}, {}},
        {{"Pair", "Single", "Exact", "Exact"},
         {"ERROR: Value 'Pair' must occur at least 2 times in CTest \"G\".\n"}},
        {{"Pair", "Pair", "Exact", "Exact"},
         {"ERROR: Value 'Single' must occur at least once in CTest \"G\".\n"}},
        {{"Pair", "Pair", "Pair", "Pair", "Single", "Slot1", "Slot2", "Slot03", "Exact"},
         {"WARNING: Value 'Pair' can occur at most 3 times in CTest \"G\".\n",
          "WARNING: Value 'Slot%d' can occur at most 2 times in CTest \"G\".\n",
          "ERROR: Value 'Exact' must occur at exactly 2 times in CTest \"G\".\n"}},
    };
    for (const Case& c : cases) {
        auto group = Group("G");
        for (const char* name : c.members)
            group->children.push_back(Str(name, ""));
        messages.clear();
        ApplyRuleList(State(), *group, "CTest", rules);
        EXPECT_EQ(messages, c.expected) << c.members.size() << " members";
    }
}

TEST_F(RulesTest, AnimationFramesAreLookedUpInTheLevelsMapDirectory) {
    PidDirectory pid;
    PidEntry entry;
    // A texture id depends on the diffuse factor as well as the path. The second entry differs
    // from the value text in case and slash direction, and must still be found.
    entry.id = MakeTextureId(1.0f, "Map\\level7\\Flame.bmp", "");
    pid.entries.push_back(entry);
    entry.id = MakeTextureId(0.5f, "map/LEVEL7/smoke.bmp", "");
    pid.entries.push_back(entry);
    // The level name is part of the path that is looked up: with level7, Flame.bmp becomes
    // Map\level7\Flame.bmp.
    State().levelName = "level7";

    // Fire has no Diffuse value and is looked up with a factor of 1. Flame.bmp is therefore found,
    // but Smoke.bmp is not, because its entry was made with 0.5; Spark.bmp has no entry at all.
    auto fire = Group("Fire", Str("Class", "CInstance"), Str("Anim00", "Flame.bmp"),
                      Str("Anim01", "Smoke.bmp"), Str("Anim02", "Spark.bmp"));
    auto smoke = Group("Smoke", Str("Class", "CInstance"), Float("Diffuse", 0.5f),
                       Str("Anim00", "smoke.bmp"));
    const Messages missing = {
        "ERROR: PID is missing texture \"Map\\level7\\Smoke.bmp\", used in CInstance \"Fire\", "
        "value Anim01\n",
        "ERROR: PID is missing texture \"Map\\level7\\Spark.bmp\", used in CInstance \"Fire\", "
        "value Anim02\n"};

    State().SetPid(&pid);
    CheckClassRules(State(), *fire);
    CheckClassRules(State(), *smoke); // found with its own diffuse factor
    EXPECT_EQ(messages, missing);

    messages.clear();
    // Without a PID the result is a note, not an error, and it quotes the value text alone without
    // the map directory.
    State().SetPid(nullptr);
    CheckClassRules(State(), *smoke);
    EXPECT_EQ(messages, Messages{"NOTE: No PID, couldn't check if texture \"smoke.bmp\" exists, "
                                 "used in CInstance \"Smoke\", value Anim00\n"});
}

TEST_F(RulesTest, UnknownValueNamesAreReportedForTheGroupItselfOnly) {
    auto group = Group("Door", Str("Class", "CDoor"), Int("Anim05", 1), Int("anim05", 1),
                       Bool("Bogus", true), Group("Lock", Int("AlsoBogus", 1)));
    CheckClassRules(State(), *group); // no known values: the check is off
    EXPECT_TRUE(messages.empty());

    // Anim05 fits the pattern Anim%02d, but anim05 does not, since case counts here. Lock is known
    // as a member name, and its own member AlsoBogus stays unreported because the check does not
    // descend into nested groups.
    State().UseSupportLists(SupportLists{{"Class", "Anim%02d", "Lock"}, {}, {}});
    CheckClassRules(State(), *group);
    EXPECT_EQ(messages, (Messages{"WARNING: Unknown value 'anim05' found in \"Door\".\n",
                                  "WARNING: Unknown value 'Bogus' found in \"Door\".\n"}));
}

TEST_F(RulesTest, ClassCountersCountGroupsAndReportMissingAndRepeatedClasses) {
    struct Case {
        int sky;
        int placement;
        int player;
        Messages expected;
    };
    // A missing class is an error for all three. A repeated CSky gives only a note, whereas a
    // repeated TerrainPlacement or Player gives a warning.
    const Case cases[] = {
        {0,
         0,
         0,
         {"ERROR: No class CSky found\n", "ERROR: No class TerrainPlacement found\n",
          "ERROR: No class Player found\n"}},
        {1, 1, 1, {}},
        {2,
         2,
         2,
         {"NOTE: Multiple classes CSky found\n",
          "WARNING: Multiple classes TerrainPlacement found\n",
          "WARNING: Multiple classes Player found\n"}},
    };
    for (const Case& c : cases) {
        // The counters live in the state and would add up over the cases, so each case starts with
        // a new one. State() is called at once because the lines below use the pointer directly.
        state.reset();
        State();
        for (int i = 0; i < c.sky; ++i)
            CheckClassRules(*state, *Group("Sky", Str("Class", "CSky")));
        for (int i = 0; i < c.placement; ++i)
            CheckClassRules(*state,
                            *Group("Land", Str("Class", "TerrainPlacement"), Str("File", "x")));
        for (int i = 0; i < c.player; ++i)
            CheckClassRules(*state, *PlayerWithSlots(13));
        // Discards anything the class rules reported while the groups were counted, leaving only
        // the messages of ReportClassCounts to compare.
        messages.clear();
        ReportClassCounts(*state);
        EXPECT_EQ(messages, c.expected) << c.sky << c.placement << c.player;
    }
}

TEST_F(RulesTest, InstanceReferencesSkipWhatCannotNameAnInstance) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<Value>()> group;
        Messages expected;
    };
    // Of the names used here, only Door1, StoneA and Lamp exist as instances. A fire expression is
    // split at its operators and blanks, and empty pieces are skipped: @!Door1||Lamp@Door3&&!
    // yields Door1, Lamp and Door3, of which Door3 is missing. A trigger list is split at plus
    // signs, so +Lamp++Door9+ yields Lamp and Door9. Under Owner the text is looked up whole,
    // separators included.
    const Case cases[] = {
        {"existing and missing instance",
         [] { return Group("Door", Str("Owner", "Lamp"), Str("Key", "Ghost")); },
         {"WARNING: Missing instance \"Ghost\", used in \"Door\", value Key\n"}},
        {"the player as a target",
         [] {
             // Player is no instance in this scene, yet it is accepted under the first four names;
             // Friend gets no such exception.
             return Group("Dog", Str("Target", "Player"), Str("ObjectName", "Player"),
                          Str("StayNearTarget", "Player"), Str("Emitter", "Player"),
                          Str("Friend", "Player"));
         },
         {"WARNING: Missing instance \"Player\", used in \"Dog\", value Friend\n"}},
        {"another target",
         [] { return Group("Dog", Str("Target", "Cat")); },
         {"WARNING: Missing instance \"Cat\", used in \"Dog\", value Target\n"}},
        {"fire expression with separators",
         [] { return Group("Gate", Str("FireExpression", "Door1 & Door2")); },
         {"WARNING: Missing instance \"Door2\", used in \"Gate\", value FireExpression\n"}},
        {"fire expression with every separator",
         [] { return Group("Gate", Str("FireExpression", "@!Door1||Lamp@Door3&&!")); },
         {"WARNING: Missing instance \"Door3\", used in \"Gate\", value FireExpression\n"}},
        {"trigger list",
         [] { return Group("Gate", Str("TriggerActivate", "+Lamp++Door9+")); },
         {"WARNING: Missing instance \"Door9\", used in \"Gate\", value TriggerActivate\n"}},
        {"other names are not split",
         [] { return Group("Gate", Str("Owner", "Door1 & Lamp")); },
         {"WARNING: Missing instance \"Door1 & Lamp\", used in \"Gate\", value Owner\n"}},
        {"sound material elements",
         [] {
             // An element is skipped only if the sound material with the same number is true.
             // Number 1 is, so StoneX and StoneY pass unreported; number 2 is false, so Wood is
             // looked up.
             return Group("Floor", Bool("SoundMaterial1", true), Str("Element1", "StoneX+StoneY"),
                          Bool("SoundMaterial2", false), Str("Element2", "Wood"));
         },
         {"WARNING: Missing instance \"Wood\", used in \"Floor\", value Element2\n"}},
        {"elements without a sound material",
         [] { return Group("Floor", Str("Element1", "StoneA+StoneB")); },
         {"WARNING: Missing instance \"StoneB\", used in \"Floor\", value Element1\n"}},
        {"prefixes",
         [] {
             // Names are skipped by how they begin, as Sample2 and AnimFrame show. The comparison
             // is case-sensitive, so the lower-case sample is treated as a reference.
             return Group("Radio", Str("Sample2", "a"), Str("AnimFrame", "b"), Str("File", "c"),
                          Str("LevelName", "d"), Str("OverlayText", "e"), Str("RingSample", "f"),
                          Str("EmptyClipSample", "g"), Str("SoundMaterial", "h"), Str("Type", "i"),
                          Str("Class", "CRadio"), Str("sample", "j"));
         },
         {"WARNING: Missing instance \"j\", used in \"Radio\", value sample\n"}},
        {"action slots of particles",
         [] { return Group("Smoke", Str("Class", "CParticles"), Str("A03", "Puff")); },
         {}},
        {"action slots without a class", [] { return Group("Smoke", Str("A03", "Puff")); }, {}},
        {"action slots of an AI command",
         [] { return Group("Cmd", Str("Class", "AI Command"), Str("A1", "Puff")); },
         {}},
        {"action slots with action type 1",
         [] { return Group("Act", Str("Class", "CDoor"), Int("ActionType", 1), Str("A3", "x")); },
         {}},
        {"action slot names elsewhere",
         [] {
             // The group has a class that gets no exemption and an action type other than 1, so
             // its slot A03 is looked up like any other name. Action is reported as well.
             return Group("Act", Str("Class", "CDoor"), Int("ActionType", 2), Str("A03", "Puff"),
                          Str("Action", "Pull"));
         },
         {"WARNING: Missing instance \"Puff\", used in \"Act\", value A03\n",
          "WARNING: Missing instance \"Pull\", used in \"Act\", value Action\n"}},
        {"nested groups show their path",
         [] {
             // The integer Key can't name an instance and is passed over. Nested groups are
             // searched too, and their names are joined with dots, so the message shows which of
             // several equal value names is meant.
             return Group("Door", Int("Key", 5),
                          Group("Lock", Str("Key", "Gone"), Group("Pin", Str("Of", "Nope"))),
                          Str("Hinge", ""));
         },
         {"WARNING: Missing instance \"Gone\", used in \"Door.Lock\", value Key\n",
          "WARNING: Missing instance \"Nope\", used in \"Door.Lock.Pin\", value Of\n"}},
        {"not a group", [] { return Str("Key", "Gone"); }, {}},
    };
    for (const Case& c : cases) {
        messages.clear();
        CheckInstanceReferences(State(), *c.group(), "");
        EXPECT_EQ(messages, c.expected) << c.what;
    }
}

} // namespace
} // namespace ardunel
