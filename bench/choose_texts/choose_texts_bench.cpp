// The choose-texts window with a folder of 100,000 files (made once under $TMPDIR or /tmp):
// how long the listing takes until the window shows it, the longest time the window's event
// loop went unserved meanwhile, and how soon a store of the whole folder answers the stop.
// Runs offscreen.
#include "textselection/ui/form_choose_texts.h"

#include "runtime/globals.h"
#include "vbbuf/vbbuf.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <unistd.h>

using namespace vb::textselection;

namespace
{

constexpr int kFiles = 100000;

QString BigFolder()
{
    const QString root = QDir::tempPath() + QStringLiteral("/vb_bench_choose_texts");
    const QString folder = root + QStringLiteral("/files");
    const QString done = root + QStringLiteral("/complete");
    if (QFile::exists(done))
        return folder;
    QDir().mkpath(folder);
    for (int i = 0; i < kFiles; ++i) {
        std::ofstream f(QStringLiteral("%1/text_%2.txt")
                            .arg(folder)
                            .arg(i, 6, 10, QLatin1Char('0'))
                            .toStdString());
        f << "a few words of text " << i << '\n';
    }
    QFile(done).open(QIODevice::WriteOnly);
    return folder;
}

// Measures the longest gap between turns of the event loop while `running` holds.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 Longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

ChooseTextsHooks QuietHooks()
{
    ChooseTextsHooks h = ChooseTextsHooks::Default();
    h.anyToolOpen = [] { return true; };
    h.okCancel = [](const QString &) { return true; };
    h.yesNo = [](const QString &, int) { return true; };
    h.notice = [](const QString &) {};
    return h;
}

void BM_ListFolderOf100000Files(benchmark::State &state)
{
    const QString folder = BigFolder();
    TFormChooseTexts form(QuietHooks());
    form.show();
    for (auto _ : state) {
        StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        form.OpenFolder(folder);
        while (form.ListingInProgress() || form.ShellList().Count() < kFiles)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        state.SetIterationTime(double(clock.elapsed()) / 1000.0);
        state.counters["longest_stall_ms"] = double(meter.Longest());
        form.OpenFolder(QDir::tempPath());
        while (form.ListingInProgress())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}
BENCHMARK(BM_ListFolderOf100000Files)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The listing alone, as the worker thread makes it.
void BM_ListAFolderOf100000Files(benchmark::State &state)
{
    const QString folder = BigFolder();
    for (auto _ : state) {
        TVBFileStringlist list;
        ListAFolder(folder, QStringLiteral("*.*"), lk_files | lk_folders | lk_hidden, &list,
            win_sort_nome, false, false);
        benchmark::DoNotOptimize(list.Count());
    }
}
BENCHMARK(BM_ListAFolderOf100000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

// Stores the folder (as a folder item of its parent) and stops after `delay` ms; reports the
// time from the stop to the store's end, and the longest stall of the event loop.
void BM_StoreFolderOf100000FilesAndStop(benchmark::State &state)
{
    const QString folder = BigFolder();
    TFormChooseTexts form(QuietHooks());
    form.show();
    form.OpenFolder(QFileInfo(folder).absolutePath());
    while (form.ListingInProgress())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    auto *shell = form.findChild<QTableView *>(QStringLiteral("ListView_Shell"));
    for (auto _ : state) {
        form.ClearAll();
        shell->clearSelection();
        for (int i = 0; i < form.ShellList().Count(); ++i)
            if (form.ShellList().ItemRef(i).Shortname == QStringLiteral("files"))
                shell->selectRow(i);
        QElapsedTimer clock;
        qint64 stopped_at = -1;
        QTimer::singleShot(int(state.range(0)), [&] {
            stopped_at = clock.elapsed();
            form.Stop();
        });
        StallMeter meter;
        clock.start();
        form.StoreSelected();
        const qint64 ended = clock.elapsed();
        state.SetIterationTime(double(ended) / 1000.0);
        state.counters["stop_answered_ms"] = stopped_at < 0 ? -1.0 : double(ended - stopped_at);
        state.counters["stored"] = form.Set(form.CurrentTool()).Count();
        state.counters["longest_stall_ms"] = double(meter.Longest());
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_StoreFolderOf100000FilesAndStop)
    ->Arg(100)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A session of its own: the shared settings of a running suite are not touched.
    if (qEnvironmentVariableIsEmpty("VERBARIUM_SESSION"))
        qputenv(
            "VERBARIUM_SESSION", QByteArray("bench-choose-texts-") + QByteArray::number(getpid()));
    QApplication app(argc, argv);
    vb::vbbuf::SetUserHasUsedVerbar(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
