// The desktop program's tests: Qt Test suites over the real widgets. Without arguments every
// suite runs; a first argument that names a suite runs that one alone (ctest runs each apart).
// The remaining arguments go to Qt Test.
#include <QApplication>
#include <clocale>
#include <cstring>
#include <vector>

int RunActionChooserTests(int argc, char** argv);
int RunMessageWindowTests(int argc, char** argv);
int RunDialogTests(int argc, char** argv);
int RunProgramTests(int argc, char** argv);
int RunPicturesTests(int argc, char** argv);

namespace {

struct Suite {
    const char* name;
    int (*run)(int argc, char** argv);
};

constexpr Suite kSuites[] = {
    {"ActionChooser", RunActionChooserTests},
    {"MessageWindow", RunMessageWindowTests},
    {"Dialogs", RunDialogTests},
    {"Program", RunProgramTests},
    {"Pictures", RunPicturesTests},
};

} // namespace

int main(int argc, char** argv) {
    // The tests need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // As in the program: numbers are read and written with the decimal point.
    std::setlocale(LC_NUMERIC, "C");

    std::vector<char*> arguments(argv, argv + argc);
    const char* only = nullptr;
    if (arguments.size() > 1 && arguments[1][0] != '-') {
        only = arguments[1];
        arguments.erase(arguments.begin() + 1);
    }
    int failed = 0;
    bool ran = false;
    for (const Suite& suite : kSuites) {
        if (only != nullptr && std::strcmp(only, suite.name) != 0)
            continue;
        ran = true;
        failed += suite.run(static_cast<int>(arguments.size()), arguments.data()) != 0;
    }
    return ran && failed == 0 ? 0 : 1;
}
