/*
 * Plays the user's part from prepared answers and records what it is asked. Questions reach Take,
 * which pops the front answer when its type fits and otherwise files the question as unscripted;
 * the caller turns the null result into its own refusal. Message boxes first try a titled answer
 * and the notice handler, neither of which uses up the queue. The message window is just text and
 * flags.
 */
#include "ui/scripted_user_interface.h"

namespace ardunel {

// The pointer returned leads into current_, so it holds only until the next answer is taken;
// callers copy what they need at once.
template <typename T> const T* ScriptedUserInterface::Take(Question question) {
    question.questionPending = QuestionPending();
    questions_.push_back(question);
    bool refusing = refuseAfterUnscripted_ && !unscripted_.empty();
    // Only the front answer is considered, and a mismatch stays queued: with a file path then a
    // Yes queued, a message box is refused and the next ChooseFile still gets the path.
    if (!refusing && !answers_.empty() && std::holds_alternative<T>(answers_.front())) {
        current_ = std::move(answers_.front());
        answers_.pop_front();
        return &std::get<T>(current_);
    }
    unscripted_.push_back(question);
    if (onUnscripted_)
        onUnscripted_(question);
    return nullptr;
}

BoxAnswer ScriptedUserInterface::ShowMessageBox(BoxOwner owner, std::string_view title,
                                                std::string_view text, BoxButtons buttons) {
    return ShowMessageBoxWithDetail(owner, title, text, buttons, {});
}

BoxAnswer ScriptedUserInterface::ShowMessageBoxWithDetail(BoxOwner owner, std::string_view title,
                                                          std::string_view text, BoxButtons buttons,
                                                          std::string_view detail) {
    Question box{Kind::MessageBox,  std::string(title), std::string(text), buttons, owner,
                 QuestionPending(), std::string(detail)};
    bool refusing = refuseAfterUnscripted_ && !unscripted_.empty();
    // While refusing, a titled box falls through to Take, which records it as unscripted.
    if (auto titled = titledAnswers_.find(box.title); titled != titledAnswers_.end() && !refusing) {
        questions_.push_back(box);
        return titled->second;
    }
    bool answerQueued = !answers_.empty() && std::holds_alternative<BoxAnswer>(answers_.front());
    // Refusal is not checked here, so notices still reach the handler after a question went
    // unanswered, unless a box answer is next in the queue.
    if (buttons == BoxButtons::Ok && onNotice_ && !answerQueued) {
        questions_.push_back(box);
        onNotice_(box);
        return BoxAnswer::Ok;
    }
    const BoxAnswer* answer = Take<BoxAnswer>(box);
    if (answer != nullptr)
        return *answer;
    if (buttons == BoxButtons::Ok)
        return BoxAnswer::Ok;
    return buttons == BoxButtons::OkCancel ? BoxAnswer::Cancel : BoxAnswer::No;
}

int ScriptedUserInterface::ChooseAction() {
    const ActionAnswer* answer =
        Take<ActionAnswer>({Kind::ChooseAction, "Ardunel - Select Action"});
    return answer != nullptr ? answer->id : kActionExit;
}

std::string ScriptedUserInterface::ChooseFile(const FileChoice& choice) {
    std::string text = choice.initialDirectory + "|" + choice.initialFile + "|" +
                       choice.filter.description + "|" + choice.filter.pattern;
    const FileAnswer* answer = Take<FileAnswer>({Kind::ChooseFile, choice.title, text});
    return answer != nullptr ? answer->path : std::string();
}

std::string ScriptedUserInterface::ChooseSaveFile(const SaveFileChoice& choice) {
    std::string text = choice.initialDirectory + "|" + choice.initialFile;
    for (const FileFilter& filter : choice.filters)
        text += "|" + filter.description;
    const FileAnswer* answer = Take<FileAnswer>({Kind::ChooseSaveFile, choice.title, text});
    return answer != nullptr ? answer->path : std::string();
}

bool ScriptedUserInterface::EditImportOptions(ImportOptionsForm& form,
                                              const ImportOptionsAcceptor& accept) {
    const ImportOptionsAnswer* answer =
        Take<ImportOptionsAnswer>({Kind::ImportOptions, "Import Options"});
    if (answer == nullptr)
        return false;
    // The edits go to a copy, so a Cancel or a rejected OK leaves the caller's form untouched.
    ImportOptionsForm edited = form;
    if (answer->edit)
        answer->edit(edited);
    if (!answer->pressOk)
        return false;
    // A rejected OK leaves the dialog open; the script has nothing more to type, so the user
    // gives up with Cancel.
    if (accept && !accept(edited))
        return false;
    form = edited;
    return true;
}

std::optional<std::string>
ScriptedUserInterface::ChooseBaseInstance(const std::vector<std::string>& names,
                                          std::string_view previous) {
    Question question{Kind::ModelName, "Ardunel", std::string(previous)};
    for (const std::string& name : names)
        question.detail += name + "\n";
    const NameAnswer* answer = Take<NameAnswer>(std::move(question));
    // An empty result can be a scripted cancel or an unscripted question; only Unscripted() tells
    // them apart.
    return answer != nullptr ? answer->name : std::nullopt;
}

void ScriptedUserInterface::OpenMessageWindow() {
    // The text of earlier windows is kept, and closing stays disabled until
    // EnableMessageWindowClose is called again.
    windowOpen_ = true;
    closeEnabled_ = false;
    ++windowsOpened_;
}

void ScriptedUserInterface::AppendToMessageWindow(std::string_view text) {
    windowText_.append(text);
}

void ScriptedUserInterface::WaitForMessageWindowClose() {
    // The scripted user reads nothing and closes the window as soon as the program lets them.
    if (closeEnabled_ && !QuestionPending())
        MarkCloseRequested();
}

bool ScriptedUserInterface::PumpMessages() {
    ++pumps_;
    // Reading the request clears it, so two RequestQuit calls before one pump give a single true.
    bool quit = quitRequested_;
    quitRequested_ = false;
    return quit;
}

std::string ScriptedUserInterface::WindowTextPlain() const {
    std::string plain;
    plain.reserve(windowText_.size());
    for (size_t i = 0; i < windowText_.size(); ++i) {
        // Drops a CR only right before an LF: "a\r\nb" becomes "a\nb", while a lone or final CR
        // stays.
        if (windowText_[i] == '\r' && i + 1 < windowText_.size() && windowText_[i + 1] == '\n')
            continue;
        plain += windowText_[i];
    }
    return plain;
}

} // namespace ardunel
