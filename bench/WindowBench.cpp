// The window with the dense file, offscreen: the time from the end of the load to the first
// painted frame, to expanding the root (10,000,000 children) and to scrolling to its last row
// with the End key, and the memory the expansion adds per child. Prints Google Benchmark's
// table, then a summary in Markdown for bench/README.md.
#include "bench/BenchFiles.h"
#include "bench/Measure.h"
#include "tests/support/DialogDriver.h"
#include "viewer/ChunkViewDlg.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

using namespace fixture;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t g_children = 10000000;

std::string DensePath()
{
    const char* dir = std::getenv("KIVREL_BENCH_DATA");
    return std::string(dir && *dir ? dir : "build/bench-data") + "/dense.3ds";
}

// The dialog, noting when its initialisation (the open-file dialog, the load, the first layout)
// is over.
class CTimedDlg : public CChunkViewDlg {
public:
    Clock::time_point loaded;

protected:
    BOOL OnInitDialog() override
    {
        const BOOL result = CChunkViewDlg::OnInitDialog();
        loaded = Clock::now();
        return result;
    }
};

// Notes when each paint of a tree view's rows has been carried out.
class CPaintClock : public QObject {
public:
    Clock::time_point last;
    int paints = 0;

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !qobject_cast<QTreeView*>(target->parent()))
            return false;
        static_cast<QWidget*>(target)->removeEventFilter(this);
        qApp->removeEventFilter(this);
        const bool handled = QCoreApplication::sendEvent(target, event);  // the paint itself
        qApp->installEventFilter(this);
        last = Clock::now();
        ++paints;
        return handled;
    }
};

// Runs the event loop until the tree view has painted once more.
Clock::time_point NextPaint(CPaintClock& clock)
{
    const int seen = clock.paints;
    while (clock.paints == seen)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return clock.last;
}

struct WindowFigures {
    double firstFrame = 1e9, expand = 1e9, scroll = 1e9;  // seconds
    double bytesPerChild = 0;
    QString size, offset;  // the panes after the End key: the last chunk's record
};

WindowFigures g_best;

void BM_WindowDense(benchmark::State& state)
{
    for (auto _ : state) {
        CPaintClock clock;
        qApp->installEventFilter(&clock);
        CTimedDlg dialog;
        WindowFigures f;
        const DialogRun run = RunDialog(dialog, OpenFileAnswer::Type(QString::fromStdString(DensePath())), [&](QWidget* window) {
            QTreeView* view = TreeViewOf(window);
            if (clock.paints == 0)
                NextPaint(clock);
            f.firstFrame = std::chrono::duration<double>(clock.last - dialog.loaded).count();

            bench::ResetPeakMemory();
            const int64_t before = bench::StatusField("VmHWM");
            const QModelIndex root = view->model()->index(0, 0);
            auto start = Clock::now();
            view->expand(root);
            f.expand = std::chrono::duration<double>(NextPaint(clock) - start).count();

            view->setCurrentIndex(root);
            start = Clock::now();
            PressKey(window, Qt::Key_End);
            f.scroll = std::chrono::duration<double>(NextPaint(clock) - start).count();
            f.bytesPerChild = static_cast<double>(bench::StatusField("VmHWM") - before) / g_children;
            const QStringList panes = PaneTexts(window);
            f.size = panes.value(1);
            f.offset = panes.value(2);
        }, 600000);
        qApp->removeEventFilter(&clock);
        if (!run.shown) {
            state.SkipWithError("the window never came up");
            return;
        }
        state.SetIterationTime(f.firstFrame + f.expand + f.scroll);
        g_best.firstFrame = std::min(g_best.firstFrame, f.firstFrame);
        g_best.expand = std::min(g_best.expand, f.expand);
        g_best.scroll = std::min(g_best.scroll, f.scroll);
        g_best.bytesPerChild = std::max(g_best.bytesPerChild, f.bytesPerChild);
        g_best.size = f.size;
        g_best.offset = f.offset;
    }
    state.counters["first_frame_ms"] = 1e3 * g_best.firstFrame;
    state.counters["expand_ms"] = 1e3 * g_best.expand;
    state.counters["scroll_ms"] = 1e3 * g_best.scroll;
    state.counters["bytes/child"] = g_best.bytesPerChild;
}

BENCHMARK(BM_WindowDense)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuietOffscreenNotes();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    struct stat st;
    if (stat(DensePath().c_str(), &st) != 0) {
        std::fprintf(stderr, "writing %s\n", DensePath().c_str());
        bench::WriteDense(DensePath(), g_children);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n| window, dense file (offscreen) | best of 3 |\n|---|---:|\n");
    std::printf("| first painted frame after the load | %.1f ms |\n", 1e3 * g_best.firstFrame);
    std::printf("| expanding the root (10,000,000 children), until painted | %.0f ms |\n", 1e3 * g_best.expand);
    std::printf("| End key to the last row, until painted | %.0f ms |\n", 1e3 * g_best.scroll);
    std::printf("| expanding and scrolling, both | %.0f ms |\n", 1e3 * (g_best.expand + g_best.scroll));
    std::printf("| peak memory added per child (the worst run) | %.1f bytes |\n", g_best.bytesPerChild);
    std::printf("\nthe panes after End: \"%s\", \"%s\"\n", qPrintable(g_best.size), qPrintable(g_best.offset));
    benchmark::Shutdown();
    return 0;
}
