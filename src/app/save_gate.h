#pragma once

namespace ardunel {

struct AppContext;
struct ChangeSummary;

// Whether an action that has its new level ready goes on to ask and save.
enum class SaveGate {
    Go,            // ask the user, then save
    DryRun,        // a dry run ends here; nothing is written
    StrictRefused, // a strict save after a WARNING or ERROR line; nothing is written
};

// Logs what the save would change, then stops a dry run, and a strict save once a WARNING or
// ERROR line was logged, each with its line. Nothing is asked here.
SaveGate BeforeSave(AppContext& ctx, const ChangeSummary& summary);

// Asks "Confirm Save Level" with `text`, the summary's lines beside the question, while the
// message window is held open. The answer offered first is No once this action logged an ERROR.
// True on Yes.
bool AskToSave(AppContext& ctx, const char* text, const ChangeSummary& summary);

} // namespace ardunel
