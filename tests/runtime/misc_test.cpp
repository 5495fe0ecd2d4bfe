/*
 * Checks small shared helpers: colour names and values, and the $(VBUSERFOLDER) marker that stands
 * for the user folder at the start of a path. It also checks the fixed identity values, the yield
 * hook, and logging that writes only while it is switched on.
 */
#include "runtime/colours.h"
#include "runtime/globals.h"
#include "runtime/logging.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vb::runtime;

TEST(Colours, NamesToBgr)
{
    // Colours are stored with red in the low byte, so pure red is 0x0000FF and pure blue is
    // 0xFF0000.
    EXPECT_EQ(NameToWebColour("red"), 0x0000FFu);
    EXPECT_EQ(NameToWebColour("Blue"), 0xFF0000u);
    EXPECT_EQ(NameToWebColour("LIME"), 0x00FF00u);
    EXPECT_EQ(NameToWebColour("cornflowerblue"), RGBToColour(0x64, 0x95, 0xED));
    EXPECT_EQ(NameToWebColour("rebeccapurple"), RGBToColour(0x66, 0x33, 0x99));
    EXPECT_EQ(NameToWebColour("clMoneyGreen"), RGBToColour(0xC0, 0xDC, 0xC0));
    EXPECT_EQ(NameToWebColour("#FF8000"), RGBToColour(255, 128, 0));
    // The three-digit form doubles each digit: f80 becomes FF 88 00, that is 255, 136 and 0.
    EXPECT_EQ(NameToWebColour("#f80"), RGBToColour(255, 136, 0));
    // An unknown name, or a bad hex digit, returns the fallback passed as the second argument.
    EXPECT_EQ(NameToWebColour("no such colour", 0x123456), 0x123456u);
    EXPECT_EQ(NameToWebColour("#12345g", 7), 7u);
    EXPECT_GE(NamedColourNames().size(), 148);
    EXPECT_EQ(ColourToName(0x0000FF), "red");
    // A value without a name prints as #RRGGBB hex.
    EXPECT_EQ(ColourToName(RGBToColour(1, 2, 3)), "#010203");
    EXPECT_EQ(QColorToColour(ColourToQColor(0x00336699)), 0x00336699u);
}

TEST(UserFolderMarker, AddAndExpand)
{
    const QString folder = "/home/ann/Verbarium7";
    struct Case {
        const char *value, *marked;
    } cases[] = {
        { "/home/ann/Verbarium7/history.txt", "$(VBUSERFOLDER)/history.txt" },
        { "/home/ann/Verbarium7", "$(VBUSERFOLDER)" },
        { "/home/ann/Verbarium72/x", "/home/ann/Verbarium72/x" },
        { "/elsewhere/x", "/elsewhere/x" },
    };
    // The marker replaces the folder only as a whole path part. A sibling folder whose name merely
    // starts the same way is left as it is.
    for (const Case &c : cases) {
        EXPECT_EQ(AddUserFolderMarker(c.value, folder), c.marked);
        // A trailing slash on the folder makes no difference in either direction.
        EXPECT_EQ(AddUserFolderMarker(c.value, folder + "/"), c.marked);
        EXPECT_EQ(ExpandUserFolderMarker(c.marked, folder), c.value);
        EXPECT_EQ(ExpandUserFolderMarker(c.marked, folder + "/"), c.value);
    }
    // Only at the start of a value.
    EXPECT_EQ(ExpandUserFolderMarker("x$(VBUSERFOLDER)/a", folder), "x$(VBUSERFOLDER)/a");
}

TEST(Globals, FixedValues)
{
    EXPECT_EQ(CurrentSignature, 7);
    EXPECT_EQ(ChosenTextsIdentification(), "VERBARIUM_CHOSEN_TEXTS_(7)");
    EXPECT_STREQ(ident_YES, "yes");
    EXPECT_STREQ(ident_NO, "no");
    EXPECT_FALSE(VerbariumControllerCaption().isEmpty());
    EXPECT_TRUE(my_temp_path().endsWith('/'));
    int calls = 0;
    // The hook runs once for each MyYieldProcess call, and passing nullptr clears it.
    SetYieldHook([&] { ++calls; });
    MyYieldProcess();
    EXPECT_EQ(calls, 1);
    SetYieldHook(nullptr);
    MyYieldProcess(); // processes events, no hook
    EXPECT_EQ(calls, 1);
}

TEST(Logging, OnlyWhileOn)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    SetLogFilename(log);
    EXPECT_EQ(GetLogFilename(), log);
    SetLogging(false);
    // While logging is off nothing is written, and the file is not even created.
    AddToLogFile("not written");
    EXPECT_FALSE(QFile::exists(log));
    SetLogging(true);
    StartNewLogSection();
    AddToLogFile("Closing Verbarium Tools");
    SetLogging(false);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("Closing Verbarium Tools"));
    // StartNewLogSection writes a separator that contains ====.
    EXPECT_TRUE(text.contains("===="));
    EXPECT_FALSE(text.contains("not written"));
    // An empty name falls back to the default log file VBlog.txt.
    SetLogFilename(QString());
    EXPECT_TRUE(GetLogFilename().endsWith("/VBlog.txt"));
}
