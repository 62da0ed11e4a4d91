#include "verify/verification_state.h"

#include "base/message_log.h"
#include "scene/scene.h"

#include <cstdarg>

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
    if (pid == nullptr)
        return;
    pidIds_.reserve(pid->entries.size());
    for (const PidEntry& entry : pid->entries)
        pidIds_.insert(entry.id);
}

bool VerificationState::PidHasTexture(TextureId id) const {
    return pid_ != nullptr && pidIds_.contains(id);
}

void VerificationState::Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatCut(format, args);
    va_end(args);
    if (report_)
        report_(text);
}

void VerificationState::Report(const ProblemInfo& info, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatCut(format, args);
    va_end(args);
    if (SeverityOf(info.code) == Severity::Error)
        ++errorLines_;
    if (problem_)
        problem_(info, text);
    else if (report_)
        report_(text);
}

} // namespace ardunel
