/*
 * Tests posted window messages within one process and between processes. Each MessageWindow has an
 * id and a socket file given by WindowSocketPath. PostWindowMessage sends fixed-size encoded
 * datagrams and keeps what a target cannot take yet in a bounded local queue. A window emits
 * messageReceived for each datagram that decodes and counts the rest as dropped. Peer processes in
 * receive or send mode cover both directions, a full queue, gone windows, bad datagrams,
 * same-process delivery and separate sessions.
 */
#include "peer_process.h"
#include "raw_datagram.h"
#include "platform/session.h"
#include "platform/window_messages.h"
#include "test_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace vb::platform;
using vb::test::Peer;
using vb::test::SendRaw;
using vb::test::TestSession;
using vb::test::WaitUntil;

namespace
{

// The lambda captures this, so a Received must not be moved or destroyed while its window can
// still emit.
struct Received {
    std::vector<PostedMessage> messages;
    void Attach(MessageWindow &w)
    {
        QObject::connect(
            &w, &MessageWindow::messageReceived, [this](quint32 m, quint32 wp, quint32 lp) {
                messages.push_back({ m, wp, lp });
            });
    }
};

// Picks the wParam of each "got 1 ..." line from the receive peer, e.g. "got 1 12 7" gives 12;
// lines for other messages are skipped.
std::vector<std::uint32_t> SequenceOf(const QStringList &lines)
{
    std::vector<std::uint32_t> seq;
    for (const QString &l : lines)
        if (l.startsWith("got 1 "))
            seq.push_back(l.section(' ', 2, 2).toUInt());
    return seq;
}

// True only when seq holds exactly 0, 1, ..., n-1 in order, so a lost, repeated or swapped message
// fails.
bool IsZeroToN(const std::vector<std::uint32_t> &seq, std::size_t n)
{
    if (seq.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (seq[i] != i)
            return false;
    return true;
}

} // namespace

TEST(WindowMessages, MessagesBetweenTwoProcessesArriveInOrderBothWays)
{
    TestSession session;
    MessageWindow own;
    ASSERT_TRUE(own.isValid()) << own.errorString().toStdString();
    Received got;
    got.Attach(own);

    // Another process posts to us: more than the socket queue holds at once.
    Peer sender({ "send", QString::number(own.id()), "5000" });
    // The sender posts message 99 last, so seeing it means every earlier one was handled.
    ASSERT_TRUE(WaitUntil([&] { return !got.messages.empty() && got.messages.back().msg == 99; }));
    EXPECT_EQ(sender.ReadUntil("posted"), "posted 5000");
    // 5000 numbered messages plus the closing 99 give 5001.
    ASSERT_EQ(got.messages.size(), 5001u);
    for (std::uint32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(got.messages[i].wParam, i) << "out of order at " << i;
    EXPECT_EQ(own.droppedCount(), 0u);

    // We post to another process; what its queue cannot take waits in ours, in order.
    Peer receiver({ "receive" });
    // The peer prints "window <id>" before entering its event loop; the id is its second field.
    const WindowId peerId = receiver.ReadUntil("window").section(' ', 1).toUInt();
    ASSERT_NE(peerId, 0u);
    EXPECT_TRUE(IsWindow(peerId));
    for (std::uint32_t i = 0; i < 3000; ++i)
        ASSERT_TRUE(PostWindowMessage(peerId, 1, i, 7));
    ASSERT_TRUE(PostWindowMessage(peerId, 99, 0, 0));
    QStringList lines;
    // ReadUntil gathers the earlier lines into lines; count 3000 leaves out message 99 itself.
    EXPECT_EQ(receiver.ReadUntil("count", &lines), "count 3000");
    EXPECT_TRUE(IsZeroToN(SequenceOf(lines), 3000));
    EXPECT_EQ(lines.first(), "got 1 0 7");
    // Once the peer has counted all 3000, nothing remains queued in this process.
    EXPECT_EQ(PendingPostedMessages(), 0u);
}

TEST(WindowMessages, FullQueueNeitherBlocksNorLosesTheAcceptedMessages)
{
    TestSession session;
    Peer receiver({ "receive" });
    const WindowId peerId = receiver.ReadUntil("window").section(' ', 1).toUInt();
    ASSERT_NE(peerId, 0u);
    // A receiver that reads nothing: its socket fills, then our own queue up to its bound.
    ::kill(static_cast<pid_t>(receiver.process().processId()), SIGSTOP);
    std::uint32_t accepted = 0;
    bool refused = false;
    for (std::uint32_t i = 0; i < kMaxPendingPerWindow + 100; ++i) {
        // accepted is posted as wParam instead of i, so accepted messages carry 0, 1, 2, ...
        // without gaps even when some posts are refused.
        if (PostWindowMessage(peerId, 1, accepted, 0))
            ++accepted;
        else
            refused = true;
    }
    EXPECT_TRUE(refused);
    // The local queue is full at exactly kMaxPendingPerWindow; accepted is higher because the
    // peer's socket took some first.
    EXPECT_EQ(PendingPostedMessages(), kMaxPendingPerWindow);
    EXPECT_GT(accepted, kMaxPendingPerWindow);

    ::kill(static_cast<pid_t>(receiver.process().processId()), SIGCONT);
    ASSERT_TRUE(WaitUntil([] { return PendingPostedMessages() == 0; }));
    ASSERT_TRUE(PostWindowMessage(peerId, 99, 0, 0));
    QStringList lines;
    // Every accepted message arrives once and in order; refused ones were never numbered.
    EXPECT_EQ(receiver.ReadUntil("count", &lines), "count " + QString::number(accepted));
    EXPECT_TRUE(IsZeroToN(SequenceOf(lines), accepted));
}

TEST(WindowMessages, PostingToAGoneWindowFailsAtOnce)
{
    TestSession session;
    // Id 0 and an id no window was given both fail.
    EXPECT_FALSE(PostWindowMessage(0, 1, 2, 3));
    EXPECT_FALSE(IsWindow(0));
    EXPECT_FALSE(PostWindowMessage(4000000, 1, 2, 3)); // never existed
    EXPECT_FALSE(IsWindow(4000000));

    // A window that ended normally removed its socket.
    WindowId gone = 0;
    {
        // Destroying the window removes its socket file, as checked below.
        MessageWindow w;
        gone = w.id();
        EXPECT_TRUE(IsWindow(gone));
    }
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(PostWindowMessage(gone, 1, 2, 3));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(WindowSocketPath(gone))));

    // A process that was killed leaves its socket file: nobody answers it.
    Peer receiver({ "receive" });
    const WindowId peerId = receiver.ReadUntil("window").section(' ', 1).toUInt();
    ASSERT_TRUE(PostWindowMessage(peerId, 1, 0, 0));
    receiver.process().kill();
    receiver.Finish();
    // The killed peer's socket file remains, yet IsWindow is false, so the result depends on a
    // live receiver and not on the file.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(WindowSocketPath(peerId))));
    EXPECT_FALSE(IsWindow(peerId));
    EXPECT_FALSE(PostWindowMessage(peerId, 1, 1, 0));
    // The failed post leaves nothing queued.
    EXPECT_EQ(PendingPostedMessages(), 0u);
}

TEST(WindowMessages, ReceiverDropsForeignOrMalformedDatagrams)
{
    TestSession session;
    MessageWindow w;
    ASSERT_TRUE(w.isValid());
    Received got;
    got.Attach(w);

    // Bad cases are built from one good datagram: one byte short, one byte long, first byte
    // zeroed, and addressed to another id; with the empty datagram that makes five drops.
    const auto good = EncodeMessage(w.id(), { 1025, 5, 6 });
    auto badMagic = good;
    badMagic[0] = std::byte { 0 };
    const auto otherTarget = EncodeMessage(w.id() + 1, { 1025, 5, 6 });
    std::array<std::byte, kMessageSize + 1> tooLong {};
    std::memcpy(tooLong.data(), good.data(), good.size());
    ASSERT_TRUE(SendRaw(w.id(), good.data(), good.size() - 1));
    ASSERT_TRUE(SendRaw(w.id(), tooLong.data(), tooLong.size()));
    ASSERT_TRUE(SendRaw(w.id(), badMagic.data(), badMagic.size()));
    ASSERT_TRUE(SendRaw(w.id(), otherTarget.data(), otherTarget.size()));
    ASSERT_TRUE(SendRaw(w.id(), "", 0));
    int expectedDrops = 5;
    // Only when running as root can the test attach credentials for another uid.
    if (::geteuid() == 0) {
        // Only a privileged sender can claim another uid: the receiver must refuse it.
        const ucred other { ::getpid(), 65534, 65534 };
        ASSERT_TRUE(SendRaw(w.id(), good.data(), good.size(), &other));
        ++expectedDrops;
    }
    // The kernel's credentials of our own uid pass.
    ASSERT_TRUE(SendRaw(w.id(), good.data(), good.size()));
    ASSERT_TRUE(WaitUntil([&] { return !got.messages.empty(); }));
    // The message and the drop count are separate effects, so both are awaited before checking
    // that exactly one message was delivered.
    ASSERT_TRUE(WaitUntil([&] { return w.droppedCount() == static_cast<quint64>(expectedDrops); }));
    ASSERT_EQ(got.messages.size(), 1u);
    EXPECT_EQ(got.messages[0].msg, 1025u);
    EXPECT_EQ(got.messages[0].wParam, 5u);
    EXPECT_EQ(got.messages[0].lParam, 6u);
}

TEST(WindowMessages, DecodeChecksUidSizeMagicAndTarget)
{
    const auto d = EncodeMessage(42, { 1, 2, 3 });
    // Little-endian on the wire whatever the machine.
    EXPECT_EQ(d[0], std::byte { 0x56 });
    // The target id starts at byte 4, so its low byte 42 comes first.
    EXPECT_EQ(d[4], std::byte { 42 });
    const unsigned me = ::getuid();
    // Decoding needs a known sender uid equal to ours, the expected target 42 and the full size;
    // the first 19 bytes alone are refused.
    EXPECT_TRUE(DecodeMessage(d, me, 42).has_value());
    EXPECT_FALSE(DecodeMessage(d, me + 1, 42).has_value());
    EXPECT_FALSE(DecodeMessage(d, std::nullopt, 42).has_value());
    EXPECT_FALSE(DecodeMessage(d, me, 43).has_value());
    EXPECT_FALSE(DecodeMessage(std::span(d).first(19), me, 42).has_value());
}

TEST(WindowMessages, WindowsOfTheOwnProcessGetMessagesThroughTheEventQueueInOrder)
{
    TestSession session;
    MessageWindow a;
    MessageWindow b;
    ASSERT_NE(a.id(), b.id());
    Received gotA;
    Received gotB;
    gotA.Attach(a);
    gotB.Attach(b);
    // Posts to a and b alternate, yet each window must get its own 100 in order.
    for (std::uint32_t i = 0; i < 100; ++i) {
        ASSERT_TRUE(PostWindowMessage(a.id(), 1, i, 0));
        ASSERT_TRUE(PostWindowMessage(b.id(), 2, i, 0));
    }
    // Right after posting nothing has been delivered; delivery happens once events are processed,
    // as during WaitUntil.
    EXPECT_TRUE(gotA.messages.empty()); // queued, not called at once
    ASSERT_TRUE(
        WaitUntil([&] { return gotA.messages.size() == 100 && gotB.messages.size() == 100; }));
    for (std::uint32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(gotA.messages[i].wParam, i);
        EXPECT_EQ(gotB.messages[i].msg, 2u);
    }
    EXPECT_TRUE(IsWindow(a.id()));
}

TEST(WindowMessages, TwoSessionsNeverSeeEachOthersWindows)
{
    // The receiver starts under the first session and is reachable from it.
    TestSession first;
    Peer receiver({ "receive" });
    const WindowId peerId = receiver.ReadUntil("window").section(' ', 1).toUInt();
    ASSERT_NE(peerId, 0u);
    ASSERT_TRUE(IsWindow(peerId));
    {
        TestSession second;
        // Under a second session the same id names no window and posts fail, though that session
        // has its own folder.
        EXPECT_FALSE(IsWindow(peerId));
        EXPECT_FALSE(PostWindowMessage(peerId, 1, 0, 0));
        EXPECT_NE(SessionDir(), std::string());
    }
    // Back in the first session the post gets through; count 0 shows the post from the second
    // session never arrived.
    ASSERT_TRUE(PostWindowMessage(peerId, 99, 0, 0));
    EXPECT_EQ(receiver.ReadUntil("count"), "count 0");
}
