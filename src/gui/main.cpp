#include "actions/action_loop.h"
#include "actions/context.h"
#include "base/version.h"
#include "gui/qt_user_interface.h"

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage =
    "Usage: ardunel [--help] [--version]\n"
    "\n"
    "Ardunel: import models into Kestrune levels, add their textures, verify levels and extract\n"
    "models. Without options it opens the desktop program, whose message log is written to\n"
    "Ardunel_log.txt in the current directory (the log of the run before is kept as\n"
    "Ardunel_log.1.txt) and whose settings are kept in Ardunel.ini there.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the program's version and exit\n"
    "\n"
    "Qt's own options (-platform, -style, ...) are taken too. The command line program\n"
    "ardunel-cli runs each action on its own: ardunel-cli --help.\n";

// Answers --help and --version without starting the desktop; false when neither was asked.
bool AnswerInformationOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", ardunel::kVersionLine);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    using namespace ardunel;
    if (AnswerInformationOption(argc, argv))
        return 0;

    QApplication application(argc, argv);
    // Qt takes the user's locale for the C library too; the settings file, the value files and
    // every logged number use the decimal point whatever the language of the desktop.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Ardunel"));
    QApplication::setDesktopFileName(QStringLiteral("ardunel"));
    // The action loop decides when the program ends, not the last window that closes.
    QApplication::setQuitOnLastWindowClosed(false);

    QtUserInterface ui;
    AppContext ctx(ui);
    ui.SetSettings(&ctx.settings);
    ctx.diagnostics.SetSink(stdout);

    StartupOptions options;
    options.supportListDirectories = {QApplication::applicationDirPath().toStdString(),
                                      ARDUNEL_DATA_DIR};
    return RunArdunel(ctx, StandardActions(), options);
}
