#pragma once

#include "base/report.h"
#include "formats/textures/texture_id.h"
#include "level/change_summary.h"
#include "platform/diagnostics.h"
#include "textures/colour_error.h"
#include "textures/pending_texture.h"
#include "textures/pid_update.h"
#include "ui/user_interface.h"
#include "verify/support_lists.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ardunel {

struct LevelChange;
struct LevelSaveSetup;
struct LevelFiles;
struct Mesh;

// What to do with a texture the level already holds.
enum class ReplaceMode { Ask = -1, Never = 0, Always = 1 };

// What adding textures needs of the program around it: where its lines go, the user to ask
// whether textures are replaced and to tell when texture space runs out, where the bitmap
// reader's diagnostics go, and the textures known to give false alarms.
struct TextureAddEnvironment {
    Reporter& report;
    UserInterface& ui;
    const Diagnostics& diagnostics;
    const NameSet& ignoreTextures;
    // True-colour images whose sides are not powers of two up to a page are resized rather
    // than refused.
    bool resizeTextures = false;
    // Images the imported model files hold, taken before the texture directory's files of the
    // same name.
    const EmbeddedImages* embeddedImages = nullptr;
    // When no palette is free, the most colour error (mean squared error per channel) a
    // converted texture may take on by using the level's palette that keeps it best.
    double maxColourError = kDefaultMaxColourError;
    // Where the imported model files' map paths led, taken before the texture directory.
    const TextureSources* textureSources = nullptr;
    // Whether a texture that cannot be used is taken out of its materials, which are saved (an
    // import), or only left out of the texture pages (Update SWP keeps the geometry as it is).
    bool dropsFromMaterials = true;
};

// Scans the materials of `meshes` in order and returns every texture the level's texture
// directory lacks (and, when replacing, those it holds) whose bitmap is found in
// `textureDirectory` (which ends in a separator). Each bitmap is read whole: a material whose
// bitmap is missing, not a regular file, not an 8-bit bitmap the save can take, or larger than a
// texture page loses its texture names unless the level already holds the texture. A PNG, TGA,
// JPEG or BMP that is not an 8-bit bitmap is decoded (in a child process) and reduced to a
// palette now, its alpha the opacity map; so is an image of `env.embeddedImages` that a
// material's texture names. An opacity map that is there but cannot be read is warned about.
PendingTextures CollectLevelTextures(const TextureAddEnvironment& env, const LevelFiles& level,
                                     const std::string& textureDirectory, ReplaceMode replace,
                                     const std::vector<Mesh*>& meshes);

enum class TextureSaveResult {
    Prepared,
    Saved,
    NothingToSave,
    // An ERROR line was logged; nothing is to be saved.
    Failed,
    // The out-of-space message was shown; nothing is to be saved. The front end ends the
    // program.
    OutOfTextureSpace,
    // The user cancelled the action; nothing is to be saved.
    Cancelled,
};

// The texture part of a save, made in memory: what it changes in the level's files, the lines
// that say what was added, logged once the level is saved, and for the summary before the save
// where each texture went and how much room the texture directory has left.
struct PreparedTextures {
    TextureSaveResult result = TextureSaveResult::NothingToSave;
    std::vector<std::string> savedLines;
    TextureChanges changes; // set when prepared
    // Textures whose bitmaps could not be read when they were added: not in the level.
    std::set<TextureId> notAdded;
};

// Adds every pending texture with its mip levels, palette, transparency and occlusion flag to
// the level's texture directory and pages, in memory: the changes to the texture directory,
// pages and compressed pages are added to `change`. Problem lines are logged now; running out
// of texture space leaves `change` as it was.
PreparedTextures PrepareLevelTextures(const TextureAddEnvironment& env, const LevelFiles& level,
                                      const PendingTextures& pending, LevelChange& change);

// Prepares the textures and saves them at once through the level save, logging what was added:
// for tools and tests that add textures to a level without anything else.
TextureSaveResult SaveLevelTextures(const TextureAddEnvironment& env, const LevelFiles& level,
                                    const PendingTextures& pending, const LevelSaveSetup& setup);

// Adds to `change` what an ended texture update writes: the new texture directory, the writes
// into the pages and the compressed pages' record of their length.
void AddTextureFilesChange(const LevelFiles& level, TextureFilesChange&& textures,
                           LevelChange& change);

// Logs the lines of a texture save once the level is saved.
void LogSavedTextures(Reporter& report, const PreparedTextures& prepared);

struct AddTextureResult {
    enum class Kind { Added, BitmapUnreadable, OutOfSpace };
    Kind kind = Kind::Added;
    PackerRole packer = PackerRole::First; // the packer that had no room
};

// Places one texture with its mip levels in the open update and adds their entries, after
// removing every entry the texture had. With an opacity path, palette entry 0 becomes the
// transparent colour and the dark pixels of the opacity map use it.
AddTextureResult AddTexture(PidUpdate& update, TextureId id, const PendingTexture& texture,
                            const Diagnostics& diagnostics);

} // namespace ardunel
