#pragma once

#include "actions/action_outcome.h"
#include "actions/save_policy.h"
#include "level/change_summary.h"
#include "level/level_change.h"
#include "level/level_files.h"
#include "level/level_save.h"

#include <functional>

namespace ardunel {

struct AppContext;
struct LoadLosses;

// The titles of the save question and of the question asked before saving a level whose
// geometry file could be read only in part.
inline constexpr const char* kSaveQuestionTitle = "Confirm Save Level";
inline constexpr const char* kAcceptLossesTitle = "Save Damaged Level";

// What an action hands to the steps every saving action ends with, once its own work is done:
// the files to write and the action's own words for its question and its report.
struct SaveStep {
    LevelChange change;
    // What the save would change, logged before the question unless `showSummary` is off (a
    // restore logs its plan itself).
    ChangeSummary summary;
    bool showSummary = true;
    // Asks whether to save, or answers from the policy; true on Yes.
    std::function<bool()> confirm;
    // The line logged when the answer is No.
    const char* declinedLine = "Save level canceled.\n";
    // Whether the save step logs where the level as it was is kept, or `reportSaved` does.
    bool logBackupKept = true;
    // Logs what was saved once the save succeeded. May be empty.
    std::function<void(const LevelSaveResult&)> reportSaved;
    // Lets go of what the action holds before the saved level is read again. May be empty.
    std::function<void()> release;
    // A restore puts the level back as a backup held it; the level it restores is not verified.
    bool verifyAfterSave = true;
    // The files of an interrupted save that stand in the way are removed before the save.
    bool discardInterruptedSave = false;
};

// The steps after an action's own work, the same for every action that saves: checks that the
// change can be written, logs the summary, stops a dry run or a strict save after a WARNING or
// ERROR line, asks, saves every file or none, reports what was saved and the files that changed
// owner, and verifies the saved level. A cancel before or during the question stops it as
// Cancelled; once the save has begun it runs to its end.
ActionOutcome SaveAfterAsking(AppContext& ctx, const LevelFiles& level, const SavePolicy& policy,
                              SaveStep& step);

// Asks "Confirm Save Level" with `text`, the summary's lines beside the question, while the
// message window is held open, unless the policy answered it already. The answer offered first is
// No once this action logged an ERROR. True on Yes.
bool AskToSave(AppContext& ctx, const SavePolicy& policy, const char* text,
               const ChangeSummary& summary);

// Asks, before anything else is done, whether to go on with a level whose geometry file the
// loader read only in part, naming what a save would drop; No is offered first. True when
// nothing would be dropped, for a dry run (which saves nothing), and on Yes, the policy's or the
// user's. On No the action ends with a line saying so.
bool AcceptLevelLosses(AppContext& ctx, const SavePolicy& policy, const std::string& grfPath,
                       const LoadLosses& losses);

// Logs NOTE lines for the files of the level that now belong to another user or group than
// before the save (this process could not give them back).
void ReportOwnershipChanges(AppContext& ctx, const LevelSaveResult& saved);

// Verifies the level just saved. ERROR lines it finds count as problems of the action, so that
// the run ends as a save after errors and its summary says so: the saved level makes the game
// misbehave.
void VerifySavedLevel(AppContext& ctx, const LevelFiles& level);

} // namespace ardunel
