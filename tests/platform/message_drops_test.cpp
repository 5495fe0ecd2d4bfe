// Reports of dropped datagrams, and a process's last message to a busy window.

#include "peer_process.h"
#include "raw_datagram.h"
#include "test_session.h"

#include "platform/window_messages.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vb::platform;
using namespace vb::test;

namespace
{

QStringList g_warnings;

void CollectWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

} // namespace

TEST(MessageDrops, TheFirstDropOfAMinuteIsReportedWithTheSendersUid)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can send with another user's credentials";
    TestSession session;
    MessageWindow w;
    ASSERT_TRUE(w.isValid());
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
    const auto message = EncodeMessage(w.id(), { 1025, 5, 6 });
    const ucred other { ::getpid(), 65534, 65534 };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(SendRaw(w.id(), message.data(), message.size(), &other));
    const bool dropped = WaitUntil([&] { return w.droppedCount() == 3; });
    qInstallMessageHandler(previous);
    ASSERT_TRUE(dropped);
    ASSERT_EQ(g_warnings.size(), 1) << g_warnings.join('\n').toStdString();
    EXPECT_TRUE(g_warnings[0].contains(QStringLiteral("uid 65534"))) << g_warnings[0].toStdString();
    EXPECT_TRUE(g_warnings[0].contains(QStringLiteral("not sent by this user")));
}

TEST(MessageDrops, ALastMessageWaitsForABusyWindowAndOvertakesTheQueue)
{
    TestSession session;
    Peer receiver({ "receive" });
    const WindowId peer = receiver.ReadUntil("window").section(' ', 1).toUInt();
    ASSERT_NE(peer, 0u);
    const pid_t pid = static_cast<pid_t>(receiver.process().processId());
    // A receiver that reads nothing: its socket fills and the rest waits in our queue.
    ::kill(pid, SIGSTOP);
    for (std::uint32_t i = 0; i < 2000; ++i)
        ASSERT_TRUE(PostWindowMessage(peer, 1, i, 0));
    ASSERT_GT(PendingPostedMessages(), 0u);
    // It wakes up later; the last message waits for it rather than being lost.
    QProcess waker;
    waker.start(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("sleep 1; kill -CONT %1").arg(pid) });
    EXPECT_TRUE(PostLastWindowMessage(peer, 99, 0, 0, 20000));
    EXPECT_EQ(PendingPostedMessages(), 0u); // what waited was given up for it
    const QString count = receiver.ReadUntil("count");
    ASSERT_TRUE(count.startsWith("count ")) << count.toStdString();
    EXPECT_LT(count.section(' ', 1).toInt(), 2000);
    waker.waitForFinished();

    // To a window that is gone it fails at once.
    receiver.Finish();
    EXPECT_FALSE(PostLastWindowMessage(peer, 99, 0, 0, 20000));
}
