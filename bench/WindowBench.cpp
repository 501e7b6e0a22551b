// The window offscreen. With the dense file: the time from the end of the load to the first
// painted frame, to expanding the root (10,000,000 children) and to scrolling to its last row
// with the End key, and the memory the expansion adds per child; keypad * on the root. With the
// deep file (1,000,000 nested containers): keypad * on the root, how deep it expands and what
// each level costs, against keypad * in a plain QTreeView over a QStandardItemModel holding the
// same rows (the chain down to the deepest level the window shows), the two in turn. With a material name of 10,000,000 bytes: painting its row, and moving the
// selection onto it and off it. Prints Google Benchmark's table, then a summary in Markdown for
// bench/README.md. Then a chunk's tip, the details pane and Ctrl+F on the dense file and on a
// dense root of 1,000,000 chunks.
#include "bench/BenchFiles.h"
#include "bench/Measure.h"
#include "driver/DialogDriver.h"
#include "viewer/ChunkViewDlg.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>

using namespace fixture;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t g_children = 10000000;
constexpr uint32_t g_million = 1000000;
constexpr uint32_t g_levels = 1000000;
constexpr size_t g_nameBytes = 10000000;

std::string DataPath(const char* name)
{
    const char* dir = std::getenv("KIVREL_BENCH_DATA");
    return std::string(dir && *dir ? dir : "build/bench-data") + "/" + name;
}

std::string DensePath()
{
    return DataPath("dense.3ds");
}

std::string MillionPath()
{
    return DataPath("dense-1m.3ds");
}

std::string DeepPath()
{
    return DataPath("deep.3ds");
}

std::string LongNamePath()
{
    return DataPath("long-name.3ds");
}

// A chunk: id and length (header included), little-endian, then the body.
std::string Chunk(uint16_t id, const std::string& body)
{
    const auto length = static_cast<uint32_t>(6 + body.size());
    std::string chunk{static_cast<char>(id & 0xFF), static_cast<char>(id >> 8)};
    for (int i = 0; i < 4; ++i)
        chunk.push_back(static_cast<char>(length >> (8 * i)));
    return chunk + body;
}

// The root, the editor, one material and its name: g_nameBytes letters and the terminator.
void WriteLongName(const std::string& path)
{
    std::string name(g_nameBytes + 1, '\0');
    for (size_t i = 0; i < g_nameBytes; ++i)
        name[i] = static_cast<char>('a' + i % 26);
    const std::string file = Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0xAFFF, Chunk(0xA000, name))));
    FILE* out = std::fopen(path.c_str(), "wb");
    bool written = out && std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (out)
        written = std::fclose(out) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

void WriteMissing(const std::string& path, const std::function<void(const std::string&)>& write)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "writing %s\n", path.c_str());
        write(path);
    }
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

// The check that the window runs on a thread of its own from the end of the load, waited for by
// asking the root's tip (which needs its findings): what is measured after it is the view's
// work alone, not the check's beside it.
void WaitForTheCheck(QTreeView* view)
{
    view->model()->index(0, 0).data(Qt::ToolTipRole);
}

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
            WaitForTheCheck(view);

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

// Opens path in the dialog and runs inspect(window, view, clock) once the tree has painted (and
// the check is done, unless told not to wait for it).
bool RunOn(const std::string& path, const std::function<void(QWidget*, QTreeView*, CPaintClock&)>& inspect,
           bool waitForTheCheck = true)
{
    CPaintClock clock;
    qApp->installEventFilter(&clock);
    CChunkViewDlg dialog;
    const DialogRun run = RunDialog(dialog, OpenFileAnswer::Type(QString::fromStdString(path)), [&](QWidget* window) {
        if (clock.paints == 0)
            NextPaint(clock);
        if (waitForTheCheck)
            WaitForTheCheck(TreeViewOf(window));
        inspect(window, TreeViewOf(window), clock);
    }, 600000);
    qApp->removeEventFilter(&clock);
    return run.shown;
}

// Keypad * with the root selected, until painted; the peak memory it adds.
struct StarFigures {
    double seconds = 1e9;
    int64_t bytes = 0;
};

StarFigures Star(QWidget* window, QTreeView* view, CPaintClock& clock)
{
    view->setCurrentIndex(view->model()->index(0, 0));
    QApplication::processEvents();
    bench::ResetPeakMemory();
    const int64_t before = bench::StatusField("VmHWM");
    const auto start = Clock::now();
    PressKey(window, Qt::Key_Asterisk, Qt::KeypadModifier);
    StarFigures f;
    f.seconds = std::chrono::duration<double>(NextPaint(clock) - start).count();
    f.bytes = bench::StatusField("VmHWM") - before;
    return f;
}

struct StarBest {
    double seconds = 1e9;
    double bytesPer = 0;  // the worst run
    int levels = 0;       // deep file: items expanded down the chain
};

StarBest g_starDense, g_starDeep;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_StarDense(benchmark::State& state)
{
    for (auto _ : state) {
        StarFigures f;
        if (!RunOn(DensePath(), [&](QWidget* window, QTreeView* view, CPaintClock& clock) { f = Star(window, view, clock); })) {
            state.SkipWithError("the window never came up");
            return;
        }
        state.SetIterationTime(f.seconds);
        g_starDense.seconds = std::min(g_starDense.seconds, f.seconds);
        g_starDense.bytesPer = std::max(g_starDense.bytesPer, static_cast<double>(f.bytes) / g_children);
    }
    state.counters["star_ms"] = 1e3 * g_starDense.seconds;
    state.counters["bytes/child"] = g_starDense.bytesPer;
}

BENCHMARK(BM_StarDense)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Keypad * in a plain QTreeView over a QStandardItemModel of a chain with these labels, shown at
// size, set up as the window's view is where that changes the layout's work (no header, rows of
// one height, no animation); the time until it has painted.
double PlainStar(const QStringList& chain, QSize size)
{
    QStandardItemModel model;
    QStandardItem* parent = model.invisibleRootItem();
    for (const QString& label : chain) {
        auto* item = new QStandardItem(label);
        item->setEditable(false);
        parent->appendRow(item);
        parent = item;
    }
    CPaintClock clock;
    qApp->installEventFilter(&clock);
    auto view = std::make_unique<QTreeView>();
    view->setHeaderHidden(true);
    view->setUniformRowHeights(true);
    view->setAnimated(false);
    view->setModel(&model);
    view->resize(size);
    view->show();
    NextPaint(clock);
    view->setFocus();
    view->setCurrentIndex(model.index(0, 0));
    QApplication::processEvents();
    const auto start = Clock::now();
    QTest::keyClick(view.get(), Qt::Key_Asterisk, Qt::KeypadModifier);
    const double seconds = std::chrono::duration<double>(NextPaint(clock) - start).count();
    qApp->removeEventFilter(&clock);
    view.reset();
    return seconds;
}

// Every pair's times, the window's and the plain view's, in the order they ran.
std::vector<double> g_deepStar, g_deepPlain;

void BM_StarDeep(benchmark::State& state)
{
    for (auto _ : state) {
        StarFigures f;
        int levels = 0;
        QStringList chain;  // the labels down the chain, to the deepest row the window shows
        QSize size;
        if (!RunOn(DeepPath(), [&](QWidget* window, QTreeView* view, CPaintClock& clock) {
                f = Star(window, view, clock);
                for (QModelIndex at = view->model()->index(0, 0); view->isExpanded(at); at = view->model()->index(0, 0, at))
                    ++levels;
                for (QModelIndex at = view->model()->index(0, 0); at.isValid(); at = view->model()->index(0, 0, at)) {
                    chain.append(at.data().toString());
                    if (!view->isExpanded(at))
                        break;
                }
                size = view->size();
            })) {
            state.SkipWithError("the window never came up");
            return;
        }
        const double plain = PlainStar(chain, size);
        state.SetIterationTime(f.seconds);
        g_deepStar.push_back(f.seconds);
        g_deepPlain.push_back(plain);
        g_starDeep.seconds = std::min(g_starDeep.seconds, f.seconds);
        g_starDeep.bytesPer = std::max(g_starDeep.bytesPer, static_cast<double>(f.bytes) / std::max(levels, 1));
        g_starDeep.levels = levels;
    }
    state.counters["star_ms"] = 1e3 * g_starDeep.seconds;
    state.counters["plain_ms"] = 1e3 * *std::min_element(g_deepPlain.begin(), g_deepPlain.end());
    state.counters["levels"] = g_starDeep.levels;
    state.counters["bytes/level"] = g_starDeep.bytesPer;
}

BENCHMARK(BM_StarDeep)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

struct LongNameFigures {
    double shown = 1e9;    // expanding the material, until its name's row is painted
    double repaint = 1e9;  // one paint of the view with the row in it
    double onto = 1e9;     // Down onto the row, until painted
    double off = 1e9;      // Up off it, until painted
    qsizetype shownChars = 0;
};

LongNameFigures g_longName;

void BM_LongName(benchmark::State& state)
{
    for (auto _ : state) {
        LongNameFigures f;
        const bool shown = RunOn(LongNamePath(), [&](QWidget* window, QTreeView* view, CPaintClock& clock) {
            QAbstractItemModel* model = view->model();
            const QModelIndex root = model->index(0, 0);
            const QModelIndex editor = model->index(0, 0, root);
            const QModelIndex material = model->index(0, 0, editor);
            view->expand(root);
            view->expand(editor);
            NextPaint(clock);
            view->setCurrentIndex(material);
            NextPaint(clock);
            auto start = Clock::now();
            view->expand(material);
            f.shown = std::chrono::duration<double>(NextPaint(clock) - start).count();
            start = Clock::now();
            view->viewport()->repaint();
            f.repaint = std::chrono::duration<double>(Clock::now() - start).count();
            start = Clock::now();
            PressKey(window, Qt::Key_Down);
            f.onto = std::chrono::duration<double>(NextPaint(clock) - start).count();
            const QModelIndex name = view->currentIndex();
            f.shownChars = name.data().toString().size();
            start = Clock::now();
            PressKey(window, Qt::Key_Up);
            f.off = std::chrono::duration<double>(NextPaint(clock) - start).count();
        });
        if (!shown) {
            state.SkipWithError("the window never came up");
            return;
        }
        state.SetIterationTime(f.shown + f.onto + f.off);
        g_longName.shown = std::min(g_longName.shown, f.shown);
        g_longName.repaint = std::min(g_longName.repaint, f.repaint);
        g_longName.onto = std::min(g_longName.onto, f.onto);
        g_longName.off = std::min(g_longName.off, f.off);
        g_longName.shownChars = f.shownChars;
    }
    state.counters["shown_ms"] = 1e3 * g_longName.shown;
    state.counters["repaint_ms"] = 1e3 * g_longName.repaint;
    state.counters["onto_ms"] = 1e3 * g_longName.onto;
    state.counters["off_ms"] = 1e3 * g_longName.off;
}

BENCHMARK(BM_LongName)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A chunk of the dense file: its tip (the first, which may wait for the check, and a second),
// the pane when it is selected with the pane shown, and Ctrl+F to it by offset from the root and
// for a name that nothing matches (every record passed over), until the selection is there.
struct DetailsFigures {
    double firstTip = 1e9, tip = 1e9, select = 1e9, pane = 1e9, findOffset = 1e9, findNothing = 1e9;  // seconds
    qsizetype tipLines = 0, paneLines = 0;
    bool found = false;
};

DetailsFigures g_details10m, g_details1m;

DetailsFigures Details(const std::string& path, uint32_t children)
{
    DetailsFigures f;
    RunOn(path, [&](QWidget* window, QTreeView* view, CPaintClock& clock) {
        QAbstractItemModel* model = view->model();
        const QModelIndex root = model->index(0, 0);
        view->expand(root);
        NextPaint(clock);
        const QModelIndex last = model->index(static_cast<int>(children) - 1, 0, root);
        auto start = Clock::now();
        const QString tip = last.data(Qt::ToolTipRole).toString();
        f.firstTip = std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        model->index(static_cast<int>(children) - 2, 0, root).data(Qt::ToolTipRole);
        f.tip = std::chrono::duration<double>(Clock::now() - start).count();
        f.tipLines = tip.split(QLatin1Char('\n')).size();

        // The selection's own work (the status bar) first, then with the pane shown.
        const QModelIndex before = model->index(static_cast<int>(children) - 3, 0, root);
        start = Clock::now();
        view->setCurrentIndex(last);
        f.select = std::chrono::duration<double>(Clock::now() - start).count();
        view->setCurrentIndex(before);
        PressKey(window, Qt::Key_F9);
        start = Clock::now();
        view->setCurrentIndex(last);
        f.pane = std::chrono::duration<double>(Clock::now() - start).count();
        if (auto* pane = window->findChild<QPlainTextEdit*>())
            f.paneLines = pane->toPlainText().split(QLatin1Char('\n')).size();
        PressKey(window, Qt::Key_F9);

        const QString lastRow = last.data().toString();
        view->setCurrentIndex(root);
        AnswerNextDialog(window, QStringLiteral("#%1").arg(6 + 6 * (children - 1), 0, 16));
        start = Clock::now();
        PressKey(window, Qt::Key_F, Qt::ControlModifier);
        f.findOffset = std::chrono::duration<double>(Clock::now() - start).count();
        f.found = view->currentIndex() == last;
        AnswerNextDialog(window, QStringLiteral("no such name"));
        start = Clock::now();
        PressKey(window, Qt::Key_F, Qt::ControlModifier);
        f.findNothing = std::chrono::duration<double>(Clock::now() - start).count();
    }, false);
    return f;
}

void Keep(DetailsFigures& best, const DetailsFigures& f)
{
    best.firstTip = std::min(best.firstTip, f.firstTip);
    best.tip = std::min(best.tip, f.tip);
    best.pane = std::min(best.pane, f.pane);
    best.select = std::min(best.select, f.select);
    best.findOffset = std::min(best.findOffset, f.findOffset);
    best.findNothing = std::min(best.findNothing, f.findNothing);
    best.tipLines = f.tipLines;
    best.paneLines = f.paneLines;
    best.found = f.found;
}

void BM_DetailsDense(benchmark::State& state)
{
    for (auto _ : state) {
        const DetailsFigures f = Details(DensePath(), g_children);
        state.SetIterationTime(f.tip + f.pane + f.findOffset);
        Keep(g_details10m, f);
    }
    state.counters["tip_ms"] = 1e3 * g_details10m.tip;
    state.counters["pane_ms"] = 1e3 * g_details10m.pane;
    state.counters["find_ms"] = 1e3 * g_details10m.findOffset;
}

BENCHMARK(BM_DetailsDense)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DetailsMillion(benchmark::State& state)
{
    for (auto _ : state) {
        const DetailsFigures f = Details(MillionPath(), g_million);
        state.SetIterationTime(f.tip + f.pane + f.findOffset);
        Keep(g_details1m, f);
    }
    state.counters["tip_ms"] = 1e3 * g_details1m.tip;
    state.counters["pane_ms"] = 1e3 * g_details1m.pane;
    state.counters["find_ms"] = 1e3 * g_details1m.findOffset;
}

BENCHMARK(BM_DetailsMillion)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void PrintDetails(const char* file, const DetailsFigures& f)
{
    std::printf("\n| window, %s: the last chunk | best of 3 |\n|---|---:|\n", file);
    std::printf("| its tip, the first after the root is open (it waits for the check if need be) | %.1f ms |\n",
                1e3 * f.firstTip);
    std::printf("| a tip after that (%lld lines) | %.2f ms |\n", static_cast<long long>(f.tipLines), 1e3 * f.tip);
    std::printf("| selecting it, the pane hidden (the status bar alone) | %.2f ms |\n", 1e3 * f.select);
    std::printf("| selecting it, the pane shown (%lld lines) | %.2f ms |\n", static_cast<long long>(f.paneLines),
                1e3 * f.pane);
    std::printf("| Ctrl+F to it by offset from the root, its items opened (%s) | %.0f ms |\n",
                f.found ? "found" : "NOT FOUND", 1e3 * f.findOffset);
    std::printf("| Ctrl+F for a name nothing has, every record passed over | %.0f ms |\n", 1e3 * f.findNothing);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuietOffscreenNotes();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    WriteMissing(DensePath(), [](const std::string& path) { bench::WriteDense(path, g_children); });
    WriteMissing(DeepPath(), [](const std::string& path) { bench::WriteDeep(path, g_levels); });
    WriteMissing(MillionPath(), [](const std::string& path) { bench::WriteDense(path, g_million); });
    WriteMissing(LongNamePath(), WriteLongName);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n| window, dense file (offscreen) | best of 3 |\n|---|---:|\n");
    std::printf("| first painted frame after the load | %.1f ms |\n", 1e3 * g_best.firstFrame);
    std::printf("| expanding the root (10,000,000 children), until painted | %.0f ms |\n", 1e3 * g_best.expand);
    std::printf("| End key to the last row, until painted | %.0f ms |\n", 1e3 * g_best.scroll);
    std::printf("| expanding and scrolling, both | %.0f ms |\n", 1e3 * (g_best.expand + g_best.scroll));
    std::printf("| peak memory added per child (the worst run) | %.1f bytes |\n", g_best.bytesPerChild);
    std::printf("| keypad * on the root (10,000,000 children), until painted | %.0f ms |\n", 1e3 * g_starDense.seconds);
    std::printf("| peak memory keypad * adds per child (the worst run) | %.1f bytes |\n", g_starDense.bytesPer);
    std::printf("\n| window, deep file (1,000,000 levels) | best of 7 |\n|---|---:|\n");
    std::printf("| keypad * on the root, until painted | %.0f ms |\n", 1e3 * g_starDeep.seconds);
    std::printf("| levels it expands (the deepest the view allows: %d) | %d |\n", DeepestExpansion(),
                g_starDeep.levels);
    std::printf("| peak memory it adds per level (the worst run) | %.0f bytes |\n", g_starDeep.bytesPer);
    if (!g_deepStar.empty()) {
        std::vector<double> ratios;
        for (size_t i = 0; i < g_deepStar.size(); ++i)
            ratios.push_back(g_deepStar[i] / g_deepPlain[i]);
        const double bestStar = *std::min_element(g_deepStar.begin(), g_deepStar.end());
        const double bestPlain = *std::min_element(g_deepPlain.begin(), g_deepPlain.end());
        std::printf("\n| keypad * on the deep root, %zu runs in turn | best (median) ms |\n|---|---:|\n", g_deepStar.size());
        std::printf("| the window | %.1f (%.1f) |\n", 1e3 * bestStar, 1e3 * Median(g_deepStar));
        std::printf("| a plain QTreeView over a QStandardItemModel of the same %d rows | %.1f (%.1f) |\n",
                    g_starDeep.levels + 1, 1e3 * bestPlain, 1e3 * Median(g_deepPlain));
        std::printf("| window / plain: of the best, of the medians, the median of the pairs | **%.2f**, %.2f, %.2f |\n",
                    bestStar / bestPlain, Median(g_deepStar) / Median(g_deepPlain), Median(ratios));
    }
    std::printf("\n| window, a material name of %zu bytes | best of 3 |\n|---|---:|\n", g_nameBytes);
    std::printf("| expanding its material, until painted | %.1f ms |\n", 1e3 * g_longName.shown);
    std::printf("| one paint of the view with its row | %.1f ms |\n", 1e3 * g_longName.repaint);
    std::printf("| Down onto the row, until painted | %.1f ms |\n", 1e3 * g_longName.onto);
    std::printf("| Up off the row, until painted | %.1f ms |\n", 1e3 * g_longName.off);
    std::printf("| characters the row shows | %lld |\n", static_cast<long long>(g_longName.shownChars));
    PrintDetails("dense file (10,000,000 chunks)", g_details10m);
    PrintDetails("a dense root of 1,000,000 chunks", g_details1m);
    std::printf("\nthe panes after End: \"%s\", \"%s\"\n", qPrintable(g_best.size), qPrintable(g_best.offset));
    benchmark::Shutdown();
    return 0;
}
