#pragma once

#include "base/report.h"
#include "platform/diagnostics.h"
#include "platform/user_interface.h"
#include "textures/pending_texture.h"
#include "textures/pid_update.h"
#include "textures/texture_id.h"
#include "verify/support_lists.h"

#include <string>
#include <string_view>
#include <vector>

namespace ardunel {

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
};

// Scans the materials of `meshes` in order and returns every texture the level's texture
// directory lacks (and, when replacing, those it holds) whose bitmap is found in
// `textureDirectory` (which ends in a separator). A material whose bitmap is missing, not an
// 8-bit bitmap or larger than a texture page loses its texture names unless the level already
// holds the texture.
PendingTextures CollectLevelTextures(const TextureAddEnvironment& env, const LevelFiles& level,
                                     const std::string& textureDirectory, ReplaceMode replace,
                                     const std::vector<Mesh*>& meshes);

enum class TextureSaveResult {
    Saved,
    NothingToSave,
    // An ERROR line was logged; no level file was changed.
    Failed,
    // The out-of-space message was shown; every level file is as it was. The front end ends
    // the program.
    OutOfTextureSpace,
};

// Adds every pending texture with its mip levels, palette, transparency and occlusion flag to the
// level's texture directory and pages. Every image is given its place before any file is
// touched, so running out of texture space changes nothing.
TextureSaveResult SaveLevelTextures(const TextureAddEnvironment& env, const LevelFiles& level,
                                    const PendingTextures& pending);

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

// The file-name part of a material's name: after its last backslash, else its last slash.
std::string_view FileNamePart(std::string_view name);

} // namespace ardunel
