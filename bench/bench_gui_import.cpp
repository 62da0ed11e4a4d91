// A directory import of 2,000 small models up to the save question, in the desktop program's
// message window (the real QtUserInterface on Qt's offscreen platform) and the way the command
// line runs it (the log to a file, no window), for the ratio of the two. Then 100,000 lines
// logged into the window alone, and how long the window takes to answer an event while it holds
// them.
#include "actions/context.h"
#include "actions/import_action.h"
#include "bench_support.h"
#include "gui/message_window.h"
#include "gui/qt_user_interface.h"
#include "support/text_model.h"
#include "support/texture_level.h"
#include "ui/scripted_user_interface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace ardunel;
using bench::BenchDir;

constexpr int kModels = 2000;
constexpr const char* kSaveQuestion = "Confirm Save Level";

// A level of one textured mesh and a directory of small models, each one triangle of its own.
struct ImportCase {
    std::unique_ptr<test::TextureLevel> level;
    BenchDir models;

    ImportCase() {
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(test::TexturedMesh("Floor", {}));
        test::TextureLevel::Options options;
        options.directory.primarySize = 0x400000;
        options.withSpz = false;
        level = std::make_unique<test::TextureLevel>(std::move(meshes), options);
        for (int i = 0; i < kModels; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "m%04d", i);
            const std::string text = test::TriangleTpm(name, std::to_string(i) + ",0,0");
            std::FILE* file = std::fopen((models.path + name + ".tpm").c_str(), "wb");
            if (file == nullptr)
                std::abort();
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    }

    ImportRequest Request() const {
        return ImportRequest{models.path + "m0000.tpm", true, ReplaceMode::Ask, ImportOptions{}};
    }
};

ImportCase& SharedCase() {
    static ImportCase importCase;
    return importCase;
}

// The desktop program's interface with the save question declined as soon as it comes (on the
// action's thread, without a window): the run is timed up to that question.
class DecliningQtInterface : public QtUserInterface {
public:
    BoxAnswer ShowMessageBox(BoxOwner owner, std::string_view title, std::string_view text,
                             BoxButtons buttons) override {
        if (title == kSaveQuestion) {
            asked = true;
            return BoxAnswer::No;
        }
        return QtUserInterface::ShowMessageBox(owner, title, text, buttons);
    }
    bool asked = false;
};

void BM_ImportDirectoryInWindow(benchmark::State& state) {
    ImportCase& importCase = SharedCase();
    BenchDir logDir;
    for (auto _ : state) {
        DecliningQtInterface ui;
        AppContext ctx(ui);
        ctx.log.OpenFile(logDir.path + "Ardunel_log.txt");
        ui.OpenMessageWindow();
        ctx.log.SetWindowOpen(true);
        // As the desktop program runs it: on a thread of its own, the window on this one.
        ui.RunAction([&] { RunImport(ctx, importCase.level->Files(), importCase.Request()); });
        ui.EnableMessageWindowClose();
        ctx.log.SetWindowOpen(false);
        ui.CloseMessageWindow();
        if (!ui.asked)
            state.SkipWithError("the save question was not asked");
    }
}
BENCHMARK(BM_ImportDirectoryInWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportDirectoryCommandLine(benchmark::State& state) {
    ImportCase& importCase = SharedCase();
    BenchDir logDir;
    for (auto _ : state) {
        ScriptedUserInterface ui;
        ui.AnswerBoxesTitled(kSaveQuestion, BoxAnswer::No);
        AppContext ctx(ui);
        ctx.log.OpenFile(logDir.path + "Ardunel_log.txt");
        RunImport(ctx, importCase.level->Files(), importCase.Request());
        if (ui.Questions().empty())
            state.SkipWithError("the save question was not asked");
    }
}
BENCHMARK(BM_ImportDirectoryCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100,000 lines logged into the window, then the time until a timer posted at that moment
// fires: how long a click would wait for the window's answer.
void BM_HundredThousandLines(benchmark::State& state) {
    constexpr int kLines = 100'000;
    double answerMs = 0;
    for (auto _ : state) {
        QtUserInterface ui;
        AppContext ctx(ui);
        ui.OpenMessageWindow();
        ctx.log.SetWindowOpen(true);
        for (int line = 0; line < kLines; ++line)
            ctx.LogMessage("  NOTE: line %d of a long log, with a few words to fill it\n", line);
        QElapsedTimer answer;
        bool answered = false;
        answer.start();
        QTimer::singleShot(0, [&answered] { answered = true; });
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        answerMs = static_cast<double>(answer.nsecsElapsed()) / 1e6;
        if (ui.CurrentMessageWindow()->TextArea().blockCount() < kLines)
            state.SkipWithError("lines are missing from the window");
        ctx.log.SetWindowOpen(false);
        ui.CloseMessageWindow();
    }
    state.counters["answer_ms"] = answerMs;
}
BENCHMARK(BM_HundredThousandLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless the caller chose a platform: the benchmark needs no display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
