/*
 * Extracts one model, with the objects that belong to it, from a level into a file of its own,
 * both through ExtractModel and through ExtractModelAction, which first asks the user for a name
 * and a file. The fixture builds a scene in memory and Save writes it to files.grfPath; extraction
 * reads that file, so anything added after Save is not seen. Answers are queued on the scripted
 * user interface before the call. Afterwards the tests read the log text, the recorded questions
 * and the files on disk.
 */
#include "actions/context.h"
#include "actions/environments.h"
#include "actions/extract_action.h"
#include "extract/extract_model.h"
#include "formats/container/container.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"
#include "ui/scripted_user_interface.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

// A level geometry file built in the test, and the context to extract from it.
struct ExtractFixture : testing::Test {
    test::TempDir dir;
    ScriptedUserInterface ui;
    // Declared after `ui` because it is built from it: members are initialised in order of
    // declaration and destroyed in reverse.
    AppContext ctx{ui};
    Scene level;
    LevelFiles files;

    ExtractEnvironment Env() { return ExtractEnvironmentOf(ctx); }
    std::string InStartDirectory(const std::string& name) {
        return DefaultExtractPath(ctx.startDirectory, name);
    }

    void SetUp() override {
        // Default output paths are built from the start directory, so this keeps them inside the
        // temporary directory.
        ctx.startDirectory = dir.Path();
        ctx.log.SetWindowOpen(true);
        files.grfPath = dir.File("level.grf");
    }

    // The level owns the mesh. The returned pointer stays valid while more meshes are added, since
    // the vector holds unique_ptrs and moves only those when it grows.
    Mesh* AddMesh(const std::string& name) {
        auto mesh = CreateMesh();
        mesh->name = name;
        mesh->vertices.resize(3);
        mesh->faces.push_back(Face{0, 1, 2, 0, 0});
        mesh->materials.push_back(Material{"wood.bmp", "", ""});
        level.meshes.push_back(std::move(mesh));
        return level.meshes.back().get();
    }
    void AddString(Mesh* mesh, const std::string& name, const std::string& text) {
        // The group is created with the first string, so a mesh that never gets one has a null
        // `values`. Code that adds members directly must call AddString on that mesh first.
        if (!mesh->values)
            mesh->values = MakeValue(ValueType::Group, mesh->name);
        auto value = MakeValue(ValueType::String, name);
        value->text = text;
        mesh->values->children.push_back(std::move(value));
    }
    // Several instances may share a mesh. An instance whose name equals its mesh's name is what
    // the tests below treat as a base instance.
    Instance* AddInstance(const std::string& name, Mesh* mesh, Vector3 position = {}) {
        auto instance = std::make_unique<Instance>();
        instance->name = name;
        instance->mesh = mesh;
        instance->position = position;
        level.instances.push_back(std::move(instance));
        return level.instances.back().get();
    }
    void Save() { ASSERT_TRUE(WriteGrf(level, files.grfPath, ctx.diagnostics)); }

    // Returns the instance names in file order, so callers compare the order as well as the names,
    // and leaves the loaded scene in `out` for further checks.
    std::vector<std::string> Extracted(const std::string& path, Scene& out) {
        // A Diagnostics of its own keeps messages from this reading away from ctx.diagnostics.
        Diagnostics quiet;
        EXPECT_TRUE(LoadScene(out, path, quiet));
        std::vector<std::string> names;
        for (auto& instance : out.instances)
            names.push_back(instance->name);
        return names;
    }
};

// Each kind of link to the base appears once: Car's strings name the wheels, the hinge carries Car
// in its own name, and the magnet names Car in a member of its own.
TEST_F(ExtractFixture, CollectsReferencesJointsAndMagnetsRelativeToTheBase) {
    Mesh* car = AddMesh("Car");
    Mesh* wheel = AddMesh("Wheel");
    Mesh* joint = AddMesh("Joint");
    Mesh* magnet = AddMesh("Magnet");
    Mesh* otherMagnet = AddMesh("OtherMagnet");
    AddString(car, "Wheel1", "WheelA");
    AddString(car, "Wheel2", "WheelB");
    auto numJoints = MakeValue(ValueType::Int, "NumJoints");
    // Pushed directly because the value is not a string; Car's group already exists thanks to the
    // AddString calls above.
    car->values->children.push_back(std::move(numJoints));
    AddString(wheel, "Owner", "Car"); // a cycle back to the base
    AddString(magnet, "Class", "CMagnet");
    AddString(magnet, "SlaveObject", "Car");
    AddString(otherMagnet, "Class", "cmagnet"); // class compared exactly
    AddString(otherMagnet, "MasterObject", "Car");

    // Shares the Wheel mesh with WheelA and WheelB, but no member names this instance, so it must
    // stay out of the result.
    AddInstance("Unrelated", wheel, {9, 9, 9});
    AddInstance("Car", car, {10, 20, 30});
    // Stands far from Car, so positions taken relative to the copy instead of the base would show
    // up at once in the checks below.
    AddInstance("CarCopy", car, {500, 0, 0});
    AddInstance("WheelA", wheel, {11, 20, 30});
    AddInstance("WheelB", wheel, {9, 20, 30});
    AddInstance("$JCar_hinge", joint, {10, 21, 30});
    AddInstance("Magnet01", magnet, {0, 0, 0});
    AddInstance("Magnet02", otherMagnet, {0, 0, 0});
    Save();

    // Asking for a copy extracts the base instance's model.
    ASSERT_EQ(ExtractModel(Env(), files, "CarCopy", InStartDirectory("CarCopy")),
              ExtractOutcome::Written);
    Scene out;
    auto names = Extracted(dir.File("CarCopy.grf"), out);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Car", "WheelA", "WheelB", "$JCar_hinge", "Magnet01"}));
    ASSERT_EQ(out.meshes.size(), 4u); // Car, Wheel (used twice, written once), Joint, Magnet
    // Positions are the level's minus the base's (10, 20, 30): Car itself gives (0, 0, 0), WheelA
    // at (11, 20, 30) gives (1, 0, 0), and the magnet at the origin gives (-10, -20, -30).
    EXPECT_EQ(out.instances[0]->position, (Vector3{0, 0, 0}));
    EXPECT_EQ(out.instances[1]->position, (Vector3{1, 0, 0}));
    EXPECT_EQ(out.instances[4]->position, (Vector3{-10, -20, -30}));
    std::string log = ui.WindowTextPlain();
    // The log repeats the name that was asked for, CarCopy, even though the instance written is
    // Car.
    EXPECT_NE(log.find("Model to export: \"CarCopy\"\nLoading level...\nAdding objects to "
                       "output grf...\n"),
              std::string::npos);
    EXPECT_NE(log.find("Writing grf to: \"" + dir.File("CarCopy.grf") + "\"\ndone.\n"),
              std::string::npos);
}

TEST_F(ExtractFixture, MissingInstanceOrBaseShowsABoxAndWritesNothing) {
    Mesh* car = AddMesh("Car");
    // Uses the mesh Car while no instance is called Car, so the instance is found but its base is
    // not.
    AddInstance("Orphan", car);
    // Each of these is named like its own mesh and so can be suggested. Rifle exists, yet asking
    // for "rifle" fails, which shows that the search itself minds the case of letters.
    for (const char* model : {"rifle_0", "Rifle", "crate", "Cart"})
        AddInstance(model, AddMesh(model));
    Save();
    struct Case {
        const char* name;
        const char* boxText;
    } cases[] = {
        // The nearest base instances first, whatever the case of their letters.
        {"rifle", "Could not find instance with that name.\n\nModels of the level with the "
                  "nearest names:\n  Rifle\n  rifle_0\n"},
        {"Nobody", "Could not find instance with that name."},
        {"Orphan", "Could not find base instance.\n\nA model's base instance is"}};
    for (const Case& c : cases) {
        ui.AnswerBox(BoxAnswer::Ok);
        EXPECT_EQ(ExtractModel(Env(), files, c.name, InStartDirectory(c.name)),
                  ExtractOutcome::Failed);
        // Only the beginning is compared, so a box may say more than the table holds; the text for
        // Orphan stops in the middle of a sentence.
        EXPECT_TRUE(ui.Questions().back().text.starts_with(c.boxText));
        // Nothing is left to decide, so the box offers only OK.
        EXPECT_EQ(ui.Questions().back().buttons, BoxButtons::Ok);
        // A missing file and an empty one both pass here, as only the size is looked at.
        EXPECT_FALSE(test::ReadFileBytes(dir.File(std::string(c.name) + ".grf")).size());
    }
    const std::string log = ui.WindowTextPlain();
    EXPECT_NE(log.find("ERROR: Could not find instance with that name. (\"Nobody\")\nfailed.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ERROR: Could not find base instance. (\"Orphan\")\nfailed.\n"),
              std::string::npos)
        << log;
}

TEST_F(ExtractFixture, EmptyNameRepeatsThePreviousOne) {
    Mesh* car = AddMesh("Car");
    AddInstance("Car", car);
    Save();
    ui.AnswerModelName("Car");
    ui.AnswerFile(InStartDirectory("Car"));
    // One state serves both runs: the first leaves "Car" in modelName, and the second falls back
    // on it when the answer is empty.
    ExtractActionState state;
    ExtractModelAction(ctx, files, state);
    ui.AnswerModelName("");
    ui.AnswerFile(InStartDirectory("Car"));
    ExtractModelAction(ctx, files, state);
    // The file chooser offers the model's name with the geometry file's ending first.
    const auto& questions = ui.Questions();
    // Searched from the back because the chooser is not the last question: the second run meets
    // the Car.grf written by the first and asks whether to replace it.
    auto chooser = std::find_if(questions.rbegin(), questions.rend(), [](const auto& question) {
        return question.kind == ScriptedUserInterface::Kind::ChooseSaveFile;
    });
    ASSERT_NE(chooser, questions.rend());
    EXPECT_EQ(chooser->text, ctx.startDirectory +
                                 "|Car.grf|Geometry files (.grf)|Binary glTF models (.glb)|glTF "
                                 "models (.gltf)|Wavefront OBJ models (.obj)");
    EXPECT_EQ(state.modelName, "Car");
    std::string log = ui.WindowTextPlain();
    // The first and last places of this line differ only if it was logged at least twice, once per
    // run.
    EXPECT_NE(log.find("Model to export: \"Car\""), log.rfind("Model to export: \"Car\""));
}

// The desktop program and the text console ask before replacing a file; only Yes replaces it.
TEST_F(ExtractFixture, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
    Mesh* car = AddMesh("Car");
    AddInstance("Car", car);
    Save();
    const std::string output = InStartDirectory("Car");
    struct Case {
        BoxAnswer answer;
        bool replaced;
    };
    for (const Case& c : {Case{BoxAnswer::No, false}, Case{BoxAnswer::Yes, true}}) {
        SCOPED_TRACE(c.replaced ? "Yes" : "No");
        // Written anew in each pass, so both answers start from a file with known contents.
        dir.Write("Car.grf", "keep me");
        // The log grows over both passes. Remembering its length lets the checks below look at the
        // text of this pass alone.
        size_t logged = ui.WindowTextPlain().size();
        ui.AnswerModelName("Car");
        ui.AnswerFile(output);
        ui.AnswerBox(c.answer);
        ExtractActionState state;
        ExtractModelAction(ctx, files, state);

        EXPECT_TRUE(ui.Unscripted().empty());
        const auto& question = ui.Questions().back();
        EXPECT_EQ(question.title, "Ardunel");
        EXPECT_EQ(question.text, "File \"" + output + "\"\nexists already. Replace it?");
        EXPECT_EQ(question.buttons, BoxButtons::YesNoDefaultNo);
        std::string log = ui.WindowTextPlain().substr(logged);
        // Both sides are booleans: the contents must have changed exactly when the answer was Yes.
        // The two log checks below work the same way, and a No is logged as a failure.
        EXPECT_EQ(test::ReadFileText(output) != "keep me", c.replaced);
        EXPECT_EQ(log.ends_with("\nfailed.\n"), !c.replaced) << log;
        EXPECT_EQ(log.ends_with("\ndone.\n"), c.replaced) << log;
    }
}

// The file chooser offers the model formats; its ending decides what is written, and a cancelled
// choice extracts nothing.
TEST_F(ExtractFixture, TheActionWritesTheFormatOfTheChosenFile) {
    Mesh* car = AddMesh("Car");
    AddInstance("Car", car);
    Save();
    ExtractActionState state;
    ui.AnswerModelName("Car");
    ui.AnswerFile(dir.File("car.glb"));
    ExtractModelAction(ctx, files, state);
    // The chooser being the last question shows that no replace box followed it, since car.glb did
    // not exist yet.
    EXPECT_EQ(ui.Questions().back().kind, ScriptedUserInterface::Kind::ChooseSaveFile);
    EXPECT_EQ(ui.Questions().back().title, "Extract Model As");
    // A binary glTF file begins with these four bytes, so the ending .glb chose the format
    // although the level is a .grf file.
    EXPECT_EQ(test::ReadFileText(dir.File("car.glb")).substr(0, 4), "glTF");

    ui.AnswerModelName("Car");
    // An empty path is how the scripted chooser reports a cancelled choice. The action must not
    // fall back on the default path, which is checked next.
    ui.AnswerFile("");
    ExtractModelAction(ctx, files, state);
    EXPECT_FALSE(PathExists(InStartDirectory("Car")));
    EXPECT_TRUE(ui.Unscripted().empty());
}

// The level's own files are never written over, and nobody is asked.
TEST_F(ExtractFixture, TheLevelsOwnFilesAreRefused) {
    Mesh* car = AddMesh("Car");
    AddInstance("Car", car);
    Save();
    files.scnPath = dir.Write("level.scn", "scene");
    // Read before the attempts, so that the file can be compared byte for byte afterwards.
    const std::vector<uint8_t> grf = test::ReadFileBytes(files.grfPath);
    for (const std::string& output : {files.grfPath, files.scnPath}) {
        SCOPED_TRACE(output);
        // Replace would let an ordinary existing file be overwritten, so the failure has to come
        // from the check for the level's own files.
        EXPECT_EQ(ExtractModel(Env(), files, "Car", output, ExistingOutput::Replace),
                  ExtractOutcome::Failed);
        EXPECT_TRUE(ui.Questions().empty());
        EXPECT_NE(ui.WindowTextPlain().find("ERROR: \"" + output +
                                            "\" is one of the level's files; the model is not "
                                            "written over it.\nfailed.\n"),
                  std::string::npos)
            << ui.WindowTextPlain();
    }
    EXPECT_EQ(test::ReadFileBytes(files.grfPath), grf);
    EXPECT_EQ(test::ReadFileText(files.scnPath), "scene");
}

TEST_F(ExtractFixture, UnreadableLevelAndUnwritableOutputAreErrorsNotDone) {
    test::TempDir other;
    files.grfPath = other.Write("broken.grf", std::string(64, 'x'));
    EXPECT_EQ(ExtractModel(Env(), files, "Car", InStartDirectory("Car")), ExtractOutcome::Failed);
    EXPECT_NE(ui.WindowTextPlain().find("ERROR: Could not load \"" + files.grfPath),
              std::string::npos);

    // Save writes to files.grfPath, so the path must point back into the fixture's directory
    // before the level is stored.
    files.grfPath = dir.File("level.grf");
    Mesh* car = AddMesh("Car");
    AddInstance("Car", car);
    Save();
    EXPECT_EQ(ExtractModel(Env(), files, "Car", dir.File("no-such-dir/out.grf")),
              ExtractOutcome::Failed);
    // The log covers both attempts, so neither the unreadable level nor the missing output
    // directory may have reported success.
    EXPECT_EQ(ui.WindowTextPlain().find("done."), std::string::npos);
}

// The model is chosen among the base instances: the instances named like their own mesh, each
// name once, in byte order; copies and instances of another mesh are not offered.
TEST_F(ExtractFixture, TheChoiceListsTheBaseInstances) {
    Mesh* car = AddMesh("Car");
    Mesh* tree = AddMesh("tree");
    Mesh* wheel = AddMesh("Wheel");
    AddInstance("tree", tree);
    AddInstance("CarCopy", car);
    AddInstance("Car", car);
    AddInstance("Car", car);
    AddInstance("Wheel01", wheel);
    // Named like the Wheel mesh but showing Car's, so it is no base instance. Wheel01 shows the
    // right mesh under another name, which leaves Wheel without any entry in the list.
    AddInstance("Wheel", car);
    Save();
    // No name at all cancels the choice and ends the action, so the name question is the only one
    // recorded.
    ui.AnswerModelName(std::nullopt);
    ExtractActionState state{"tree"};
    ExtractModelAction(ctx, files, state);

    ASSERT_EQ(ui.Questions().size(), 1u);
    EXPECT_EQ(ui.Questions()[0].kind, ScriptedUserInterface::Kind::ModelName);
    // Car is listed once although two instances carry the name, and comes before tree, which was
    // added first, because 'C' (0x43) is lower than 't' (0x74).
    EXPECT_EQ(ui.Questions()[0].detail, "Car\ntree\n");
    EXPECT_EQ(ui.Questions()[0].text, "tree");
}

// The level is read before the choice: a cancelled choice ends the action as a cancelled level
// choice does, and an unreadable level gives its error without asking anything.
TEST_F(ExtractFixture, TheActionReadsTheLevelBeforeItAsks) {
    Mesh* car = AddMesh("Car");
    AddInstance("Car", car);
    Save();
    ExtractActionState state{"Car"};
    ui.AnswerModelName(std::nullopt);
    ExtractModelAction(ctx, files, state);
    // The whole log is compared, so a cancelled choice must not leave a "Model to export" line
    // either.
    EXPECT_EQ(ui.WindowTextPlain(), "Loading level...\nLoad aborted.\n");
    EXPECT_EQ(ui.Questions().back().kind, ScriptedUserInterface::Kind::ModelName);
    EXPECT_EQ(state.modelName, "Car");

    ui.AnswerModelName("Car");
    ui.AnswerFile(InStartDirectory("Car"));
    const size_t logged = ui.WindowTextPlain().size();
    ExtractModelAction(ctx, files, state);
    EXPECT_TRUE(ui.WindowTextPlain().substr(logged).starts_with(
        "Loading level...\nModel to export: \"Car\"\nAdding objects to output grf...\n"))
        << ui.WindowTextPlain();
    EXPECT_TRUE(PathExists(InStartDirectory("Car")));

    test::TempDir other;
    files.grfPath = other.Write("broken.grf", std::string(64, 'x'));
    // No answers are queued for this run. An unchanged count shows that the action stopped at the
    // unreadable level before asking for a name.
    const size_t asked = ui.Questions().size();
    ExtractModelAction(ctx, files, state);
    EXPECT_EQ(ui.Questions().size(), asked);
    EXPECT_TRUE(ui.WindowTextPlain().ends_with("\nfailed.\n"));
    EXPECT_NE(
        ui.WindowTextPlain().find("Loading level...\nERROR: Could not load \"" + files.grfPath),
        std::string::npos);
}

} // namespace
} // namespace ardunel
