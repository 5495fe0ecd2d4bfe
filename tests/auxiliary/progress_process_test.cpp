// Progress across two real processes: this test program, started again as a tool, reports
// progress to a Controller window of the parent through the shared block and posted messages;
// the parent's progress-window logic shows it and sends a stop choice back.
#include "auxiliary/progress.h"
#include "auxiliary/progress_window_logic.h"

#include "platform/window_messages.h"
#include "runtime/globals.h"
#include "runtime/messages.h"
#include "test_session.h"
#include "vbbuf/vbbuf.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

using namespace vb::auxiliary;

namespace
{

// Polls `done`, pumping events in 20 ms slices between checks. Returns false once `ms` have passed
// without success.
bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

// The tool's side; runs only when started by the test below.
TEST(ProgressChild, ReportsAndStops)
{
    // The parent test sets this variable before starting this executable as its tool.
    if (qEnvironmentVariable("VB_PROGRESS_CHILD") != "1")
        GTEST_SKIP() << "runs as the tool process of ProgressAcrossProcesses";
    vb::platform::MessageWindow own;
    ASSERT_TRUE(own.isValid());
    // The parent checks that bits 16 to 23 of the remembered wParam hold this tool number 1.
    vb::runtime::mini_global_own_HWnd = own.id();
    vb::runtime::mini_current_tool_var = 1;
    std::uint16_t stop = 0;
    QObject::connect(&own, &vb::platform::MessageWindow::messageReceived,
        [&](quint32 msg, quint32 wParam, quint32) {
            const auto c = vb::runtime::MessageFromCallingProgram(wParam, 0);
            // Only commands 6120 to 6122 count as a stop choice. The last one received is kept.
            if (msg == vb::runtime::msg_command && c.command >= 6120 && c.command <= 6122)
                stop = c.command;
        });
    TProgressClass progress;
    // The parent expects the window's left edge at 640 − width / 2, clamped at 0.
    progress.ClearAllAndShow(QPoint(640, 480), AtShell);
    progress.OverallPercent(25);
    progress.ThisPercent(50);
    progress.RunningWords(12345);
    progress.ProgressShortMessage("child working");
    ASSERT_TRUE(waitFor([&] { return stop != 0; }));
    // The parent waits for this text to confirm which stop code arrived.
    progress.ProgressShortMessage(QStringLiteral("child stopped by %1").arg(stop));
    // Flushing makes sure the last posted messages reach the parent before this process exits.
    EXPECT_TRUE(vb::platform::FlushPostedMessages(5000));
}

TEST(ProgressAcrossProcesses, ToolReportsAndStopChoiceGoesBack)
{
    vb::test::TestSession session;
    // Detaching first drops any sharing left behind before the block is set up afresh.
    vb::vbbuf::DetachVbbufSharing();
    vb::platform::MessageWindow shell;
    ASSERT_TRUE(shell.isValid());
    ASSERT_TRUE(vb::vbbuf::SetupVbbufSharing());
    vb::vbbuf::SetShellWnd(shell.id());
    const auto ownBefore = vb::runtime::mini_global_own_HWnd;
    // The previous handle is saved here and restored at the end, because the handle is global
    // state.
    vb::runtime::mini_global_own_HWnd = shell.id();

    TProgressWindowLogic logic;
    std::vector<std::uint16_t> codes;
    QObject::connect(&shell, &vb::platform::MessageWindow::messageReceived,
        [&](quint32 msg, quint32 wParam, quint32 lParam) {
            const auto c = vb::runtime::MessageFromCallingProgram(wParam, lParam);
            // Only progress commands are recorded and handed to the logic, in the order they
            // arrive.
            if (msg == vb::runtime::msg_command && vb::runtime::IsProgressCommand(c.command)) {
                codes.push_back(c.command);
                logic.HandleOne(c.command, wParam, lParam);
            }
        });

    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VB_PROGRESS_CHILD", "1");
    tool.setProcessEnvironment(env);
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same executable again, filtered down to the child test.
    tool.start(QCoreApplication::applicationFilePath(),
        { "--gtest_filter=ProgressChild.ReportsAndStops" });
    ASSERT_TRUE(tool.waitForStarted());

    ASSERT_TRUE(waitFor([&] { return logic.state.shortMessage == "child working"; }))
        << "messages seen: " << codes.size();
    EXPECT_TRUE(logic.state.visible);
    EXPECT_EQ(logic.state.overallPercent, 25);
    EXPECT_EQ(logic.state.individualPercent, 50);
    EXPECT_EQ(logic.state.left, std::max(0, 640 - logic.state.width / 2));
    EXPECT_EQ((logic.rememberedWParam() >> 16) & 0xFF, 1u); // started by tool 1
    EXPECT_NE(logic.rememberedSender(), 0u);
    EXPECT_EQ(vb::vbbuf::GetProgressParams().running_words, 12345);
    EXPECT_EQ(codes.front(), 6100);
    EXPECT_EQ(codes[1], 6112);

    // Stop item 2 reaches the child as command 6121.
    logic.state.chosenStopItem = 2; // stop as soon as possible
    logic.AdvGlowButtonSuspendClick();
    EXPECT_EQ(vb::runtime::global_panic_state, 2);
    EXPECT_TRUE(waitFor([&] { return logic.state.shortMessage == "child stopped by 6121"; }));
    // The event loop above may already have seen the tool end.
    ASSERT_TRUE(tool.state() == QProcess::NotRunning || tool.waitForFinished(20000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0);

    // Resets the global state changed above so later tests start clean.
    vb::runtime::global_panic_state = 0;
    vb::runtime::mini_global_own_HWnd = ownBefore;
    vb::vbbuf::SetShellWnd(0);
    vb::vbbuf::DetachVbbufSharing();
}
