/*
 * Tests the single-instance control. It covers how an executable path becomes a block name, the
 * one-control-per-process rule, and that a disabled control goes on without a block. It also
 * checks how peer processes in instance mode either go on or give way while naming a recorded
 * window. The block's second 32-bit word is read as the instance count. Peers stay registered
 * until a line arrives on their standard input, so Quit is the normal way to end one.
 */
#include "peer_process.h"
#include "platform/shared_memory.h"
#include "platform/single_instance.h"
#include "test_session.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vb::platform;
using vb::test::Peer;
using vb::test::TestSession;

namespace
{

const QString kExe = QStringLiteral("/Opt/Verbarium Tools/bin/Verbarium7");

// A block that cannot be opened for 8 bytes reads as 0, so a missing block and a zero count look
// the same here.
std::uint32_t CountIn(const std::string &exe)
{
    SharedMemory block;
    if (!block.OpenExisting(TadpInstanceControl::BlockNameFor(exe), 8))
        return 0;
    return static_cast<const std::uint32_t *>(block.data())[1];
}

// The instance peer blocks on one line of standard input before it exits; writing that line ends
// it, and Finish then collects it.
void Quit(Peer &p)
{
    p.process().write("quit\n");
    p.process().closeWriteChannel();
    p.Finish();
}

} // namespace

TEST(SingleInstance, MappingNameDropsSeparatorsAndBlanksAndIgnoresCase)
{
    EXPECT_EQ(TadpInstanceControl::MappingNameFor("/Opt/Verbarium Tools/bin/Verbarium7.x"),
        "optverbariumtoolsbinverbarium7.x");
    EXPECT_EQ(TadpInstanceControl::MappingNameFor("/opt/verbariumtools/BIN/verbarium7.x"),
        TadpInstanceControl::MappingNameFor("/Opt/Verbarium Tools/bin/Verbarium7.x"));
    // Too long for a shared-memory name: cut and told apart by a hash of the whole.
    const std::string deep(400, 'a');
    const std::string a = TadpInstanceControl::MappingNameFor("/" + deep + "/x");
    const std::string b = TadpInstanceControl::MappingNameFor("/" + deep + "/y");
    EXPECT_LE(a.size(), 200u);
    EXPECT_NE(a, b);
    SharedMemory probe;
    TestSession session;
    // The cut name must also be usable to create a real block, not only be short; the block is
    // unlinked so later runs start without it.
    EXPECT_NE(probe.OpenOrCreate(TadpInstanceControl::BlockNameFor("/" + deep + "/x"), 8),
        SharedMemory::Result::Failed);
    SharedMemory::Unlink(TadpInstanceControl::BlockNameFor("/" + deep + "/x"));
}

TEST(SingleInstance, OnlyOneComponentPerProcess)
{
    // first stays alive through the try, so constructing a second control in the same process
    // meets it and throws.
    TadpInstanceControl first("/x/one");
    try {
        TadpInstanceControl second("/x/one");
        FAIL() << "a second component was made";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "Only one copy of this component can be dropped on a form!");
    }
}

TEST(SingleInstance, DisabledCheckLetsEveryStartGoOn)
{
    TestSession session;
    TadpInstanceControl control("/x/disabled");
    // With Enabled false, Loaded(5) still returns true and marks the control registered, yet no
    // block is created for the path.
    control.Enabled = false;
    EXPECT_TRUE(control.Loaded(5));
    EXPECT_TRUE(control.registered);
    SharedMemory block;
    EXPECT_FALSE(block.OpenExisting(TadpInstanceControl::BlockNameFor("/x/disabled"), 8));
}

TEST(SingleInstance, StartsOverTheLimitGiveWayAndNameTheFirstWindow)
{
    TestSession session;
    const std::string exe = kExe.toStdString();

    // a runs with a limit of 1; the window id on its go line is the one later give-way answers
    // must name.
    Peer a({ "instance", kExe, "1" });
    const QString goA = a.ReadUntil("go");
    ASSERT_TRUE(goA.startsWith("go ")) << goA.toStdString();
    const QString windowA = goA.section(' ', 1);
    EXPECT_EQ(CountIn(exe), 1u);

    // Same path written another way: the same block.
    Peer b({ "instance", "/opt/verbariumtools/BIN/verbarium7", "1" });
    EXPECT_EQ(b.ReadUntil("giveway"), "giveway " + windowA);
    b.Finish();
    EXPECT_EQ(CountIn(exe), 1u); // giving way does not count down

    // Two allowed: the second registers and becomes the first window.
    Peer c({ "instance", kExe, "2" });
    const QString windowC = c.ReadUntil("go").section(' ', 1);
    EXPECT_EQ(CountIn(exe), 2u);
    Peer d({ "instance", kExe, "2" });
    // d is refused with two counted, and the window it is told is c's, not a's.
    EXPECT_EQ(d.ReadUntil("giveway"), "giveway " + windowC);

    // An instance that ends counts down and makes room.
    Quit(a);
    EXPECT_EQ(CountIn(exe), 1u);
    Peer e({ "instance", kExe, "2" });
    EXPECT_TRUE(e.ReadUntil("go").startsWith("go "));

    // Another session knows nothing of these.
    {
        TestSession other;
        Peer f({ "instance", kExe, "1" });
        EXPECT_TRUE(f.ReadUntil("go").startsWith("go "));
        Quit(f);
    }

    // Instances that crash never lock the program out: the block is started afresh.
    c.process().kill();
    e.process().kill();
    c.Finish();
    e.Finish();
    // After killing c and e the count still reads 2, since a killed peer never counts down; g with
    // a limit of 1 still goes on and the count becomes 1.
    EXPECT_EQ(CountIn(exe), 2u);
    Peer g({ "instance", kExe, "1" });
    EXPECT_TRUE(g.ReadUntil("go").startsWith("go "));
    EXPECT_EQ(CountIn(exe), 1u);
    Quit(g);
    // After g quits the count is 0; the block is unlinked so later tests start without it.
    EXPECT_EQ(CountIn(exe), 0u);
    SharedMemory::Unlink(TadpInstanceControl::BlockNameFor(exe));
}

TEST(SingleInstance, GivingWayInThisProcessCallsTheHandlerAndDoesNotCountDown)
{
    TestSession session;
    Peer first({ "instance", kExe, "1" });
    // The first peer holds the only slot a limit of 1 allows.
    const WindowId firstWindow = first.ReadUntil("go").section(' ', 1).toUInt();
    {
        TadpInstanceControl control(kExe.toStdString());
        WindowId told = 0;
        control.OnMaxInstancesReached = [&](WindowId w) { told = w; };
        // Loaded returns false, registered stays false, and the handler gets the first peer's
        // window, which previousWindow returns too.
        EXPECT_FALSE(control.Loaded(77));
        EXPECT_FALSE(control.registered);
        EXPECT_EQ(told, firstWindow);
        EXPECT_EQ(control.previousWindow(), firstWindow);
    }
    // The control that gave way has been destroyed here, and the count is still 1.
    EXPECT_EQ(CountIn(kExe.toStdString()), 1u);
    Quit(first);
    SharedMemory::Unlink(TadpInstanceControl::BlockNameFor(kExe.toStdString()));
}
