#pragma once

#include "base/name_index.h"
#include "base/problems.h"
#include "formats/textures/pid_directory.h"
#include "formats/textures/texture_id.h"
#include "model/scene.h"
#include "verify/support_lists.h"

#include <absl/container/flat_hash_set.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ardunel {

// What one verification run sets up before the value checks and what they update. Meshes and
// instances are looked up by name through indexes built once, so that a run costs time in
// proportion to the level. The scene must not change while the state exists.
class VerificationState {
public:
    // Receives every message of the run, one formatted text at a time.
    using ReportFunction = std::function<void(const std::string& text)>;
    // Receives the problems instead, when set, with what the program knows about each.
    using ProblemFunction = std::function<void(const ProblemInfo& info, const std::string& text)>;

    VerificationState(const Scene& scene, ReportFunction report);

    const Scene& scene;
    // The level's base name; texture paths of the value rules are built with it.
    std::string levelName;

    // Groups of used meshes counted by class.
    int cskyCount = 0;
    int terrainPlacementCount = 0;
    int playerCount = 0;

    // The known value names; an empty set switches the unknown-value check off.
    NameSet knownValues;
    // Every known name holding a number field, in list order, as written.
    std::vector<std::string> knownValuePatterns;
    // Texture names known to give false alarms.
    NameSet ignoreTextures;
    bool ignoreNoteLogged = false;

    // Takes the known values and the ignore list of the support lists.
    void UseSupportLists(const SupportLists& lists);

    // The level's texture directory, or none when it could not be read.
    void SetPid(const PidDirectory* pid);
    const PidDirectory* Pid() const { return pid_; }
    // Whether some entry of the texture directory carries the id; false without one.
    bool PidHasTexture(TextureId id) const;

    // Notes whether the texture directory holds every texture of the materials of the mesh at
    // `position` in the scene's list, while the mesh check reads the mesh anyway: the texture
    // check then reads again only the meshes that lack one. Nothing is noted without a
    // directory.
    void NoteMeshTextures(size_t position, const Mesh& mesh);
    // Whether a note says that every texture of the mesh at `position` is there.
    bool MeshTexturesFound(size_t position) const {
        return position < texturesFound_.size() && texturesFound_[position] != 0;
    }

    bool HasMesh(std::string_view name) const { return meshNames_.Contains(name); }
    bool HasInstance(std::string_view name) const { return instanceNames_.Contains(name); }

    void SetProblemFunction(ProblemFunction problem) { problem_ = std::move(problem); }

    // Formats a plain line and hands it to the report function.
    __attribute__((format(printf, 2, 3))) void Log(const char* format, ...);
    // Formats a problem's message and hands it on; its code gives its severity.
    __attribute__((format(printf, 3, 4))) void Report(const ProblemInfo& info, const char* format,
                                                      ...);
    // How many ERROR messages were reported.
    int ErrorLines() const { return errorLines_; }

    // While holding, messages are kept instead of handed on, so that a check can walk the level
    // together with an earlier one while its messages still come after all of the earlier one's.
    void HoldMessages(bool hold) { holding_ = hold; }
    // Hands on the kept messages in the order they came.
    void ReleaseHeldMessages();

private:
    // A kept message, with copies of the names its problem refers to.
    struct HeldMessage {
        bool problem = false;
        ProblemCode code{};
        ObjectKind kind = ObjectKind::None;
        std::string name;
        std::string file;
        std::string text;
    };

    void HandOnLine(const std::string& text);
    void HandOnProblem(const ProblemInfo& info, const std::string& text);

    ReportFunction report_;
    ProblemFunction problem_;
    const PidDirectory* pid_ = nullptr;
    // Flat tables sized once: no allocation per name or id of the level.
    absl::flat_hash_set<TextureId> pidIds_;
    // By the mesh's position in the scene's list: 1 when every texture was found.
    std::vector<uint8_t> texturesFound_;
    NameIndex meshNames_;
    NameIndex instanceNames_;
    int errorLines_ = 0;
    bool holding_ = false;
    std::vector<HeldMessage> held_;
};

} // namespace ardunel
