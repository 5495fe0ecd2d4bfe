// Posted messages per second from one process to a window of another, in a session of its own.
// The program starts itself a second time as the receiver ("--receiver"), which counts what
// arrives and checks the order; each batch ends with a message that asks for the count back.

#include "platform/window_messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace vb::platform;

namespace
{

constexpr quint32 kData = 1;
constexpr quint32 kReport = 99; // lParam: the window that wants the count
constexpr quint32 kCount = 100; // wParam: messages since the last report, lParam: 1 when in order
constexpr quint32 kQuit = 98;

int RunReceiver(QCoreApplication &app)
{
    MessageWindow window;
    if (!window.isValid())
        return 1;
    std::printf("%u\n", window.id());
    std::fflush(stdout);
    quint32 count = 0;
    quint32 expected = 0;
    bool inOrder = true;
    QObject::connect(
        &window, &MessageWindow::messageReceived, [&](quint32 msg, quint32 w, quint32 l) {
            if (msg == kData) {
                inOrder = inOrder && w == expected;
                expected = w + 1;
                ++count;
            } else if (msg == kReport) {
                PostWindowMessage(l, kCount, count, inOrder ? 1 : 0);
                count = 0;
                expected = 0;
                inOrder = true;
            } else if (msg == kQuit) {
                app.quit();
            }
        });
    return app.exec();
}

struct Peer {
    QProcess process;
    WindowId id = 0;
};

std::unique_ptr<Peer> g_peer;
std::unique_ptr<MessageWindow> g_self;
double g_bestRate = 0;

// Posts, and when this process already holds the most it may for the receiver, waits for room.
void PostHard(WindowId target, quint32 msg, quint32 w, quint32 l)
{
    while (!PostWindowMessage(target, msg, w, l))
        FlushPostedMessages(1000);
}

void BM_PostedMessagesBetweenProcesses(benchmark::State &state)
{
    const quint32 batch = static_cast<quint32>(state.range(0));
    quint32 replyCount = 0;
    bool replied = false;
    bool inOrder = true;
    QObject::connect(g_self.get(), &MessageWindow::messageReceived, g_self.get(),
        [&](quint32 msg, quint32 w, quint32 l) {
            if (msg == kCount) {
                replyCount = w;
                inOrder = l == 1;
                replied = true;
            }
        });
    QElapsedTimer timer;
    qint64 totalNs = 0;
    std::int64_t total = 0;
    for (auto _ : state) {
        timer.start();
        for (quint32 i = 0; i < batch; ++i)
            PostHard(g_peer->id, kData, i, 0);
        PostHard(g_peer->id, kReport, 0, g_self->id());
        replied = false;
        while (!replied) {
            FlushPostedMessages(1);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        totalNs += timer.nsecsElapsed();
        total += batch;
        if (replyCount != batch || !inOrder) {
            state.SkipWithError("messages lost or out of order");
            break;
        }
    }
    QObject::disconnect(g_self.get(), nullptr, g_self.get(), nullptr);
    state.SetItemsProcessed(total);
    if (totalNs > 0)
        g_bestRate
            = std::max(g_bestRate, static_cast<double>(total) * 1e9 / static_cast<double>(totalNs));
}
BENCHMARK(BM_PostedMessagesBetweenProcesses)
    ->Arg(100000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--receiver") == 0)
        return RunReceiver(app);

    // A session of our own, so that nothing else of the suite is disturbed.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("VERBARIUM_SESSION",
        QByteArray("bench-messaging-") + QByteArray::number(app.applicationPid()));

    g_peer = std::make_unique<Peer>();
    g_peer->process.start(app.applicationFilePath(), { "--receiver" });
    if (!g_peer->process.waitForReadyRead(10000)) {
        std::fprintf(stderr, "receiver did not start\n");
        return 1;
    }
    g_peer->id = g_peer->process.readLine().trimmed().toUInt();
    g_self = std::make_unique<MessageWindow>();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("posted messages per second between two processes: %.0f\n", g_bestRate);

    PostHard(g_peer->id, kQuit, 0, 0);
    FlushPostedMessages(2000);
    g_peer->process.waitForFinished(5000);
    g_self.reset();
    return 0;
}
