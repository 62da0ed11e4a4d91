#pragma once

#include "ui/user_interface.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ardunel {

// A user interface that answers from a queue of prepared answers and records everything it is
// asked and shown. Tests drive the program with it; the command line's subcommands answer the
// program's questions with it from their flags. A question whose answer is not next in the queue
// is recorded as unscripted and refused (Cancel, No, Exit, an empty path or name).
class ScriptedUserInterface : public UserInterface {
public:
    enum class Kind {
        MessageBox,
        ChooseAction,
        ChooseFile,
        ChooseSaveFile,
        ImportOptions,
        ModelName
    };

    struct Question {
        Kind kind = Kind::MessageBox;
        std::string title;
        std::string text;
        BoxButtons buttons = BoxButtons::Ok;
        BoxOwner owner = BoxOwner::None;
        bool questionPending = false; // the flag's state when the question was asked
        // A message box's detail; for the model choice, the names offered, one a line.
        std::string detail;
    };

    // What the user does with the import options form before pressing OK or Cancel.
    struct ImportOptionsAnswer {
        std::function<void(ImportOptionsForm&)> edit;
        bool pressOk = true;
    };

    // Each answer is built in its place in the queue: moving a whole variant there makes gcc
    // warn about the alternatives it does not hold.
    void AnswerBox(BoxAnswer answer) {
        answers_.emplace_back(std::in_place_type<BoxAnswer>, answer);
    }
    void AnswerAction(int id) {
        answers_.emplace_back(std::in_place_type<ActionAnswer>, ActionAnswer{id});
    }
    void AnswerFile(std::string path) {
        answers_.emplace_back(std::in_place_type<FileAnswer>, FileAnswer{std::move(path)});
    }
    void AnswerImportOptions(ImportOptionsAnswer answer) {
        answers_.emplace_back(std::in_place_type<ImportOptionsAnswer>, std::move(answer));
    }
    // The model chosen from the base instances; nothing cancels the choice.
    void AnswerModelName(std::optional<std::string> name) {
        answers_.emplace_back(std::in_place_type<NameAnswer>, NameAnswer{std::move(name)});
    }

    // Answers every message box of this title, whenever it comes, before the queue is looked at.
    void AnswerBoxesTitled(std::string title, BoxAnswer answer) {
        titledAnswers_[std::move(title)] = answer;
    }

    // Once a question went unanswered, refuse every later one too, even those with an answer:
    // the command line must not go on to save after a question nobody answered.
    void RefuseAfterUnscripted() { refuseAfterUnscripted_ = true; }
    bool RefusingQuestions() const override {
        return refuseAfterUnscripted_ && !unscripted_.empty();
    }

    // Message boxes with only an OK button are notices: when this is set and no answer is queued
    // for one, it is acknowledged and passed to `handler` (the command line prints it) instead of
    // counting as unscripted.
    void AcknowledgeNotices(std::function<void(const Question&)> handler) {
        onNotice_ = std::move(handler);
    }

    // Called for each unscripted question, for example to fail a test at once.
    void OnUnscripted(std::function<void(const Question&)> handler) {
        onUnscripted_ = std::move(handler);
    }

    const std::vector<Question>& Questions() const { return questions_; }
    const std::vector<Question>& Unscripted() const { return unscripted_; }
    size_t PendingAnswers() const { return answers_.size(); }

    // Everything appended to message windows, with the CR LF line breaks as appended, and the
    // same text as logical lines without them.
    const std::string& WindowText() const { return windowText_; }
    std::string WindowTextPlain() const;
    int WindowsOpened() const { return windowsOpened_; }
    bool CloseEnabled() const { return closeEnabled_; }
    bool WindowOpen() const { return windowOpen_; }
    int PumpCount() const { return pumps_; }

    // Makes the next PumpMessages report a request to quit.
    void RequestQuit() { quitRequested_ = true; }

    BoxAnswer ShowMessageBox(BoxOwner owner, std::string_view title, std::string_view text,
                             BoxButtons buttons) override;
    BoxAnswer ShowMessageBoxWithDetail(BoxOwner owner, std::string_view title,
                                       std::string_view text, BoxButtons buttons,
                                       std::string_view detail) override;
    int ChooseAction() override;
    std::string ChooseFile(const FileChoice& choice) override;
    // Answered like ChooseFile, by AnswerFile; the question's text is the directory, the file
    // and each filter's description, separated by '|'.
    std::string ChooseSaveFile(const SaveFileChoice& choice) override;
    bool EditImportOptions(ImportOptionsForm& form, const ImportOptionsAcceptor& accept) override;
    // The question's text is the previous name; an unscripted choice is cancelled.
    std::optional<std::string> ChooseBaseInstance(const std::vector<std::string>& names,
                                                  std::string_view previous) override;
    void OpenMessageWindow() override;
    void AppendToMessageWindow(std::string_view text) override;
    void EnableMessageWindowClose() override { closeEnabled_ = true; }
    void WaitForMessageWindowClose() override;
    void CloseMessageWindow() override { windowOpen_ = false; }
    void OfferTexturePages(const std::string& pidPath, const std::string& swpPath) override {
        offeredPages_.push_back({pidPath, swpPath});
    }

    struct OfferedPages {
        std::string pidPath;
        std::string swpPath;
    };
    // Every offer of a level's texture pages, in order.
    const std::vector<OfferedPages>& Offered() const { return offeredPages_; }
    bool PumpMessages() override;

private:
    struct ActionAnswer {
        int id;
    };
    struct FileAnswer {
        std::string path;
    };
    struct NameAnswer {
        std::optional<std::string> name;
    };
    using Answer =
        std::variant<BoxAnswer, ActionAnswer, FileAnswer, ImportOptionsAnswer, NameAnswer>;

    // Records the question and takes the next answer when it is of type T.
    template <typename T> const T* Take(Question question);

    std::deque<Answer> answers_;
    std::map<std::string, BoxAnswer> titledAnswers_;
    bool refuseAfterUnscripted_ = false;
    Answer current_;
    std::vector<Question> questions_;
    std::vector<Question> unscripted_;
    std::function<void(const Question&)> onUnscripted_;
    std::function<void(const Question&)> onNotice_;
    std::string windowText_;
    int windowsOpened_ = 0;
    int pumps_ = 0;
    bool windowOpen_ = false;
    std::vector<OfferedPages> offeredPages_;
    bool closeEnabled_ = false;
    bool quitRequested_ = false;
};

} // namespace ardunel
