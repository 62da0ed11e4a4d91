#pragma once

#include "actions/action_outcome.h"

namespace ardunel {

struct AppContext;

// The exit code of an action that may save the level. A save after ERROR lines ends apart from
// a clean one: the saved level makes the game misbehave.
int ExitCodeFor(ActionOutcome outcome, const AppContext& ctx);

// The summary's last part in the action's own words: what became of the level.
struct OutcomeWords {
    const char* saved = "level saved";
    const char* savedAfterErrors = "level saved after ERROR lines";
    const char* nothing = "nothing saved";
};

const char* OutcomeText(ActionOutcome outcome, int exitCode, const OutcomeWords& words = {});

} // namespace ardunel
