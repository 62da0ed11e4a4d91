#pragma once

namespace ardunel {

// A question an action may ask, answered before the action runs (the command line's flags) or
// left to the user when it comes.
enum class Answer { Ask, Yes, No };

// What the one who started an action decided about its save. It travels in the action's request,
// so that nothing of one run's choices lives in the program-wide context.
struct SavePolicy {
    // Run every step up to the save, show what would change, write nothing.
    bool dryRun = false;
    // Refuse to save once any WARNING or ERROR was logged.
    bool strict = false;
    // The question whether to save.
    Answer save = Answer::Ask;
    // The question whether to save a level whose geometry file could be read only in part.
    Answer acceptLosses = Answer::Ask;
};

} // namespace ardunel
