/*
 * Checks how CollectLevelTextures turns the materials of meshes into a queue of textures keyed by
 * id, using bitmap files in a real texture directory. The ScanTest fixture builds a level that
 * already holds two textures; a test then adds meshes, runs the scan and compares the queue, the
 * log text, the questions asked and the materials, which the scan may empty. Some tests go through
 * the fixture's own ui and context, others build a new pair for each case or change the
 * environment first. One carries its queue on through SaveLevelTextures and reads the written
 * files back.
 */
#include "actions/context.h"
#include "actions/environments.h"
#include "formats/textures/level_texture_image.h"
#include "formats/textures/pid_layout.h"
#include "formats/textures/pid_reader.h"
#include "platform/path_parts.h"
#include "support/finishes_within.h"
#include "support/texture_level.h"
#include "textures/texture_add.h"
#include "textures/texture_convert.h"
#include "ui/scripted_user_interface.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ardunel {
namespace {

using test::PatternBitmap;
using test::TestBitmap;
using test::TexturedMesh;

// Puts the diffuse value last, so most tests can leave it out. The default 1.0 has to match the id
// the scan forms for a mesh added without a diffuse, since the tests look such textures up with
// it.
TextureId IdOf(const std::string& texture, const std::string& bump = "", float diffuse = 1.0f) {
    return MakeTextureId(diffuse, texture, bump);
}

// Fixtures lie in the source tree. The tests copy them into the level's texture directory, or
// change bytes read from them in memory, so the files here stay as they are.
std::string FixturePath(const std::string& name) {
    return test::SourceDir() + "tests/textures/fixtures/bitmaps/" + name;
}

// With a pitch of 512 the rows of one texture lie 512 bytes apart. Offsets 0 and 8 therefore set
// two 8x8 textures side by side: in row 1 the first takes bytes 512 to 519 and the second 520 to
// 527.
PidEntry EntryWithId(TextureId id, uint32_t offset) {
    PidEntry entry;
    entry.swpOffset = offset;
    entry.width = entry.height = 8;
    entry.pitch = 512;
    entry.bitsPerPixel = 8;
    entry.id = id;
    return entry;
}

// A level whose texture directory holds "textures\old.bmp" and "textures\old2.bmp", with the
// bitmaps of the tests in its texture directory.
struct ScanTest : testing::Test {
    ScriptedUserInterface ui;
    // Built from ui, so ui has to stay declared above it: members are initialised in the order of
    // their declaration.
    AppContext ctx{ui};
    std::unique_ptr<test::TextureLevel> level;
    // Owned through pointers so that the references AddMesh hands out, and the raw pointers given
    // to the scan, stay valid when the vector grows. They end at meshes.clear().
    std::vector<std::unique_ptr<Mesh>> meshes;
    PendingTextures pending;

    void SetUp() override {
        // Log() reads the text of the message window, so the window is opened before a scan can
        // write to it.
        ctx.log.SetWindowOpen(true);
        // A question without a scripted answer fails the test. Each scan in Ask mode on this ui is
        // thereby also a check that nothing was asked.
        ui.OnUnscripted([](const ScriptedUserInterface::Question& question) {
            ADD_FAILURE() << "unexpected question: " << question.title << ": " << question.text;
        });
        test::TextureLevel::Options options;
        options.directory.primarySize = 0x100000;
        // These ids carry diffuse 1.0 and no bump map. A material that names old.bmp with another
        // diffuse or with a bump map would count as a new texture, not as one in the level.
        options.directory.entries = {EntryWithId(IdOf("textures\\old.bmp"), 0),
                                     EntryWithId(IdOf("textures\\old2.bmp"), 8)};
        // The level itself gets no meshes; the scan receives those of the tests as a separate
        // list.
        level = std::make_unique<test::TextureLevel>(std::vector<std::unique_ptr<Mesh>>{}, options);
        for (const char* name :
             {"old.bmp", "old2.bmp", "new.bmp", "new2.bmp", "SOCCLUDET2.BMP", "mask.bmp"})
            level->WriteBitmap(name, PatternBitmap(16, 16, 1));
    }

    // The returned reference lets a test see what the scan did to the materials, as the scan
    // changes the mesh in place.
    Mesh& AddMesh(const std::string& name, std::vector<Material> materials,
                  std::optional<float> diffuse = std::nullopt) {
        meshes.push_back(TexturedMesh(name, std::move(materials), diffuse));
        return *meshes.back();
    }

    // Passes the meshes in the order they were added, which matters where a later material
    // overrides an earlier one. The queue of an earlier scan is replaced, not extended.
    void Scan(ReplaceMode mode) {
        std::vector<Mesh*> list;
        for (auto& mesh : meshes)
            list.push_back(mesh.get());
        pending = CollectLevelTextures(TextureEnvironmentOf(ctx), level->Files(),
                                       level->TextureDir(), mode, list);
    }

    std::string Log() const { return ui.WindowTextPlain(); }
    // Ends with a separator, so a file name can be appended directly.
    std::string Dir() const { return level->TextureDir(); }
};

TEST_F(ScanTest, NothingInTheLevelAsksNothingAndQueuesEveryTexture) {
    AddMesh("a", {{"textures\\new.bmp", "", ""}, {"new2.bmp", "", ""}});
    Scan(ReplaceMode::Ask);

    EXPECT_TRUE(ui.Questions().empty());
    ASSERT_EQ(pending.size(), 2u);
    // The id is formed from the name with its "textures\" prefix, while the path on disk uses the
    // file name alone.
    const PendingTexture& first = pending.at(IdOf("textures\\new.bmp"));
    EXPECT_EQ(first.path, Dir() + "new.bmp");
    EXPECT_FALSE(first.replaced);
    EXPECT_TRUE(first.mipmaps);
    EXPECT_FALSE(first.occlusion);
    // Compares the whole log, so an extra line or another order fails too. The two blanks before
    // each line end belong to the format: the occlusion mark follows them when there is one.
    EXPECT_EQ(Log(), "\nLoading textures...\n"
                     "  Texture: " +
                         Dir() +
                         "new.bmp  \n"
                         "  Texture: " +
                         Dir() + "new2.bmp  \n");
    EXPECT_FALSE(ctx.problemsLogged);
}

TEST_F(ScanTest, TexturesInTheLevelAskOnceAndTheAnswerHoldsForTheScan) {
    struct Case {
        BoxAnswer answer;
        size_t queued;
        bool skippedLines;
    };
    // Yes queues old.bmp, new.bmp and old2.bmp, which makes 3; No leaves only new.bmp, the one the
    // level does not hold.
    for (const Case& c : {Case{BoxAnswer::Yes, 3, false}, Case{BoxAnswer::No, 1, true}}) {
        SCOPED_TRACE(c.answer == BoxAnswer::Yes ? "yes" : "no");
        // A new ui and context for each answer keep the questions and log lines of one case out of
        // the other.
        ScriptedUserInterface freshUi;
        AppContext fresh(freshUi);
        fresh.log.SetWindowOpen(true);
        freshUi.AnswerBox(c.answer);
        meshes.clear();
        AddMesh("a", {{"textures\\old.bmp", "", ""}, {"new.bmp", "", ""}});
        // The second existing texture sits in another mesh, so the single question counted below
        // shows that the answer holds across meshes and not just within one.
        AddMesh("b", {{"textures\\old2.bmp", "", ""}});
        std::vector<Mesh*> list{meshes[0].get(), meshes[1].get()};
        PendingTextures freshPending = CollectLevelTextures(
            TextureEnvironmentOf(fresh), level->Files(), Dir(), ReplaceMode::Ask, list);

        ASSERT_EQ(freshUi.Questions().size(), 1u);
        const auto& question = freshUi.Questions()[0];
        EXPECT_EQ(question.title, "Ardunel");
        EXPECT_EQ(question.text, "Some textures already exist in level, replace them?");
        EXPECT_EQ(question.owner, BoxOwner::MessageWindow);
        EXPECT_EQ(question.buttons, BoxButtons::YesNoDefaultNo);
        EXPECT_EQ(freshPending.size(), c.queued);
        if (c.answer == BoxAnswer::Yes) {
            EXPECT_TRUE(freshPending.at(IdOf("textures\\old2.bmp")).replaced);
        }
        std::string log = freshUi.WindowTextPlain();
        // Both existing textures must be reported when skipped, and neither when replaced. The
        // line gives the file name without its directory.
        EXPECT_EQ(log.find("  Skipped existing texture: old.bmp\n") != std::string::npos,
                  c.skippedLines);
        EXPECT_EQ(log.find("  Skipped existing texture: old2.bmp\n") != std::string::npos,
                  c.skippedLines);
    }
}

TEST_F(ScanTest, NeverAndAlwaysDoNotAsk) {
    AddMesh("a", {{"textures\\old.bmp", "", ""}});
    Scan(ReplaceMode::Never);
    EXPECT_TRUE(pending.empty());
    // The same mesh can be scanned again because skipping an existing texture leaves its material
    // in place.
    Scan(ReplaceMode::Always);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(pending.begin()->second.replaced);
    EXPECT_TRUE(ui.Questions().empty());
}

TEST_F(ScanTest, TwoMaterialsWithOneTextureAreQueuedOnceWithTheLaterPaths) {
    // Case and slash form do not change the id; the opacity map does not enter it.
    AddMesh("a", {{"Textures\\NEW.bmp", "mask.bmp", ""}});
    AddMesh("b", {{"textures/new.bmp", "other.bmp", ""}});
    Scan(ReplaceMode::Ask);

    ASSERT_EQ(pending.size(), 1u);
    const PendingTexture& queued = pending.begin()->second;
    EXPECT_EQ(queued.path, Dir() + "new.bmp");
    // The later material wins even though other.bmp does not exist: a missing opacity map is
    // logged but its path is still queued. The log lines for both maps show that the first
    // material was handled as well.
    EXPECT_EQ(queued.opacityPath, Dir() + "other.bmp");
    EXPECT_NE(Log().find("  Opacity: " + Dir() + "mask.bmp\n"), std::string::npos);
    EXPECT_NE(Log().find("  Opacity (file not found): " + Dir() + "other.bmp\n"),
              std::string::npos);
}

TEST_F(ScanTest, ADifferentDiffuseOrBumpMapMakesAnotherTexture) {
    AddMesh("a", {{"new.bmp", "", ""}});
    AddMesh("b", {{"new.bmp", "", ""}}, 0.5f);
    // No bump.bmp is written to the directory. Its name alone is enough to change the id, and the
    // texture is queued all the same.
    AddMesh("c", {{"new.bmp", "", "bump.bmp"}});
    Scan(ReplaceMode::Ask);
    EXPECT_EQ(pending.size(), 3u);
    EXPECT_TRUE(pending.contains(IdOf("new.bmp", "", 0.5f)));
    EXPECT_TRUE(pending.contains(IdOf("new.bmp", "bump.bmp")));
}

// Tries each bad bitmap twice: under its own name, where the scan empties the material, and under
// the id of a texture in the level, where the material is kept because the level still has that
// texture. Neither may reach the queue.
TEST_F(ScanTest, UnusableBitmapsAreReportedAndNewTexturesDropped) {
    // Only the width is over the limit of 256, so one side too large must be enough to refuse the
    // bitmap.
    TestBitmap wide = PatternBitmap(264, 8, 2);
    level->WriteBitmap("wide.bmp", wide);
    // Starts with the BMP signature but stops after 30 bytes, so no decoder can read an image from
    // it.
    level->Dir().Write("textures/deep.bmp",
                       std::vector<uint8_t>{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,
                                            0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0});
    // What the save could not take is found by the scan, which reads each bitmap whole.
    for (const char* name :
         {"truncated.bmp", "truncated_rle8.bmp", "four_bit.bmp", "true_colour.bmp"})
        std::filesystem::copy_file(FixturePath(name), Dir() + name);
    auto rle4 = test::ReadFileBytes(FixturePath("info40.bmp"));
    // Byte 30 starts the compression field of a BMP header, and 2 names 4-bit run length coding.
    // The unchanged info40.bmp is accepted in a later test, so this byte alone causes the refusal.
    rle4[30] = 2;
    level->Dir().Write("textures/rle4.bmp", rle4);
    // The line leaves out its ending, which depends on whether the texture is new or in the level
    // and is added in the loop.
    struct Case {
        const char* texture;
        std::string line;
    };
    const std::string dir = Dir();
    auto notValid = [](const char* name) {
        return "      ERROR: \"" + std::string(name) + "\" is not a valid 8bit palette BMP file";
    };
    const Case cases[] = {
        {"textures\\missing.bmp",
         "      WARNING: could not find \"textures\\missing.bmp\" in texture path \"" + dir + "\""},
        {"deep.bmp", "      ERROR: \"deep.bmp\" is neither an 8bit palette BMP file nor a PNG, "
                     "TGA, JPEG or BMP image that can be read whole"},
        {"truncated.bmp", notValid("truncated.bmp")},
        {"truncated_rle8.bmp", notValid("truncated_rle8.bmp")},
        // Other depths are converted, but only at the sizes a texture may have.
        {"four_bit.bmp", "      ERROR: \"four_bit.bmp\" is 30x8 pixels; a converted texture must "
                         "be a power of two wide and high, at most 256x256 (resize it, or let "
                         "the import resize it: --resize-textures or the Import Options)"},
        {"true_colour.bmp", "      ERROR: \"true_colour.bmp\" is 30x8 pixels; a converted texture "
                            "must be a power of two wide and high, at most 256x256 (resize it, or "
                            "let the import resize it: --resize-textures or the Import Options)"},
        {"rle4.bmp", notValid("rle4.bmp")},
        {"wide.bmp", "      ERROR: \"wide.bmp\" is 264x8 pixels, larger than a texture page "
                     "(256x256)"},
    };
    for (const Case& c : cases) {
        for (bool inLevel : {false, true}) {
            SCOPED_TRACE(std::string(c.texture) + (inLevel ? " in the level" : " new"));
            ScriptedUserInterface freshUi;
            AppContext fresh(freshUi);
            fresh.log.SetWindowOpen(true);
            // The level's directory holds "textures\old.bmp"; name the bitmap under that id.
            // A bump map would change the id; the level's texture has none.
            Material material{inLevel ? "textures\\old.bmp" : c.texture, "mask.bmp",
                              inLevel ? "" : "b.bmp"};
            std::string line = c.line;
            if (inLevel) {
                // Same bitmap, but under a name whose id the level holds.
                std::string source = dir + std::string(FileNameOf(c.texture));
                // missing.bmp has no source file to copy. Removing old.bmp instead makes the
                // lookup under the level's id fail in the same way.
                if (std::filesystem::exists(source))
                    std::filesystem::copy_file(source, dir + "old.bmp",
                                               std::filesystem::copy_options::overwrite_existing);
                else
                    std::filesystem::remove(dir + "old.bmp");
                std::string quoted = "\"" + std::string(c.texture) + "\"";
                // The message quotes the name as the material spells it, so "deep.bmp" in the
                // expected line becomes "textures\old.bmp" for the round in the level.
                line.replace(line.find(quoted), quoted.size(), "\"textures\\old.bmp\"");
            }
            meshes.clear();
            Mesh& mesh = AddMesh("a", {material});
            std::vector<Mesh*> list{&mesh};
            // With Always an existing texture is not skipped for being in the level, so an empty
            // queue can only come from the bad bitmap.
            PendingTextures freshPending = CollectLevelTextures(
                TextureEnvironmentOf(fresh), level->Files(), dir, ReplaceMode::Always, list);

            EXPECT_TRUE(fresh.problemsLogged);
            EXPECT_TRUE(freshPending.empty());
            std::string expectedEnd = inLevel ? line + ".\n" : line + ", texture set to empty.\n";
            EXPECT_NE(freshUi.WindowTextPlain().find(expectedEnd), std::string::npos)
                << freshUi.WindowTextPlain();
            // Emptying resets the whole material: the opacity and bump names given above have to
            // go along with the texture name.
            EXPECT_EQ(mesh.materials[0], inLevel ? material : Material{});
            // Puts back the bitmap SetUp wrote, so the next round starts from the same directory.
            level->WriteBitmap("old.bmp", PatternBitmap(16, 16, 1));
        }
    }
}

TEST_F(ScanTest, BitmapsAsImageEditorsWriteThemAreQueued) {
    const char* names[] = {"info40.bmp",  "v4.bmp",          "v5.bmp",       "rle8.bmp",
                           "rle8_v5.bmp", "rle8_deltas.bmp", "top_down.bmp", "short_palette.bmp"};
    std::vector<Material> materials;
    for (const char* name : names) {
        std::filesystem::copy_file(FixturePath(name), Dir() + name);
        materials.push_back({name, "", ""});
    }
    AddMesh("a", materials);
    Scan(ReplaceMode::Ask);
    // Each file name gives an id of its own, so the count matches only if none of the files was
    // refused.
    EXPECT_EQ(pending.size(), std::size(names));
    EXPECT_FALSE(ctx.problemsLogged) << Log();
}

// A file that is there but is not a regular file is never opened: a FIFO would make the open
// wait for a writer forever.
TEST_F(ScanTest, SpecialFilesAsBitmapsAreRefusedByName) {
    ASSERT_EQ(mkfifo((Dir() + "pipe.bmp").c_str(), 0600), 0);
    std::filesystem::create_directory(Dir() + "folder.bmp");
    ASSERT_EQ(mkfifo((Dir() + "pipemask.bmp").c_str(), 0600), 0);
    Mesh& mesh = AddMesh("a", {{"pipe.bmp", "", ""}, {"folder.bmp", "", ""}});
    // The opacity map only changes the texture; a bad one is worth a warning, not the texture.
    AddMesh("b", {{"new.bmp", "pipemask.bmp", ""}});
    // The first scan runs under a time limit, so an open that blocks on a FIFO ends the test here
    // instead of hanging it. The checks below look at the state after the plain scan that follows.
    ASSERT_TRUE(test::FinishesWithin(10, [this] {
        Scan(ReplaceMode::Ask);
        return true;
    }));
    Scan(ReplaceMode::Ask);

    EXPECT_NE(Log().find("      ERROR: \"" + Dir() +
                         "pipe.bmp\" is a FIFO, not a file, texture set to empty.\n"),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("      ERROR: \"" + Dir() +
                         "folder.bmp\" is a directory, not a file, texture set to empty.\n"),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("      WARNING: opacity map \"" + Dir() +
                         "pipemask.bmp\" is a FIFO, not a file.\n"),
              std::string::npos)
        << Log();
    EXPECT_EQ(mesh.materials[0], Material{});
    EXPECT_EQ(mesh.materials[1], Material{});
    // Only new.bmp is left: both of its neighbours in the first mesh were emptied, while its own
    // bad opacity map cost it nothing.
    EXPECT_EQ(pending.size(), 1u);
    EXPECT_TRUE(ctx.problemsLogged);
}

// A 32 x 16 PNG whose left half is transparent.
std::vector<uint8_t> HalfTransparentPng() {
    RgbaImage image{32, 16, std::vector<uint8_t>(32 * 16 * 4)};
    std::vector<uint8_t>& rgba = image.rgba;
    // The column is pixel % 32: pixel 47 is column 15 of row 1 and transparent, pixel 48 is column
    // 16 and opaque. Red wraps at 256, so pixel 37 gets 259 - 256 = 3, which gives the conversion
    // many colours to handle.
    for (size_t pixel = 0; pixel < 32 * 16; ++pixel) {
        rgba[pixel * 4] = static_cast<uint8_t>(pixel * 7);
        rgba[pixel * 4 + 1] = 90;
        rgba[pixel * 4 + 2] = 200;
        rgba[pixel * 4 + 3] = pixel % 32 < 16 ? 0 : 255;
    }
    return EncodePng(image);
}

// A PNG is converted by the scan and saved as the converted image, its alpha making palette
// entry 0 transparent in every level of it.
TEST_F(ScanTest, ATrueColourImageIsConvertedAndSavedWithItsAlpha) {
    level->Dir().Write("textures/leaf.png", HalfTransparentPng());
    AddMesh("a", {{"leaf.png", "", ""}});
    // Never skips only textures the level already holds; leaf.png is new and is still queued.
    Scan(ReplaceMode::Never);
    const TextureId id = IdOf("leaf.png");
    ASSERT_EQ(pending.size(), 1u) << Log();
    const PendingTexture& texture = pending.at(id);
    ASSERT_NE(texture.converted, nullptr);
    EXPECT_TRUE(texture.converted->transparent);
    EXPECT_NE(Log().find("  Converted texture: leaf.png (32x16, "), std::string::npos) << Log();
    EXPECT_FALSE(ctx.problemsLogged);

    // Saves the same queue the scan filled, so the converted image checked above is the one that
    // must turn up in the files.
    ASSERT_EQ(SaveLevelTextures(TextureEnvironmentOf(ctx), level->Files(), pending, ctx.saveSetup),
              TextureSaveResult::Saved)
        << Log();
    PidDirectory directory;
    ASSERT_TRUE(ReadPid(directory, level->Files().pidPath));
    std::vector<const PidEntry*> levels;
    for (const PidEntry& entry : directory.entries)
        if (entry.id == id)
            levels.push_back(&entry);
    ASSERT_EQ(levels.size(), 2u); // 32 x 16, then 16 x 8
    for (const PidEntry* entry : levels)
        EXPECT_EQ(entry->transparency, pid::kTransparentEntryZero);
    const std::vector<uint8_t> swp = test::ReadFileBytes(level->Files().swpPath);
    const Bitmap8& bitmap = texture.converted->bitmap;
    // Rows in the saved file lie one pitch apart, while those of the converted bitmap follow each
    // other every 32 bytes. Only the full size level is compared.
    for (int row = 0; row < 16; ++row) {
        const size_t at = levels[0]->swpOffset + size_t(row) * levels[0]->pitch;
        // Stops the test before an offset beyond the file is turned into iterators, which would
        // read past the end of the data.
        ASSERT_LE(at + 32, swp.size());
        EXPECT_TRUE(std::equal(swp.begin() + long(at), swp.begin() + long(at) + 32,
                               bitmap.pixels.begin() + row * 32))
            << "row " << row;
    }
}

// An image a model file holds is taken before the texture directory's file of that name, and
// materials that share an image (held or a file) share one conversion.
TEST_F(ScanTest, ImagesHeldByTheModelComeFirstAndSharedImagesAreConvertedOnce) {
    // The file in the directory is 32x16 and half transparent, the image held by the model 4x4 and
    // opaque. Size and transparency thus tell which of the two was taken.
    level->Dir().Write("textures/held.png", HalfTransparentPng());
    level->Dir().Write("textures/leaf.png", HalfTransparentPng());
    const std::vector<uint8_t> opaque = EncodePng({4, 4, std::vector<uint8_t>(4 * 4 * 4, 255)});
    EmbeddedImages held{{"held.png", {"/models/crate.glb", opaque}}};
    AddMesh("a", {{"held.png", "", ""}, {"leaf.png", "", ""}});
    AddMesh("b", {{"held.png", "", ""}, {"leaf.png", "", ""}});
    // Scan() makes its own environment, so a test that changes a setting calls the collector
    // directly. The environment only points at the held images, which must outlive the call.
    TextureAddEnvironment env = TextureEnvironmentOf(ctx);
    env.embeddedImages = &held;
    std::vector<Mesh*> list{meshes[0].get(), meshes[1].get()};
    pending = CollectLevelTextures(env, level->Files(), Dir(), ReplaceMode::Never, list);

    ASSERT_EQ(pending.size(), 2u) << Log();
    const PendingTexture& fromModel = pending.at(IdOf("held.png"));
    // Not a file on disk: the path joins the model's path and the image name to show where the
    // image came from.
    EXPECT_EQ(fromModel.path, "/models/crate.glb/held.png");
    ASSERT_NE(fromModel.converted, nullptr);
    EXPECT_EQ(fromModel.converted->bitmap.width, 4);
    EXPECT_FALSE(fromModel.converted->transparent);
    const std::string log = Log();
    // Four materials name two images, so each conversion may be logged once. The second search
    // starts one character after the first hit to find a repeat.
    for (const char* name : {"held.png (4x4", "leaf.png (32x16"}) {
        const size_t first = log.find(std::string("  Converted texture: ") + name);
        ASSERT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find(std::string("  Converted texture: ") + name, first + 1),
                  std::string::npos)
            << log;
    }
}

// Sides that are no power of two are resized only when asked to.
TEST_F(ScanTest, TrueColourImagesAreResizedWhenAsked) {
    std::filesystem::copy_file(FixturePath("true_colour.bmp"), Dir() + "colour.bmp");
    AddMesh("a", {{"colour.bmp", "", ""}});
    TextureAddEnvironment env = TextureEnvironmentOf(ctx);
    env.resizeTextures = true;
    std::vector<Mesh*> list{meshes[0].get()};
    pending = CollectLevelTextures(env, level->Files(), Dir(), ReplaceMode::Never, list);
    ASSERT_EQ(pending.size(), 1u) << Log();
    const auto& converted = pending.begin()->second.converted;
    ASSERT_NE(converted, nullptr);
    // The width goes from 30 to 32, while the height of 8 is a power of two already and stays.
    EXPECT_EQ(converted->bitmap.width, 32);
    EXPECT_EQ(converted->bitmap.height, 8);
    EXPECT_NE(Log().find("  Resized texture: colour.bmp from 30x8 to 32x8\n"), std::string::npos)
        << Log();
}

TEST_F(ScanTest, AnOpacityMapThatCannotBeReadIsWarnedAboutAndTheTextureKept) {
    std::filesystem::copy_file(FixturePath("four_bit.bmp"), Dir() + "fourmask.bmp");
    std::filesystem::copy_file(FixturePath("rle8.bmp"), Dir() + "rlemask.bmp");
    // The first map has a depth that is not accepted for opacity maps, though a texture of such a
    // depth can be converted. The second is run length coded with 8 bits and must pass without a
    // warning.
    AddMesh("a", {{"new.bmp", "fourmask.bmp", ""}, {"new2.bmp", "rlemask.bmp", ""}});
    Scan(ReplaceMode::Ask);
    EXPECT_EQ(pending.size(), 2u);
    const std::string warning = "      WARNING: opacity map \"" + Dir() +
                                "fourmask.bmp\" is not a valid 8bit palette BMP file.\n";
    EXPECT_NE(Log().find(warning), std::string::npos) << Log();
    EXPECT_EQ(Log().find("rlemask.bmp\" is not"), std::string::npos) << Log();
}

TEST_F(ScanTest, MissingTexturesOnTheIgnoreListGiveOneNote) {
    // None of these files exists in the texture directory, so the list alone decides between the
    // shared note and a warning.
    ctx.supportLists.ignoreTextures = {"textures\\skip1.bmp", "textures\\skip2.bmp"};
    Material first{"textures\\skip1.bmp", "", ""};
    Material second{"textures\\skip2.bmp", "", ""};
    AddMesh("a", {first, second});
    // The list holds names exactly as written: another spelling is not on it.
    AddMesh("b", {{"Textures\\skip1.bmp", "", ""}});
    Scan(ReplaceMode::Ask);

    const std::string note = "NOTE: Some textures known to cause verification problems were "
                             "ignored. (see file \"Ardunel.ignoretextures.txt\")\n";
    std::string log = Log();
    ASSERT_NE(log.find(note), std::string::npos);
    // Two ignored textures must still give a single note, so the search goes on behind the first
    // one.
    EXPECT_EQ(log.find(note, log.find(note) + 1), std::string::npos);
    // Ignored textures keep their materials as they were, whereas the missing one that is not on
    // the list is emptied.
    EXPECT_EQ(meshes[0]->materials[0], first);
    EXPECT_EQ(meshes[0]->materials[1], second);
    EXPECT_TRUE(meshes[1]->materials[0].texture.empty());
    // Only the texture that is not on the list counts as a problem.
    EXPECT_NE(log.find("WARNING: could not find \"Textures\\skip1.bmp\""), std::string::npos);
}

TEST_F(ScanTest, TheOccluderTextureIsQueuedWithOcclusion) {
    AddMesh("a", {{"textures\\SOCCLUDET2.BMP", "", ""}, {"textures\\new.bmp", "", ""}});
    Scan(ReplaceMode::Ask);
    const PendingTexture& occluder = pending.at(IdOf("textures\\SOCCLUDET2.BMP"));
    // SetUp writes the same pattern into both bitmaps of this test, so the flag cannot come from
    // their pixels.
    EXPECT_TRUE(occluder.occlusion);
    EXPECT_EQ(occluder.path, Dir() + "SOCCLUDET2.BMP");
    EXPECT_FALSE(pending.at(IdOf("textures\\new.bmp")).occlusion);
    EXPECT_NE(Log().find("  Texture: " + Dir() + "SOCCLUDET2.BMP  [Occlusion=true]\n"),
              std::string::npos);
}

TEST_F(ScanTest, WithoutDetailedLogOnlyProblemsAreLogged) {
    // Has to be set before the scan. The three materials then cover a skipped texture, a queued
    // one with an opacity map and a missing one; besides the heading, only the missing one may
    // leave a line.
    ctx.detailedLog = false;
    AddMesh("a",
            {{"textures\\old.bmp", "", ""}, {"new.bmp", "mask.bmp", ""}, {"gone.bmp", "", ""}});
    Scan(ReplaceMode::Never);
    EXPECT_EQ(Log(), "\nLoading textures...\n      WARNING: could not find \"gone.bmp\" in "
                     "texture path \"" +
                         Dir() + "\", texture set to empty.\n");
    EXPECT_EQ(pending.size(), 1u);
}

TEST_F(ScanTest, AnUnreadableTextureDirectoryMakesEveryTextureNew) {
    // Overwrites the level's directory file with plain text, so the entries made in SetUp can no
    // longer be read.
    level->Dir().Write("level-130.pid", std::string("not a texture directory"));
    AddMesh("a", {{"textures\\old.bmp", "", ""}});
    Scan(ReplaceMode::Ask);
    ASSERT_EQ(pending.size(), 1u);
    // old.bmp now counts as new: Ask mode raises no question, which the handler from SetUp would
    // report as a failure, and nothing is marked as replaced.
    EXPECT_FALSE(pending.begin()->second.replaced);
}

} // namespace
} // namespace ardunel
