// The Controller under load (many busy tools ending at once) and started twice at the same
// moment.

#include "controller_processes.h"
#include "wait_for.h"

#include "platform/single_instance.h"
#include "runtime/messages.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace vb::test;

TEST_F(ControllerWithTools, BusyToolsThatEndTogetherAreAllCountedAsClosed)
{
    // Fifty tools each post 2,000 commands (with the activity notice before each) and end at
    // once: far more than the Controller's queue holds while it works through them.
    constexpr int kTools = 50;
    QStringList args { QStringLiteral("--exit-after"), QStringLiteral("0") };
    for (int i = 0; i < 2000; ++i)
        args << QStringLiteral("--send") << QStringLiteral("9999");
    std::vector<std::unique_ptr<QProcess>> tools;
    for (int i = 0; i < kTools; ++i) {
        tools.push_back(std::make_unique<QProcess>());
        tools.back()->start(QStringLiteral(VB_BIN_DIR "/tallier7"), args);
    }
    VB_EXPECT_EQ_EVENTUALLY(ExitedTools(), kTools, 120000);
    EXPECT_EQ(StartedWindows(world.toolLog(), tool_tallier).size(), kTools);
    // Every closing notice arrived: no tool is left counted as open.
    VB_EXPECT_EQ_EVENTUALLY(registry.CountOf(tool_tallier), 0, 30000);
    for (auto &t : tools) {
        t->waitForFinished(10000);
        EXPECT_EQ(t->state(), QProcess::NotRunning);
    }
}

// Two Controllers started at the same moment on a fresh profile, each with a file to open:
// one stays, the other hands its request over and ends; both files are opened.
TEST(ControllerStartedTwice, OneStaysAndTakesBothRequests)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE(attempt);
        PrivateWorld world;
        QStringList files;
        for (const char *name : { "first words.lst", "second words.lst" }) {
            QFile f(world.root() + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("word\t1\n");
            files << f.fileName();
        }
        QProcess a;
        QProcess b;
        a.start(QStringLiteral(VB_BIN_DIR "/verbarium7"), { files[0] });
        b.start(QStringLiteral(VB_BIN_DIR "/verbarium7"), { files[1] });
        ASSERT_TRUE(a.waitForStarted(10000) && b.waitForStarted(10000));

        // Exactly one ends by itself, with success.
        QElapsedTimer t;
        t.start();
        while (a.state() != QProcess::NotRunning && b.state() != QProcess::NotRunning
            && t.elapsed() < 30000)
            QTest::qWait(50);
        QProcess &gone = a.state() == QProcess::NotRunning ? a : b;
        QProcess &stays = &gone == &a ? b : a;
        ASSERT_EQ(gone.state(), QProcess::NotRunning) << "neither start gave way";
        EXPECT_EQ(gone.exitCode(), 0) << gone.readAllStandardError().toStdString();
        QTest::qWait(300);
        EXPECT_NE(stays.state(), QProcess::NotRunning) << "both ended";

        // The one that stayed opened both files with their tool.
        VB_EXPECT_EQ_EVENTUALLY(vb::vbbuf::GetToolsOpen(tool_tallier), 2, 30000);
        QStringList requests = LinesStarting(world.toolLog(), QStringLiteral("request "));
        requests.sort();
        EXPECT_EQ(requests,
            (QStringList {
                QStringLiteral("request ") + files[0], QStringLiteral("request ") + files[1] }));

        ASSERT_TRUE(vb::platform::PostWindowMessage(vb::vbbuf::GetShellWnd(), msg_command,
            MakeCommandWParam(cmd_terminate, tool_tallier), 0));
        EXPECT_TRUE(stays.waitForFinished(20000));
        if (stays.state() != QProcess::NotRunning) {
            stays.kill();
            stays.waitForFinished();
        }
    }
}

// A second start whose first Controller never answers ends with a message, not silently.
TEST(ControllerStartedTwice, ASecondStartThatIsNotAnsweredSaysSo)
{
    PrivateWorld world;
    // A stand-in first Controller: registered in the single-instance block, never answering.
    vb::platform::MessageWindow silent;
    vb::platform::TadpInstanceControl first(VB_BIN_DIR "/verbarium7");
    ASSERT_TRUE(first.Loaded(silent.id()));
    QObject::connect(&silent, &vb::platform::MessageWindow::messageReceived, [] {});

    QProcess second;
    second.start(QStringLiteral(VB_BIN_DIR "/verbarium7"), { QStringLiteral("lost.lst") });
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("could not be handed to it"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("lost.lst")));
    // Its request is not left for a Controller that answers later.
    EXPECT_TRUE(vb::vbbuf::GetMyTempFilename().isEmpty());
}
