/*
 * Runs ShowImportOptions against a scripted user interface and a settings store held in memory,
 * and checks three results: what the form shows, what the caller gets back and what ends up
 * stored. The fixture tests queue the dialog's answer first, then make the call, then inspect the
 * returned options and the store, because the answer must be waiting when the dialog opens. Tests
 * about a refused OK use a subclass instead, which calls the acceptor itself and goes on with the
 * same form.
 */
#include "actions/context.h"
#include "import/import_options.h"
#include "ui/scripted_user_interface.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

using Stored = std::map<std::pair<std::string, std::string>, std::string>;

class ImportOptionsTest : public ::testing::Test {
protected:
    ScriptedUserInterface ui;
    // Built from ui, so ui has to stay declared above it: members are constructed in declaration
    // order.
    AppContext ctx{ui};
    // Not owned: ctx.settings holds the store once SetUp has run. It is kept so that tests can
    // write and inspect the raw texts.
    MemorySettingsStore* store = nullptr;

    void SetUp() override {
        auto memory = std::make_unique<MemorySettingsStore>();
        // The address is taken before the move, since memory is null afterwards.
        store = memory.get();
        ctx.settings.SetStore(std::move(memory));
    }

    // Answers the dialog: `edit` changes the form, then OK (or Cancel) is pressed.
    void Answer(std::function<void(ImportOptionsForm&)> edit, bool ok = true) {
        ui.AnswerImportOptions({std::move(edit), ok});
    }
    // A key that was not written comes back as "<missing>", which then appears in the failure
    // message of the comparison.
    std::string StoredValue(const std::string& key) const {
        auto found = store->Values().find({"Import3ds", key});
        return found != store->Values().end() ? found->second : "<missing>";
    }
    // Returns how many message boxes were asked and checks the wording, owner and buttons of each
    // on the way. The checks are EXPECT_ ones because ASSERT_ cannot be used in a function that
    // returns a value.
    size_t NumericBoxes() const {
        size_t count = 0;
        for (const auto& question : ui.Questions()) {
            if (question.kind == ScriptedUserInterface::Kind::MessageBox) {
                EXPECT_EQ(question.title, "Ardunel");
                EXPECT_EQ(question.text, "Please enter numeric values");
                EXPECT_EQ(question.owner, BoxOwner::Dialog);
                EXPECT_EQ(question.buttons, BoxButtons::Ok);
                ++count;
            }
        }
        return count;
    }
};

TEST_F(ImportOptionsTest, FirstRunShowsDefaultsAndStoresThemOnOk) {
    ImportOptionsForm shown;
    // Copies the form as it was opened and edits nothing, so the accepted values are the defaults
    // themselves.
    Answer([&](ImportOptionsForm& form) { shown = form; });
    ASSERT_TRUE(ShowImportOptions(ctx.ui, ctx.settings));

    EXPECT_EQ(shown.xOffset, "0");
    EXPECT_EQ(shown.yOffset, "0");
    EXPECT_EQ(shown.zOffset, "0");
    EXPECT_EQ(shown.scale, "1");
    EXPECT_FALSE(shown.replaceInstances || shown.replaceMeshes || shown.useStoredScale ||
                 shown.saveScale || shown.resizeTextures);
    // The whole map is compared, so an extra key fails the test just as a missing one does.
    // MaxColourError is among the keys written on OK.
    EXPECT_EQ(store->Values(), (Stored{{{"Import3ds", "XOffset"}, "0"},
                                       {{"Import3ds", "YOffset"}, "0"},
                                       {{"Import3ds", "ZOffset"}, "0"},
                                       {{"Import3ds", "Scale"}, "1"},
                                       {{"Import3ds", "ReplaceInstances"}, "0"},
                                       {{"Import3ds", "ReplaceMeshes"}, "0"},
                                       {{"Import3ds", "UseExtImportScale"}, "0"},
                                       {{"Import3ds", "AddExtImportScale"}, "0"},
                                       {{"Import3ds", "ResizeTextures"}, "0"},
                                       {{"Import3ds", "MaxColourError"}, "200"}}));
}

TEST_F(ImportOptionsTest, MaxColourErrorComesFromTheSettingsWhenItIsANumberOfAtLeastZero) {
    // 0 is the lowest value taken as it stands. A negative number, an infinite one and a text
    // without a number all give the default.
    const std::pair<const char*, double> cases[] = {{"50", 50.0},
                                                    {"0", 0.0},
                                                    {"-3", kDefaultMaxColourError},
                                                    {"inf", kDefaultMaxColourError},
                                                    {"many", kDefaultMaxColourError}};
    for (const auto& [stored, expected] : cases) {
        store->Write("Import3ds", "MaxColourError", stored);
        // Read before the dialog runs, because an accepted dialog writes settings of its own.
        EXPECT_EQ(StoredMaxColourError(ctx.settings), expected) << stored;
        Answer([](ImportOptionsForm&) {});
        std::optional<ImportOptions> options = ShowImportOptions(ctx.ui, ctx.settings);
        ASSERT_TRUE(options);
        EXPECT_EQ(options->maxColourError, expected) << stored;
    }
}

TEST_F(ImportOptionsTest, StoredSettingsFillTheFormAndSwitchesAreWrittenAsOneOrZero) {
    // The stored texts are deliberately uneven. "2.5x" keeps its leading number and shows as 2.5,
    // while "junk" has none and shows as 0. For the switches, "5" counts as on and "no" as off,
    // and OK writes them back as "1" and "0".
    store->Write("Import3ds", "XOffset", "0.5");
    store->Write("Import3ds", "YOffset", "junk");
    store->Write("Import3ds", "Scale", "2.5x");
    store->Write("Import3ds", "ReplaceMeshes", "5");
    store->Write("Import3ds", "AddExtImportScale", "no");
    ImportOptionsForm shown;
    Answer([&](ImportOptionsForm& form) { shown = form; });
    std::optional<ImportOptions> options = ShowImportOptions(ctx.ui, ctx.settings);
    ASSERT_TRUE(options);

    EXPECT_EQ(shown.xOffset, "0.5");
    EXPECT_EQ(shown.yOffset, "0");
    EXPECT_EQ(shown.scale, "2.5");
    EXPECT_TRUE(shown.replaceMeshes);
    EXPECT_FALSE(shown.saveScale);
    EXPECT_EQ(StoredValue("ReplaceMeshes"), "1");
    EXPECT_EQ(StoredValue("AddExtImportScale"), "0");
    EXPECT_TRUE(options->replaceMeshes);
    EXPECT_FALSE(options->replaceInstances);
}

TEST_F(ImportOptionsTest, OkTakesTheEditedValues) {
    struct Case {
        const char* x;
        const char* scale;
        float expectedX;
        float expectedScale;
        const char* storedX;
        const char* storedScale;
    };
    // Text after a leading number is ignored (12abc gives 12) and a leading blank is skipped. A
    // scale loses its sign, so -2 becomes 2, and a scale of zero or as near to it as 1e-9 becomes
    // 1. The stored text comes from the accepted value and not from the typed one: -3e2 is stored
    // as -300.
    const Case cases[] = {
        {"12abc", "-2", 12.0f, 2.0f, "12", "2"},      {" 0.1", "0", 0.1f, 1.0f, "0.1", "1"},
        {"-3e2", "1e-9", -300.0f, 1.0f, "-300", "1"}, {"1", "-1e-9", 1.0f, 1.0f, "1", "1"},
        {"7", "0.25", 7.0f, 0.25f, "7", "0.25"},
    };
    // The rounds share one store, so from the second round on the form opens with what the round
    // before stored. The edit therefore sets each box again.
    for (const Case& c : cases) {
        Answer([&](ImportOptionsForm& form) {
            form.xOffset = c.x;
            form.yOffset = "2";
            form.zOffset = "-4.5";
            form.scale = c.scale;
            form.replaceInstances = true;
            form.useStoredScale = true;
        });
        std::optional<ImportOptions> options = ShowImportOptions(ctx.ui, ctx.settings);
        ASSERT_TRUE(options) << c.x;
        // Exact comparison works because both sides are the float nearest to the decimal text, for
        // example 0.1f for " 0.1".
        EXPECT_EQ(options->offset, (std::array<float, 3>{c.expectedX, 2.0f, -4.5f})) << c.x;
        EXPECT_EQ(options->scaleFactor, c.expectedScale) << c.scale;
        EXPECT_TRUE(options->replaceInstances);
        EXPECT_FALSE(options->replaceMeshes);
        EXPECT_TRUE(options->useStoredScale);
        EXPECT_FALSE(options->saveScale);
        EXPECT_EQ(StoredValue("XOffset"), c.storedX);
        EXPECT_EQ(StoredValue("ZOffset"), "-4.5");
        EXPECT_EQ(StoredValue("Scale"), c.storedScale);
        EXPECT_EQ(StoredValue("ReplaceInstances"), "1");
        EXPECT_EQ(StoredValue("UseExtImportScale"), "1");
    }
    // Each text typed above starts with a number, apart from blanks, so none may bring up the
    // message box.
    EXPECT_EQ(NumericBoxes(), 0u);
}

TEST_F(ImportOptionsTest, CancelStoresNothing) {
    store->Write("Import3ds", "Scale", "3");
    // A copy made before the dialog, so that a write of any key during the cancelled call shows up
    // as a difference.
    Stored before = store->Values();
    Answer([](ImportOptionsForm& form) { form.scale = "9"; }, false);
    EXPECT_FALSE(ShowImportOptions(ctx.ui, ctx.settings));
    EXPECT_EQ(store->Values(), before);
}

// A dialog that stays open after a rejected OK: the user types the texts one after another,
// pressing OK after each, and finally cancels when no text was accepted.
class RetryingUserInterface : public ScriptedUserInterface {
public:
    // Edits run in order, one per press of OK. All work on the same form, so what an earlier one
    // set is still there for the later ones.
    std::vector<std::function<void(ImportOptionsForm&)>> attempts;
    int rejected = 0;

    // Takes the place of the scripted answers: accept decides whether an OK closes the dialog. The
    // first accepted attempt returns true and leaves the rest unused; running out of attempts
    // counts as Cancel.
    bool EditImportOptions(ImportOptionsForm& form, const ImportOptionsAcceptor& accept) override {
        for (auto& attempt : attempts) {
            attempt(form);
            if (accept(form))
                return true;
            ++rejected;
        }
        return false;
    }
};

TEST(ImportOptionsDialog, ATextWithoutANumberKeepsTheDialogOpen) {
    RetryingUserInterface ui;
    AppContext ctx{ui};
    // Only the Y text is wrong here. The next two attempts change nothing else, so the final
    // offset of 5, 6, 0 and the scale of 3 show that a refused OK keeps the other entries.
    ui.attempts.push_back([](ImportOptionsForm& form) {
        form.xOffset = "5";
        form.yOffset = "abc";
        form.scale = "3";
        form.replaceMeshes = true;
    });
    ui.attempts.push_back([](ImportOptionsForm& form) { form.yOffset = ""; });
    ui.attempts.push_back([](ImportOptionsForm& form) { form.yOffset = "6"; });
    std::optional<ImportOptions> options = ShowImportOptions(ctx.ui, ctx.settings);
    ASSERT_TRUE(options);
    EXPECT_EQ(ui.rejected, 2);
    ASSERT_EQ(ui.Questions().size(), 2u);
    EXPECT_EQ(ui.Questions()[0].text, "Please enter numeric values");
    EXPECT_EQ(ui.Questions()[0].title, "Ardunel");
    EXPECT_EQ(ui.Questions()[0].owner, BoxOwner::Dialog);
    EXPECT_EQ(options->offset, (std::array<float, 3>{5.0f, 6.0f, 0.0f}));
    EXPECT_EQ(options->scaleFactor, 3.0f);
    EXPECT_TRUE(options->replaceMeshes);
}

// Text that the C library reads as a number but that is no finite decimal number is refused like
// text without a number, in every box; a stored one shows as the default.
TEST(ImportOptionsDialog, NonFiniteOrHexadecimalNumbersAreRefused) {
    struct Box {
        const char* name;
        // A pointer to member, which lets one loop body read and fill whichever box the row names.
        std::string ImportOptionsForm::*text;
        const char* key;
        const char* shownDefault;
    };
    const Box boxes[] = {{"X", &ImportOptionsForm::xOffset, "XOffset", "0"},
                         {"Z", &ImportOptionsForm::zOffset, "ZOffset", "0"},
                         {"scale", &ImportOptionsForm::scale, "Scale", "1"}};
    for (const Box& box : boxes) {
        // To the C library 1e999 overflows to infinity and 0x10 is the number 16, so a check that
        // merely asks whether the text converts would let them through.
        for (const char* typed : {"nan", "inf", "-inf", "1e999", "0x10", ""}) {
            SCOPED_TRACE(std::string(box.name) + " = \"" + typed + "\"");
            // A new interface and context for each text, so that the rejection count, the
            // questions and the store start afresh.
            RetryingUserInterface ui;
            AppContext ctx{ui};
            // The same text is tried by both routes: stored beforehand, where the box must open
            // with its default, and then typed, where OK must be refused.
            ctx.settings.Store().Write("Import3ds", box.key, typed);
            ImportOptionsForm shown;
            ui.attempts.push_back([&](ImportOptionsForm& form) {
                shown = form;
                form.*box.text = typed;
            });
            EXPECT_FALSE(ShowImportOptions(ctx.ui, ctx.settings));
            EXPECT_EQ(shown.*box.text, box.shownDefault);
            EXPECT_EQ(ui.rejected, 1);
            ASSERT_EQ(ui.Questions().size(), 1u);
            EXPECT_EQ(ui.Questions()[0].text, "Please enter numeric values");
            // The unusable stored text is still there, so showing a default in its place does not
            // rewrite the setting.
            EXPECT_EQ(ctx.settings.Store().Read("Import3ds", box.key), typed);
        }
    }
}

TEST(ImportOptionsDialog, AFailedCheckThenCancelStoresNothing) {
    RetryingUserInterface ui;
    AppContext ctx{ui};
    ui.attempts.push_back([](ImportOptionsForm& form) {
        form.xOffset = "5";
        form.yOffset = "x";
        form.replaceMeshes = true;
    });
    EXPECT_FALSE(ShowImportOptions(ctx.ui, ctx.settings));
    // static_cast does not verify the type: this relies on a new AppContext starting out with a
    // MemorySettingsStore.
    EXPECT_TRUE(static_cast<MemorySettingsStore&>(ctx.settings.Store()).Values().empty());
}

} // namespace
} // namespace ardunel
