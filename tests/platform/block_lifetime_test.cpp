// Shared-memory blocks vanish with their last user: a process that ends removes the blocks
// nobody else holds, a start removes those of killed processes, a test removes its session's.

#include "peer_process.h"
#include "test_session.h"

#include "platform/session.h"
#include "platform/shared_memory.h"
#include "platform/window_messages.h"

#include <QDir>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace vb::platform;
using vb::test::Peer;
using vb::test::TestSession;

namespace
{

QStringList BlocksOf(const QString &session)
{
    const QString prefix = QStringLiteral("verbarium7.%1.%2.").arg(::getuid()).arg(session);
    return QDir(QStringLiteral("/dev/shm")).entryList({ prefix + "*" }, QDir::Files | QDir::System);
}

const QString kExe = QStringLiteral("/opt/verbarium-test/lifetime-tool7");

} // namespace

TEST(BlockLifetime, BlocksOfAKilledProcessGoWhenTheNextProcessStarts)
{
    TestSession killed;
    Peer peer({ "instance", kExe, "1" });
    ASSERT_TRUE(peer.ReadUntil("go ").startsWith("go "));
    // Its single-instance block and its window counter.
    EXPECT_EQ(BlocksOf(killed.name()).size(), 2)
        << BlocksOf(killed.name()).join(' ').toStdString();
    // Held by a live process: a sweep leaves them.
    RemoveUnusedBlocks();
    EXPECT_EQ(BlocksOf(killed.name()).size(), 2);

    ::kill(static_cast<pid_t>(peer.process().processId()), SIGKILL);
    ASSERT_TRUE(peer.Finish());
    EXPECT_EQ(BlocksOf(killed.name()).size(), 2); // nothing ran at its end

    TestSession next;
    Peer starter({ "instance", kExe, "1" });
    ASSERT_TRUE(starter.ReadUntil("go ").startsWith("go "));
    EXPECT_TRUE(BlocksOf(killed.name()).isEmpty())
        << BlocksOf(killed.name()).join(' ').toStdString();
    EXPECT_EQ(BlocksOf(next.name()).size(), 2);
}

TEST(BlockLifetime, TheLastProcessOfASessionRemovesItsBlocks)
{
    TestSession session;
    const QString counter
        = QStringLiteral("verbarium7.%1.%2.windows").arg(::getuid()).arg(session.name());
    Peer first({ "receive" });
    Peer second({ "receive" });
    WindowId windows[2] = {};
    Peer *peers[2] = { &first, &second };
    for (int i = 0; i < 2; ++i) {
        const QString line = peers[i]->ReadUntil("window ");
        ASSERT_TRUE(line.startsWith("window "));
        windows[i] = line.mid(7).toUInt();
    }
    EXPECT_EQ(BlocksOf(session.name()), QStringList { counter });

    // The first to end leaves the counter to the other; the last one takes it along.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PostWindowMessage(windows[i], 99, 0, 0));
        ASSERT_TRUE(peers[i]->ReadUntil("count ").startsWith("count "));
        ASSERT_TRUE(peers[i]->Finish());
        EXPECT_EQ(BlocksOf(session.name()).size(), i == 0 ? 1 : 0);
    }
}

TEST(BlockLifetime, ATestSessionRemovesTheBlocksItMade)
{
    QString name;
    {
        TestSession session;
        name = session.name();
        SharedMemory block;
        ASSERT_EQ(block.OpenOrCreateSessionBlock("unit", 64), SharedMemory::Result::Created);
        EXPECT_EQ(BlocksOf(name).size(), 1);
        // Only a private name needs the session folder for its record: none is made here.
        EXPECT_TRUE(ExistingSessionDir().empty());
    }
    EXPECT_TRUE(BlocksOf(name).isEmpty());
}
