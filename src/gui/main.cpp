#include "app/action_loop.h"
#include "app/context.h"
#include "gui/qt_user_interface.h"

#include <QApplication>
#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
    using namespace ardunel;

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
