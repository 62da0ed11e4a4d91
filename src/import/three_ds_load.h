#pragma once

#include "import/three_ds_model.h"
#include "platform/child_process.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ardunel {

// Why a ".3ds" file gave no model.
enum class ThreeDsLoadError {
    None,
    NotLoadable,  // missing, unreadable, or refused by lib3ds
    Crashed,      // the child process died (lib3ds fails this way on many damaged files)
    TimedOut,     // the child ran past its time (endless loops and recursion in lib3ds)
    TooLarge,     // the child's message outgrew what the file could produce
    BadMessage,   // the child's message was incomplete or not something it can produce
    CouldNotStart // no child process could be started
};

struct ThreeDsLoadResult {
    std::optional<ThreeDsModel> model;
    ThreeDsLoadError error = ThreeDsLoadError::None;
    // Why, in a few words for the user; empty when nothing more is known than the error.
    std::string reason;
};

// Why a model file cannot be handed to its reader at all, in a few words for the user.
std::string UnopenableReason(const std::string& path, bool hasSize);

// What a load error means, in a few words for the user.
const char* DescribeLoadError(ThreeDsLoadError error);

// Limits for loading a file of `fileSize` bytes: generous for anything lib3ds can make of a
// real file of that size, small enough that a damaged one costs seconds, not the machine.
ChildLimits ThreeDsChildLimits(uint64_t fileSize);

// Loads a ".3ds" file with lib3ds and converts it in a child process, so that lib3ds's faults
// on damaged files (crashes, endless loops, runaway allocation, process-wide state that grows
// with every failed load) end with the child. The parent decodes and checks the child's
// message as it arrives and keeps the model only when the message is complete and the child
// ended cleanly. The path is resolved without regard to case. Without `limits`,
// ThreeDsChildLimits of the file's size apply.
ThreeDsLoadResult LoadThreeDsModel(const std::string& path, const ChildLimits* limits = nullptr);

// The parent's half of that, for every model reader that runs in a child: starts `work`, which
// writes one wire message to the descriptor it gets, and keeps the model only when the message
// is complete and sound and the child ended cleanly.
ThreeDsLoadResult LoadModelInChild(const std::function<int(int outputFd)>& work,
                                   const ChildLimits& limits);

} // namespace ardunel
