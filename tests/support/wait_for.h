#pragma once

// Waiting for something another process or the event loop brings about, as gtest checks.
// (QtTest's QTRY_ macros only return from the test when they fail; gtest never hears of it.)

#include <QtTest/QTest>
#include <gtest/gtest.h>

// Processes events until `condition` holds, at most `ms` milliseconds; fails the test when it
// never does.
#define VB_EXPECT_EVENTUALLY(condition, ms)                                                        \
    EXPECT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, ms))                 \
        << "never became true within " << (ms) << " ms: " #condition

// Processes events until `actual` equals `expected`, at most `ms` milliseconds; then checks
// the equality, so that a failure shows both values.
#define VB_EXPECT_EQ_EVENTUALLY(actual, expected, ms)                                              \
    do {                                                                                           \
        static_cast<void>(QTest::qWaitFor([&] { return (actual) == (expected); }, ms));            \
        EXPECT_EQ(actual, expected) << "after waiting up to " << (ms) << " ms";                    \
    } while (0)
