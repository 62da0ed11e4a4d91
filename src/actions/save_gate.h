#pragma once

#include "actions/save_policy.h"
#include "level/level_files.h"
#include "level/level_save.h"

namespace ardunel {

struct AppContext;
struct ChangeSummary;
struct LoadLosses;

// The titles of the save question and of the question asked before saving a level whose
// geometry file could be read only in part.
inline constexpr const char* kSaveQuestionTitle = "Confirm Save Level";
inline constexpr const char* kAcceptLossesTitle = "Save Damaged Level";

// Whether an action that has its new level ready goes on to ask and save.
enum class SaveGate {
    Go,            // ask the user, then save
    DryRun,        // a dry run ends here; nothing is written
    StrictRefused, // a strict save after a WARNING or ERROR line; nothing is written
};

// Logs what the save would change, then stops a dry run, and a strict save once a WARNING or
// ERROR line was logged, each with its line. Nothing is asked here.
SaveGate BeforeSave(AppContext& ctx, const SavePolicy& policy, const ChangeSummary& summary);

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
