#pragma once

#include "platform/action_progress.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardunel {

// Which window a message box belongs to. Boxes without an owner do not block the message window,
// which is why actions raise questionPending around them.
enum class BoxOwner { None, MessageWindow, Dialog };

enum class BoxButtons { Ok, OkCancel, YesNo, YesNoDefaultNo };

enum class BoxAnswer { Ok, Cancel, Yes, No };

// The ids of the action chooser's buttons double as the action identifiers.
enum ActionId : int {
    kActionExit = 2,
    kActionImportDirectory = 1008,
    kActionUpdateSwp = 1009,
    kActionImportModel = 1010,
    kActionVerifyLevel = 1019,
    kActionExtractModel = 1021,
    kActionRestoreBackup = 1030,
};

struct FileFilter {
    std::string description; // "Kestrune Scene files (.scn)"
    std::string pattern;     // "*.scn"
};

struct FileChoice {
    std::string initialDirectory;
    std::string initialFile;
    std::string title;
    FileFilter filter;
};

// A file to write. The dialog offers the filters in order, the first chosen at the start.
struct SaveFileChoice {
    std::string initialDirectory;
    std::string initialFile;
    std::string title;
    std::vector<FileFilter> filters;
};

// The model about to be imported as bare triangles in the level's axes (+Z up), for a picture of
// it beside the import options. No triangles means the model could not be read for a preview;
// the import itself then says what is wrong with it.
struct ModelPreview {
    std::string caption;          // the model file's name, its meshes and triangles
    std::vector<float> triangles; // 9 floats per triangle: x, y, z of each corner
};

// The texts and check states of the "Import Options" dialog. Numbers travel as the text the user
// sees, so that validation stays in the core.
struct ImportOptionsForm {
    bool replaceInstances = false; // check box 1025
    bool replaceMeshes = false;    // check box 1024
    bool useStoredScale = false;   // check box 1022
    bool saveScale = false;        // check box 1023
    bool resizeTextures = false;   // resize true-colour textures to powers of two
    std::string xOffset;           // edit box 1005
    std::string yOffset;           // edit box 1006
    std::string zOffset;           // edit box 1007
    std::string scale;             // edit box 1008
    // Shown beside the options when the caller knows the model; not part of what OK confirms.
    std::optional<ModelPreview> preview;
};

// Decides whether OK may close the import options dialog; it shows its own message box when not.
using ImportOptionsAcceptor = std::function<bool(const ImportOptionsForm&)>;

// Every way the core reaches the person at the screen. The desktop program implements it with
// widgets, the command line with a text console or with answers given as flags, and the tests with
// a scripted double.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    // The program-wide flags the windows act on: set `closeRequested` when the user closes the
    // message window, and refuse to close it while `questionPending` is set. A cancel the user
    // asks for while an action runs goes to `progress`. Atomic, as the windows may run on
    // another thread than the action.
    void AttachFlags(std::atomic<bool>* closeRequested, const std::atomic<bool>* questionPending,
                     ActionProgress* progress = nullptr) {
        closeRequested_ = closeRequested;
        questionPending_ = questionPending;
        progress_ = progress;
    }

    // Runs the work of one action. The desktop program runs it on a thread of its own and keeps
    // its windows answering meanwhile (with a progress display and a way to cancel); every call
    // the work makes on this interface is then carried out on the windows' thread. Other
    // interfaces run it in place.
    virtual void RunAction(const std::function<void()>& work) { work(); }

    virtual BoxAnswer ShowMessageBox(BoxOwner owner, std::string_view title, std::string_view text,
                                     BoxButtons buttons) = 0;

    // A message box with a longer text to consult while answering, such as what a save would
    // change. The detail is in the log already, so a front end that cannot show it beside the
    // question asks as ShowMessageBox does.
    virtual BoxAnswer ShowMessageBoxWithDetail(BoxOwner owner, std::string_view title,
                                               std::string_view text, BoxButtons buttons,
                                               std::string_view detail) {
        (void)detail;
        return ShowMessageBox(owner, title, text, buttons);
    }

    // The modal action chooser; returns the id of the button that ended it (kActionExit when the
    // chooser was closed from its title bar).
    virtual int ChooseAction() = 0;

    // The modal open-file dialog; the chosen path of an existing file, or empty on cancel.
    virtual std::string ChooseFile(const FileChoice& choice) = 0;

    // The modal save-file dialog; the path to write (with the chosen filter's ending when the
    // user typed none), or empty on cancel. Whether an existing file is replaced is asked by
    // the caller.
    virtual std::string ChooseSaveFile(const SaveFileChoice& choice) = 0;

    // The modal "Import Options" dialog. The form holds the initial state and, on OK, the state
    // confirmed. OK closes the dialog only when `accept` agrees. Returns true on OK.
    virtual bool EditImportOptions(ImportOptionsForm& form,
                                   const ImportOptionsAcceptor& accept) = 0;

    // Asks which model to extract, offering the names of the level's base instances with
    // `previous` (the name chosen last time) first in view. Nothing when the user cancels; an
    // empty name means the previous one again.
    virtual std::optional<std::string> ChooseBaseInstance(const std::vector<std::string>& names,
                                                          std::string_view previous) = 0;

    // The modeless message window of one action cycle.
    virtual void OpenMessageWindow() = 0;
    // Appends text whose line breaks are CR LF; the implementation keeps the user's view.
    virtual void AppendToMessageWindow(std::string_view text) = 0;
    // Enables the Close button and gives it the focus once the action has ended.
    virtual void EnableMessageWindowClose() = 0;
    // Processes events until the user has closed the message window.
    virtual void WaitForMessageWindowClose() = 0;
    virtual void CloseMessageWindow() = 0;
    // The action has finished with the level: the message window may show its texture pages
    // (read when shown, so a damaged directory costs the window a line, not the action).
    virtual void OfferTexturePages(const std::string& pidPath, const std::string& swpPath) = 0;

    // Delivers every waiting event without blocking. Returns true when the user or the system
    // asked the program to quit.
    virtual bool PumpMessages() = 0;

    // Whether an earlier question went unanswered and every later one is refused: an answer
    // given in advance (a flag) must not lead to a save after a question nobody answered.
    virtual bool RefusingQuestions() const { return false; }

protected:
    bool QuestionPending() const { return questionPending_ != nullptr && *questionPending_; }
    void MarkCloseRequested() {
        if (closeRequested_ != nullptr)
            *closeRequested_ = true;
    }
    // The running action's progress, or null.
    ActionProgress* Progress() const { return progress_; }

private:
    std::atomic<bool>* closeRequested_ = nullptr;
    const std::atomic<bool>* questionPending_ = nullptr;
    ActionProgress* progress_ = nullptr;
};

} // namespace ardunel
