/*
 * Checks a level's texture directory against its scene and its texture pages, and reports what it
 * finds through VerificationState. CheckPid logs the use of space and palettes, then goes through
 * the occlusion values and last the scene's materials. That last step looks ids up in the
 * directory given to VerificationState::SetPid, not in CheckPid's own argument, so SetPid has to
 * come first with the same directory. CheckTexturePages settles where the pages end before it
 * compares any entry with that end.
 */
#include "verify/texture_checks.h"

#include "formats/textures/pid_directory.h"
#include "formats/textures/swp_file.h"
#include "formats/textures/texture_id.h"
#include "level/level_files.h"
#include "model/scene.h"
#include "platform/file_system.h"
#include "verify/level_stats.h"
#include "verify/verification_state.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ardunel {

namespace {

// The only occlusion values the game knows: none, and an occluding texture.
constexpr uint32_t kOccluding = 0x02000000;

// Megabytes are decimal here: 2,500,000 bytes are logged as 2.5MB.
constexpr double kBytesToMegabytes = 0.000001;

// Reports by material, so a texture missing from three materials gives three warnings. If the
// state holds no directory, PidHasTexture answers false for any id and the textures count as
// missing.
void CheckMaterialTextures(VerificationState& state) {
    const auto& meshes = state.scene.meshes;
    for (size_t position = 0; position < meshes.size(); ++position) {
        // NoteMeshTextures marks a mesh by its position in the scene once all its textures were
        // found, which spares working out their ids again.
        if (state.MeshTexturesFound(position))
            continue;
        const auto& mesh = meshes[position];
        for (const Material& material : mesh->materials) {
            if (material.texture.empty() || state.PidHasTexture(MaterialTextureId(*mesh, material)))
                continue;
            // The ignore list is asked after the directory, so a listed texture that the directory
            // does hold raises no note.
            if (state.ignoreTextures.contains(material.texture)) {
                if (!state.ignoreNoteLogged)
                    state.Report(ProblemCode::VerifyTexturesIgnored,
                                 "NOTE: Some textures known to cause verification problems were "
                                 "ignored. (see file \"Ardunel.ignoretextures.txt\")\n");
                // The flag lives in the state, so the note appears once however many ignored
                // textures follow.
                state.ignoreNoteLogged = true;
            } else if (material.bumpmap.empty()) {
                state.Report(
                    {ProblemCode::VerifyMeshTextureMissing, ObjectKind::Texture, material.texture},
                    "WARNING: PID might be missing texture \"%s\" in mesh %s\n",
                    material.texture.c_str(), mesh->name.c_str());
            } else {
                state.Report(
                    {ProblemCode::VerifyMeshTextureMissing, ObjectKind::Texture, material.texture},
                    "WARNING: PID might be missing texture \"%s\" (bumpmap \"%s\") in "
                    "mesh %s\n",
                    material.texture.c_str(), material.bumpmap.c_str(), mesh->name.c_str());
            }
        }
    }
}

// An entry whose id no material of the scene yields has no name to show, so it is reported by
// index and id alone.
void ReportEntryPastEnd(VerificationState& state, size_t index, const PidEntry& entry,
                        const std::map<TextureId, std::string>& names, uint64_t bytesPast,
                        const char* pages) {
    const auto named = names.find(entry.id);
    const std::string name = named == names.end() ? std::string() : named->second;
    // The cast makes the argument fit %llu on platforms where uint64_t is a different type.
    const auto past = static_cast<unsigned long long>(bytesPast);
    const char* bytes = past == 1 ? "byte" : "bytes";
    if (name.empty())
        state.Report(ProblemCode::VerifyPidEntryPastEnd,
                     "    NOTE: Entry %zu (id 0x%08X) runs %llu %s past the end of %s.\n", index,
                     entry.id, past, bytes, pages);
    else
        state.Report({ProblemCode::VerifyPidEntryPastEnd, ObjectKind::Texture, name},
                     "    NOTE: Entry %zu \"%s\" (id 0x%08X) runs %llu %s past the end of %s.\n",
                     index, name.c_str(), entry.id, past, bytes, pages);
}

} // namespace

void CheckPid(VerificationState& state, const PidDirectory& pid) {
    state.Log("  Verifying PID...\n");
    state.Log("    Used %.1fMB of %.1fMB available primary texture space\n",
              pid.primaryUsed * kBytesToMegabytes, pid.primarySize * kBytesToMegabytes);
    const int palettes = static_cast<int>(pid.palettes.size());
    // Exactly 98 palettes still fit and are merely logged; the warning starts at 99.
    if (palettes > kPidPaletteRoom)
        state.Report(ProblemCode::VerifyPalettesPastRoom,
                     "WARNING: Used %d of %d available palettes: the palettes past %d repeat the "
                     "tags of earlier ones, and the game cannot tell their textures' colours "
                     "apart.\n",
                     palettes, kPidPaletteRoom, kPidPaletteRoom);
    else
        state.Log("    Used %d of %d available palettes\n", palettes, kPidPaletteRoom);
    for (size_t i = 0; i < pid.entries.size(); ++i) {
        uint32_t occlusion = pid.entries[i].occlusion;
        // The whole value is compared, not a single bit, so 0x02000001 is reported too.
        if (occlusion != 0 && occlusion != kOccluding)
            state.Report(ProblemCode::VerifyPidOcclusion,
                         "WARNING: Unexpected PID occlusion value in entry %d.\n",
                         static_cast<int>(i));
    }
    CheckMaterialTextures(state);
}

// The end of the pages is the SWP file's size unless the SPZ file can be opened and records a
// length, which then takes its place. With an SWP of 1000 bytes and a recorded length of 800, the
// mismatch is reported and an entry ending at 900 counts as past the end.
void CheckTexturePages(VerificationState& state, const LevelFiles& files, const PidDirectory* pid) {
    state.Log("  Verifying SWP and SPZ...\n");
    bool spzInUse = !files.spzPath.empty() && CanOpen(files.spzPath, "rb");
    std::optional<uint64_t> swpSize;
    if (CanOpen(files.swpPath, "rb"))
        swpSize = FileSize(files.swpPath);
    // Without a size for the SWP file nothing more is checked, not even the length the SPZ file
    // records.
    if (!swpSize)
        return;

    uint64_t limit = *swpSize;
    bool limitFromSpz = false;
    if (spzInUse) {
        std::optional<uint32_t> recorded = ReadSpzSwpLength(files.spzPath);
        if (!recorded) {
            state.Report({ProblemCode::VerifySpzNoSwpSize, ObjectKind::File, files.spzPath},
                         "WARNING: SPZ file is shorter than 4 bytes and records no SWP size.\n"
                         "         (PID entries are checked against the size of the SWP file)\n");
        } else {
            if (*recorded != *swpSize)
                state.Report({ProblemCode::VerifySwpSizeMismatch, ObjectKind::File, files.spzPath},
                             "WARNING: SWP file will be overwritten.\n"
                             "         (Size at beginning of SPZ does not match size of SWP "
                             "file)\n");
            // The recorded length is the limit even when it equals the file size, so the messages
            // below then name the SPZ file.
            limit = *recorded;
            limitFromSpz = true;
        }
    }
    // A limit of 0 skips the entries. The size comparison above needs no directory, so a null
    // `pid` is turned away only here.
    if (limit == 0 || pid == nullptr)
        return;
    // The indices are collected first because the line with their count has to come before the
    // lines of the entries.
    std::vector<size_t> pastEnd;
    for (size_t i = 0; i < pid->entries.size(); ++i) {
        if (EntryEndsPast(pid->entries[i], limit))
            pastEnd.push_back(i);
    }
    if (pastEnd.empty())
        return;
    const char* pages = limitFromSpz ? "SPZ" : "SWP";
    // The count's line is read by other tools as it is; the entries follow on lines of their own.
    state.Report(ProblemCode::VerifyPidPastEnd, "ERROR: %d PID entries extended past end of %s\n",
                 static_cast<int>(pastEnd.size()), pages);
    // Built only once an entry is known to be past the end, since it walks the materials of the
    // whole scene.
    const std::map<TextureId, std::string> names = TextureNamesOf(state.scene);
    for (size_t i : pastEnd)
        ReportEntryPastEnd(state, i, pid->entries[i], names, EntryBytesPast(pid->entries[i], limit),
                           pages);
}

} // namespace ardunel
