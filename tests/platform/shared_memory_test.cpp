/*
 * Checks that a second handle opening a session-named block sees the bytes the first handle wrote,
 * and that an open asking for more than the block's size fails. It also checks that another test
 * session gets a different name, and that after Unlink the name no longer opens.
 */
#include "platform/session.h"
#include "platform/shared_memory.h"
#include "test_session.h"

#include <cstring>
#include <gtest/gtest.h>

using vb::platform::SharedMemory;

TEST(SharedMemory, SecondOpenSeesTheFirstOnesBytesAndSessionsAreApart)
{
    // Declared outside the session scope so the final open can run after the session and both
    // handles have ended.
    std::string name;
    {
        vb::test::TestSession session;
        name = vb::platform::SessionShmName("unit");
        SharedMemory a;
        ASSERT_EQ(a.OpenOrCreate(name, 64), SharedMemory::Result::Created);
        std::memcpy(a.data(), "hello", 6);
        SharedMemory b;
        ASSERT_EQ(b.OpenOrCreate(name, 64), SharedMemory::Result::Opened);
        EXPECT_STREQ(static_cast<const char *>(b.data()), "hello");
        SharedMemory tooBig;
        // The block was made with 64 bytes, so an open asking for 4096 is refused.
        EXPECT_FALSE(tooBig.OpenExisting(name, 4096));
        {
            vb::test::TestSession other;
            EXPECT_NE(vb::platform::SessionShmName("unit"), name);
        }
        SharedMemory::Unlink(name);
    }
    SharedMemory gone;
    EXPECT_FALSE(gone.OpenExisting(name, 64));
}
