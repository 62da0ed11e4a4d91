/*
 * Holds what the checks share during a verification and passes their messages on to the callbacks.
 * Log and Report format a message, then either hand it on at once or, while messages are held,
 * queue it for ReleaseHeldMessages to replay in order. SetPid prepares the texture lookups, and
 * NoteMeshTextures builds on them, so it has to run after SetPid.
 */
#include "verify/verification_state.h"

#include "base/message_log.h"
#include "model/scene.h"

#include <cstdarg>
#include <optional>

namespace ardunel {

VerificationState::VerificationState(const Scene& verifiedScene, ReportFunction report)
    : scene(verifiedScene), report_(std::move(report)), meshNames_(scene.meshes),
      instanceNames_(scene.instances) {}

void VerificationState::UseSupportLists(const SupportLists& lists) {
    knownValues = lists.knownValues;
    ignoreTextures = lists.ignoreTextures;
    knownValuePatterns.clear();
    for (const std::string& name : knownValues) {
        if (name.find('%') != std::string::npos)
            knownValuePatterns.push_back(name);
    }
}

void VerificationState::SetPid(const PidDirectory* pid) {
    pid_ = pid;
    pidIds_.clear();
    // The marks were made against the previous directory and say nothing about the new one.
    texturesFound_.clear();
    if (pid == nullptr)
        return;
    pidIds_.reserve(pid->entries.size());
    for (const PidEntry& entry : pid->entries)
        pidIds_.insert(entry.id);
}

bool VerificationState::PidHasTexture(TextureId id) const {
    return pid_ != nullptr && pidIds_.contains(id);
}

// Marks the mesh only if all its named textures are in the directory; one without named textures
// is marked too. The first texture not found ends the search and leaves the mesh unmarked, for
// CheckPid to report in detail.
void VerificationState::NoteMeshTextures(size_t position, const Mesh& mesh) {
    if (pid_ == nullptr || position >= scene.meshes.size())
        return;
    // Found once per mesh, not per material: finding it walks the mesh's values.
    std::optional<float> diffuse;
    for (const Material& material : mesh.materials) {
        if (material.texture.empty())
            continue;
        if (!diffuse)
            diffuse = GetDiffuse(mesh.values.get());
        if (!PidHasTexture(MakeTextureId(*diffuse, material.texture, material.bumpmap)))
            return;
    }
    // Sized at the first mark after SetPid; later calls with the same size keep the marks already
    // made.
    texturesFound_.resize(scene.meshes.size());
    texturesFound_[position] = 1;
}

void VerificationState::Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatCut(format, args);
    va_end(args);
    if (holding_)
        held_.push_back({false, {}, ObjectKind::None, {}, {}, std::move(text)});
    else
        HandOnLine(text);
}

void VerificationState::Report(const ProblemInfo& info, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatCut(format, args);
    va_end(args);
    // The name and file are copied into strings, so a held message does not depend on the caller's
    // text.
    if (holding_)
        held_.push_back({true, info.code, info.kind, std::string(info.name), std::string(info.file),
                         std::move(text)});
    else
        HandOnProblem(info, text);
}

void VerificationState::ReleaseHeldMessages() {
    // The queue is moved out first, so a message that a callback adds while this loop runs cannot
    // disturb it.
    std::vector<HeldMessage> held = std::move(held_);
    held_.clear();
    for (const HeldMessage& message : held) {
        if (message.problem)
            HandOnProblem({message.code, message.kind, message.name, message.file}, message.text);
        else
            HandOnLine(message.text);
    }
}

void VerificationState::HandOnLine(const std::string& text) {
    if (report_)
        report_(text);
}

// An error is counted when it is handed on, so held errors are not in the count until their
// release. The problem callback takes precedence, and the plain one gets the text only when it is
// not set.
void VerificationState::HandOnProblem(const ProblemInfo& info, const std::string& text) {
    if (SeverityOf(info.code) == Severity::Error)
        ++errorLines_;
    if (problem_)
        problem_(info, text);
    else if (report_)
        report_(text);
}

} // namespace ardunel
