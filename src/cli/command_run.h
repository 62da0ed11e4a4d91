#pragma once

#include "app/context.h"
#include "cli/command_options.h"
#include "platform/scripted_user_interface.h"

#include <functional>
#include <string>

namespace ardunel {

// The program-wide state of one subcommand run: the questions are answered from flags by a
// scripted user interface, the message log goes to standard output exactly as to a log file,
// notices and the readers' progress lines go to standard error, and the user's settings file is
// left alone (everything a subcommand needs comes from its arguments).
class CommandRun {
public:
    explicit CommandRun(const CommonOptions& common);
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    ScriptedUserInterface& Ui() { return ui_; }
    AppContext& Context() { return ctx_; }

    // Loads the support lists from the usual places.
    void LoadSupportLists();

    // The exit code for questions nobody answered: the first is quoted on standard error with the
    // flag that answers it (`flagFor` names it from the question's title and text); the ones
    // after it were refused because of it. 0 when every question was answered.
    int ReportUnanswered(
        const std::function<std::string(const ScriptedUserInterface::Question&)>& flagFor) const;

private:
    ScriptedUserInterface ui_;
    AppContext ctx_{ui_};
};

// The directory of the running executable, with its separator.
std::string ExecutableDirectory();

} // namespace ardunel
