/*
 * Tests the status report of the shared settings buffer in three forms: JSON, plain text, and the
 * verbarium status command. Each test attaches a fresh buffer with shell window 0, and tears down
 * by unlinking and then detaching, so no values carry over between tests. Fill writes a known
 * shell window, tool counts, request and one chosen-texts entry, and the reports are expected to
 * show exactly these values.
 */
#include "test_session.h"
#include "vbbuf/status.h"
#include "vbbuf/vbbuf.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace vb::vbbuf;

namespace
{

class VbbufStatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Detaching first makes SetupVbbufSharing attach anew. Shell window 0 is then reported as
        // "not registered".
        DetachVbbufSharing();
        ASSERT_TRUE(SetupVbbufSharing());
        SetShellWnd(0);
    }
    void TearDown() override
    {
        // The buffer is unlinked while still attached, then detached.
        UnlinkVbbuf();
        DetachVbbufSharing();
    }
    void Fill()
    {
        SetShellWnd(99);
        SetVShellInitialised(true);
        // Tool 1 gets 2 open windows, which the reports show under key "1". Tool 0 stays at 0.
        SetToolsOpen(1, 2);
        SetMyTempFilename(QStringLiteral("/texts/a.cnc"));
        // Slot 0 gets a file name and a count of 7.
        SetChosenTextsFile(0, QStringLiteral("/tmp/0.chosen_texts"), 7);
    }
    vb::test::TestSession m_session;
};

TEST_F(VbbufStatusTest, JsonHoldsEveryToolAndTheRequest)
{
    Fill();
    const QJsonObject o = StatusJson();
    EXPECT_EQ(o.value("shell_window").toInt(), 99);
    // Window 99 does not exist, so shell_alive is false while shell_window still reports the
    // number.
    EXPECT_FALSE(o.value("shell_alive").toBool()); // no such window exists
    EXPECT_TRUE(o.value("shell_initialised").toBool());
    EXPECT_EQ(o.value("request").toString(), QStringLiteral("/texts/a.cnc"));
    const QJsonObject open = o.value("tools_open").toObject();
    // tools_open has one key per tool, kToolCount in all, including tools with nothing open.
    EXPECT_EQ(open.size(), kToolCount);
    EXPECT_EQ(open.value("1").toInt(), 2);
    EXPECT_EQ(open.value("0").toInt(), 0);
    const QJsonObject chosen = o.value("chosen_texts").toObject().value("0").toObject();
    EXPECT_EQ(chosen.value("file").toString(), QStringLiteral("/tmp/0.chosen_texts"));
    EXPECT_EQ(chosen.value("count").toInt(), 7);
}

TEST_F(VbbufStatusTest, TextNamesOnlyWhatIsThere)
{
    // Before Fill, the shell window is 0 and no tool is open.
    EXPECT_TRUE(StatusText().contains(QStringLiteral("Controller: not registered")));
    EXPECT_TRUE(StatusText().contains(QStringLiteral("Open tools: none")));
    Fill();
    const QString text = StatusText();
    EXPECT_TRUE(text.contains(QStringLiteral("window 99 (not responding)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(1): 2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("7 text(s) in /tmp/0.chosen_texts")));
    EXPECT_TRUE(text.contains(QStringLiteral("Request: /texts/a.cnc")));
    // Unlike the JSON, the text leaves out tools with nothing open.
    EXPECT_FALSE(text.contains(QStringLiteral("(2):")));
}

// The command-line program as a separate process, when it has been built.
TEST_F(VbbufStatusTest, CommandLineReportsTheSessionOrItsAbsence)
{
    const QString exe = QStringLiteral(VB_BIN_DIR "/verbarium");
    if (!QFileInfo(exe).isExecutable())
        GTEST_SKIP() << "verbarium not built";
    Fill();
    QProcess p;
    // The separate process sees the values Fill wrote, because it joins the same session's buffer.
    p.start(exe, { QStringLiteral("status"), QStringLiteral("--json") });
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_EQ(o.value("shell_window").toInt(), 99);
    EXPECT_EQ(o.value("tools_open").toObject().value("1").toInt(), 2);

    // With this session in force, the program finds no buffer and exits with 1.
    vb::test::TestSession empty; // a session nobody started
    p.start(exe, { QStringLiteral("status") });
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardOutput().contains("No Verbarium Tools session"));
}

} // namespace
