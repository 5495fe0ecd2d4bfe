/*
 * Tests a session-wide settings buffer held in shared memory. The tests cover fixed-width UTF-16
 * text fields, setters that report whether the stored value changed, index range checks, defaults
 * and their reset, and one segment read and written by several processes. The VbbufTest fixture
 * detaches and reattaches in SetUp, and unlinks and detaches in TearDown, so each test body starts
 * on a newly set-up segment; its TestSession member is constructed before SetUp runs.
 * Cross-process checks start the VBBUF_PROBE helper with a command word and compare its trimmed
 * output and exit code. The last tests create MessageWindow objects as shell, tool or bystander
 * and count the messages that the shell-message functions post to them.
 */
#include "wait_for.h"
#include "platform/session.h"
#include "platform/shared_memory.h"
#include "platform/window_messages.h"
#include "test_session.h"
#include "vbbuf/buffer_data.h"
#include "vbbuf/vbbuf.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>

using namespace vb::vbbuf;

namespace
{

// Every test works on the buffer of its own session.
class VbbufTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Detaching first drops any attachment still held by the process, so SetupVbbufSharing
        // always attaches afresh; if it fails the test body is skipped.
        DetachVbbufSharing();
        ASSERT_TRUE(SetupVbbufSharing());
    }
    void TearDown() override
    {
        // Unlinking removes the segment's name before detaching, so the next SetUp cannot reopen
        // values this test left; the reinitialisation test also relies on this to create its own
        // segment under that name.
        UnlinkVbbuf();
        DetachVbbufSharing();
    }

    // Waits at most 10 seconds for the helper; exitCode is written only when a pointer is passed,
    // and the output is decoded as UTF-8 and trimmed so a trailing newline from the helper does
    // not spoil string comparisons.
    static QString Probe(const QStringList &args, int *exitCode = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral(VBBUF_PROBE), args);
        p.waitForFinished(10000);
        if (exitCode)
            *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    vb::test::TestSession m_session;
};

TEST(VbbufFixedText, CutsZeroFillsAndReadsBack)
{
    char16_t field[6];
    // Every byte is first set to 0x55, so any element the copy did not write would show up as
    // non-zero.
    std::memset(field, 0x55, sizeof(field));
    // Eight characters into six slots keep five, "abcde", and put the terminator in slot 5.
    CopyToFixed(field, QStringLiteral("abcdefgh"));
    EXPECT_EQ(FromFixed(field), QStringLiteral("abcde")); // at most N-1 characters
    EXPECT_EQ(field[5], 0);
    // The shorter text must zero slots 2 to 5, which shows the whole field is rewritten and not
    // just the prefix.
    CopyToFixed(field, QStringLiteral("ab"));
    EXPECT_EQ(FromFixed(field), QStringLiteral("ab"));
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(field[i], 0) << i; // nothing of the longer text is left behind
}

TEST_F(VbbufTest, SetReportsChangeAndGetReturnsCopy)
{
    TTextSettingsRec t = GetTextSettings();
    CopyToFixed(t.lang.language_name, QStringLiteral("Deutsch"));
    t.lang.sort_as_in = 0x0407;
    // A setter returns true only when the stored value differs from the new one, so the second
    // identical call returns false.
    EXPECT_TRUE(SetTextSettings(t));
    EXPECT_FALSE(SetTextSettings(t)); // the same value again changes nothing
    EXPECT_EQ(GetTextSettings(), t);
    EXPECT_EQ(FromFixed(GetLangDetails().language_name), QStringLiteral("Deutsch"));

    TMatchListSettingsRec m {};
    m.basis = 1;
    CopyToFixed(m.match_template, QString(60, u'x'));
    EXPECT_TRUE(SetMatchListSettings(2, m));
    // Sixty characters are stored but only 50 read back, the cut this fixed field applies.
    EXPECT_EQ(FromFixed(GetMatchListSettings(2).match_template).size(), 50);
    EXPECT_EQ(GetMatchListSettings(1).basis, 0); // per tool
    EXPECT_TRUE(SetMatchListBasis(2, 0));
    EXPECT_EQ(GetMatchListSettings(2).basis, 0);

    EXPECT_TRUE(SetChosenTextsFile(1, QStringLiteral("/tmp/a.chosen_texts"), 12));
    EXPECT_FALSE(SetChosenTextsFile(1, QStringLiteral("/tmp/a.chosen_texts"), 12));
    // A change in the count alone counts as a change, even with the same file name.
    EXPECT_TRUE(SetChosenTextsFile(1, QStringLiteral("/tmp/a.chosen_texts"), 13));
    EXPECT_EQ(GetChosenTextsFile(1), QStringLiteral("/tmp/a.chosen_texts"));
    EXPECT_EQ(GetChosenTextsCount(1), 13);
}

TEST_F(VbbufTest, OutOfRangeIndexesStoreNothing)
{
    // Tool index 18 and -1 lie outside the accepted range, so the setter refuses and the getter
    // answers 0.
    EXPECT_FALSE(SetToolsOpen(18, 3));
    EXPECT_FALSE(SetToolsOpen(-1, 3));
    EXPECT_EQ(GetToolsOpen(18), 0);
    EXPECT_FALSE(SetLemmaMatchStopFilename(0, 4, QStringLiteral("x")));
    EXPECT_EQ(GetLemmaMatchStopFilename(0, 4), QString());
    EXPECT_FALSE(SetTextSelectAtAllString(0, TSelectTextFile_RecW {}));
    EXPECT_FALSE(SetTextSelectWithinContext(29, TSelectTextFile_RecW {}));
    // kMenuTagCount and kListTypeCount are one past the last valid index; getters for such indexes
    // give 0, an empty string or kColourUnset, as the other lines here show.
    EXPECT_FALSE(SetMenuShortcut(kMenuTagCount, 1));
    EXPECT_FALSE(SetLastUsedFile(kListTypeCount, QStringLiteral("x")));
    EXPECT_EQ(GetWordHandling1Colour(12), kColourUnset);
}

TEST_F(VbbufTest, DefaultsAreThoseOfTheSettingsFile)
{
    EXPECT_EQ(GetIgnoreTagsSpan(), 200);
    EXPECT_EQ(GetIgnoreTags(), QStringLiteral("<*>"));
    EXPECT_TRUE(GetTextSettings().auto_sentence_detection);
    EXPECT_EQ(GetConcSaveRec().characters_to_save, 1000);
    EXPECT_EQ(GetConcSaveRec().max_tag_gap, 250);
    EXPECT_EQ(GetConcSaveRec().avoid_hits_within, -1);
    EXPECT_EQ(GetConcSaveRec().entries_wanted_per_sw, INT_MAX);
    EXPECT_EQ(GetConcCharactersForTextOnly(), 80);
    EXPECT_EQ(GetWordlistSettings().max_word_length, 50);
    EXPECT_EQ(GetTallierDispersionDivisions(), 8);
    EXPECT_EQ(GetTallierClusterTag(), QStringLiteral("<mwu>"));
    EXPECT_EQ(GetSplitterEOTMarker(), QStringLiteral("[EOT]"));
    EXPECT_DOUBLE_EQ(GetKeywordsSettings().max_p, 0.0000001);
    EXPECT_EQ(GetKeywordsSettings().max_keywords, 500);
    EXPECT_EQ(GetCollocateScriptSettings().WordMinFreq, 10);
    EXPECT_EQ(GetCollocateScriptSettings().MinCollocList, 10);
    EXPECT_EQ(GetCharGramSettings().max_context_words, 20);
    EXPECT_EQ(GetPlotSettings().max_contexts, 5000);
    EXPECT_FALSE(GetPlotSettings().uniform);
    EXPECT_EQ(GetWordlistIndexSettings().min_word2_freq, 5);
    EXPECT_FLOAT_EQ(GetWordlistIndexSettings().thresholds[kMutualInfo], 3.0f);
    EXPECT_EQ(GetStringLoadingSafetyLimit(), 5000);
    EXPECT_EQ(GetUpdateCheckFrequency(), 1);
    EXPECT_TRUE(GetAskWhetherToSaveModifiedData());
    EXPECT_TRUE(GetStartupOptions().show_statusbar);
    EXPECT_EQ(GetRulerPlotWordCloudFeatures().ruler_divisions, 8);
    EXPECT_EQ(GetMediaMarkers().default_duration, 10);
    EXPECT_FLOAT_EQ(GetMediaMarkers().grow_shrink, 2.0f);
    EXPECT_EQ(FromFixed(GetMediaMarkers().extensions[2]), QStringLiteral(".mp4"));
    EXPECT_TRUE(GetPrinterPrefs().in_colour);
    EXPECT_TRUE(GetDefaultColumnVisible(1, 20));
}

TEST_F(VbbufTest, SetAllDefaultsResetsSettingsButKeepsTheRunningSuite)
{
    // Values set here fall into two groups: those SetAllDefaults restores and those of the running
    // suite it keeps.
    SetShellWnd(77);
    SetToolsOpen(1, 2);
    SetChosenTextsFile(0, QStringLiteral("c"), 4);
    SetUserReadWriteFolder(QStringLiteral("/home/u/vb"));
    SetIgnoreTagsSpan(5);
    SetConcSaveRecClusterNMax(7);
    SetMenuShortcut(1, 0);
    SetWordHandling1Colour(0, 0x123456);

    SetAllDefaults();
    EXPECT_EQ(GetIgnoreTagsSpan(), 200);
    EXPECT_EQ(GetConcSaveRec().cluster_n_max, 3);
    EXPECT_EQ(GetMenuShortcut(1), DefaultMenuShortcuts()[1]);
    EXPECT_EQ(GetWordHandling1Colour(0), DefaultWordHandling1Colour(0, 0));
    EXPECT_EQ(GetShellWnd(), 77u);
    EXPECT_EQ(GetToolsOpen(1), 2);
    EXPECT_EQ(GetChosenTextsCount(0), 4);
    EXPECT_EQ(GetUserReadWriteFolder(), QStringLiteral("/home/u/vb"));
    // The default text folder is derived from the kept user folder with "/text" appended.
    EXPECT_EQ(GetDefaultTextFolder(), QStringLiteral("/home/u/vb/text"));
    EXPECT_TRUE(GetDefaultFolder(1).startsWith(QStringLiteral("/home/u/vb/")));
    // "/home/u/vb/" is 11 characters long, so a size above 11 shows the folder has a non-empty
    // name after the user folder.
    EXPECT_GT(GetDefaultFolder(1).size(), 11);
}

TEST_F(VbbufTest, SentenceMarkerAutoSwitchesDetection)
{
    // Setting an end-of-sentence marker switches automatic sentence detection off.
    EXPECT_TRUE(SetStandardTextMarkers(kEndOfSentence, QStringLiteral(".")));
    EXPECT_FALSE(GetTextSettings().auto_sentence_detection);
    // "AUTO" for the start-of-sentence marker switches detection on and is stored in lower case as
    // "auto".
    EXPECT_TRUE(SetStandardTextMarkers(kStartOfSentence, QStringLiteral("AUTO")));
    EXPECT_TRUE(GetTextSettings().auto_sentence_detection);
    EXPECT_EQ(GetStandardTextMarker(kStartOfSentence), QStringLiteral("auto"));
    // "auto" means nothing special for other markers.
    SetStandardTextMarkers(kStartOfSentence, QString());
    // With the start-of-sentence marker cleared, "auto" for a heading marker leaves detection off.
    EXPECT_TRUE(SetStandardTextMarkers(kStartOfHeading, QStringLiteral("auto")));
    EXPECT_FALSE(GetTextSettings().auto_sentence_detection);
    // Markers keep line breaks and tabs.
    SetStandardTextMarkers(kEndOfParagraph, QStringLiteral("\r\n\t"));
    EXPECT_EQ(GetStandardTextMarker(kEndOfParagraph), QStringLiteral("\r\n\t"));
}

TEST_F(VbbufTest, SingleFieldSettersChangeOnlyTheirField)
{
    // Each single-field setter must leave every other field equal to this copy; comparing whole
    // records checks that.
    const TConcSaveRec before = GetConcSaveRec();
    EXPECT_TRUE(SetConcSaveRecClusterSettingsToLeft(4));
    EXPECT_TRUE(SetConcSaveRecCollocatesStopAt(6));
    EXPECT_TRUE(SetConcSaveRecIgnoreConcTextStats(true));
    TConcSaveRec expected = before;
    expected.cluster_to_left = 4;
    expected.collocates_stop_at = 6;
    expected.ignore_conc_text_stats = true;
    EXPECT_EQ(GetConcSaveRec(), expected);

    // Starting from the default of 8, -3 is clamped to 0, and that still counts as a change.
    EXPECT_TRUE(SetTallierDispersionDivisions(-3));
    EXPECT_EQ(GetTallierDispersionDivisions(), 0); // never below 0

    EXPECT_TRUE(SetWordHandling4Colour(3, 1, 0x00FF00));
    // Typeface flags combine by bitwise or and are stored per slot, apart from the colours of the
    // same record.
    EXPECT_TRUE(SetWordHandling4Typeface(3, 0, kBold | kItalics));
    TWordHandling4Rec r = GetWordHandling4ColourRecAndTypeface(3);
    EXPECT_EQ(r.colours[1], 0x00FF00u);
    EXPECT_EQ(r.typeface[0], kBold | kItalics);
}

TEST_F(VbbufTest, PercentageColourFallsBackToTheBandDefault)
{
    // Band 1 is still unset here, so 90 must fall back to a default colour and not to
    // kColourUnset.
    const Colour unsetBand = GetAPercentageColour(90);
    EXPECT_NE(unsetBand, kColourUnset);
    TPercentColourRangesRec ranges = GetPercentColourRanges();
    ranges.band[1] = 0x0000FF;
    SetPercentColourRanges(ranges);
    // Per these checks band 1 covers 34 to 67 inclusive: 34, 40 and 67 take its colour, 68 does
    // not.
    EXPECT_EQ(GetAPercentageColour(40), 0x0000FFu);
    EXPECT_EQ(GetAPercentageColour(34), 0x0000FFu);
    EXPECT_EQ(GetAPercentageColour(67), 0x0000FFu);
    EXPECT_NE(GetAPercentageColour(68), 0x0000FFu);
    // Changing band 1 leaves the fallback for 90 as it was.
    EXPECT_EQ(GetAPercentageColour(90), unsetBand);
}

TEST_F(VbbufTest, UnSetWndForgetsOnlyThatWindow)
{
    SetActiveMainToolWindow(1, 10);
    SetActiveChildToolWindow(1, 11);
    // Only the child slot of tool 1 held window 11, so only that slot is cleared.
    UnSetWnd(1, 11);
    EXPECT_EQ(GetActiveMainToolWindow(1), 10u);
    EXPECT_EQ(GetActiveChildToolWindow(1), 0u);
    // Window 10 belongs to tool 1, not tool 2, so this call leaves tool 1's main window in place.
    UnSetWnd(2, 10);
    EXPECT_EQ(GetActiveMainToolWindow(1), 10u);
}

TEST_F(VbbufTest, AnotherProcessSeesValuesAtOnce)
{
    // A non-ASCII path checks that text survives the shared field and the helper's UTF-8 output
    // unchanged.
    SetUserReadWriteFolder(QStringLiteral("/data/ünïcode folder"));
    EXPECT_EQ(Probe({ QStringLiteral("get-folder") }), QStringLiteral("/data/ünïcode folder"));
    int rc = -1;
    // The helper's write must be visible here right after it exits, with no step in between.
    Probe({ QStringLiteral("set-folder"), QStringLiteral("/from/probe") }, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(GetUserReadWriteFolder(), QStringLiteral("/from/probe"));
    SetShellWnd(4242);
    EXPECT_EQ(Probe({ QStringLiteral("get-shell") }), QStringLiteral("4242"));
}

TEST_F(VbbufTest, TwoSessionsNeverSeeEachOther)
{
    // The test expects that, while the inner session exists, a fresh attach finds none of this
    // session's values and the helper cannot see them either.
    SetUserReadWriteFolder(QStringLiteral("/session/one"));
    {
        vb::test::TestSession other;
        DetachVbbufSharing();
        ASSERT_TRUE(SetupVbbufSharing());
        EXPECT_NE(GetUserReadWriteFolder(), QStringLiteral("/session/one"));
        EXPECT_NE(Probe({ QStringLiteral("get-folder") }), QStringLiteral("/session/one"));
        SetUserReadWriteFolder(QStringLiteral("/session/two"));
        UnlinkVbbuf();
        DetachVbbufSharing();
    }
    // After the inner session's segment is unlinked, reattaching must find the first session's
    // value again.
    ASSERT_TRUE(SetupVbbufSharing());
    EXPECT_EQ(GetUserReadWriteFolder(), QStringLiteral("/session/one"));
    EXPECT_EQ(Probe({ QStringLiteral("get-folder") }), QStringLiteral("/session/one"));
}

TEST_F(VbbufTest, LockHeldByADeadProcessIsRecovered)
{
    SetIgnoreTagsSpan(321);
    int rc = -1;
    // The helper exits with code 0 after its command, which by its name ends while it still holds
    // the lock.
    Probe({ QStringLiteral("die-holding-lock") }, &rc);
    EXPECT_EQ(rc, 0);
    // Would hang here if the lock stayed with the dead process.
    EXPECT_EQ(GetIgnoreTagsSpan(), 321);
    EXPECT_TRUE(SetIgnoreTagsSpan(322));
    // The helper must also get through the lock and print the same folder as this process.
    EXPECT_EQ(Probe({ QStringLiteral("get-folder") }, &rc), GetUserReadWriteFolder());
}

// A segment left by another layout (other version, or smaller) is replaced by a fresh one.
TEST_F(VbbufTest, SegmentOfAnotherLayoutIsReinitialised)
{
    struct Case {
        const char *what;
        std::size_t size;
        std::uint32_t version;
        std::uint32_t state;
    };
    // Each case fails in exactly one way: a version one above kLayoutVersion; 64 bytes, smaller
    // than a Segment; or state 1 with right version and size, the case named initialiser died.
    const Case cases[] = {
        { "other version", sizeof(detail::Segment), detail::kLayoutVersion + 1, 2 },
        { "smaller", 64, detail::kLayoutVersion, 2 },
        { "initialiser died", sizeof(detail::Segment), detail::kLayoutVersion, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UnlinkVbbuf();
        DetachVbbufSharing();
        const std::string name = vb::platform::SessionShmName("vbbuf");
        vb::platform::SharedMemory old;
        // Created must be reported, showing the previous segment was really unlinked and this
        // header is the one SetupVbbufSharing meets.
        ASSERT_EQ(old.OpenOrCreate(name, c.size), vb::platform::SharedMemory::Result::Created);
        auto *h = static_cast<detail::SegmentHeader *>(old.data());
        *h = { detail::kMagic, c.version, c.size, c.state, 0 };
        // The body after the header is filled with 0x7F, so any field read without reinitialising
        // would differ from the defaults checked below (200 and 0).
        std::memset(static_cast<char *>(old.data()) + sizeof(*h), 0x7F, c.size - sizeof(*h));

        ASSERT_TRUE(SetupVbbufSharing());
        EXPECT_EQ(GetIgnoreTagsSpan(), 200);
        EXPECT_EQ(GetShellWnd(), 0u);
        SetUserReadWriteFolder(QStringLiteral("/fresh"));
        // The helper must attach to the new segment and not to one of the old layout.
        EXPECT_EQ(Probe({ QStringLiteral("get-folder") }), QStringLiteral("/fresh"));
    }
}

TEST_F(VbbufTest, RequestFromAnotherProcessReachesTheShell)
{
    vb::platform::MessageWindow shell;
    ASSERT_TRUE(shell.isValid()) << shell.errorString().toStdString();
    QSignalSpy spy(&shell, &vb::platform::MessageWindow::messageReceived);
    // Messages to the shell are delivered to this window through its id.
    SetShellWnd(shell.id());

    // The Controller clearing its own request posts nothing to itself.
    SetMyTempFilename(QString());
    // Waiting 50 ms gives a posted message time to arrive before asserting that none came.
    QTest::qWait(50);
    EXPECT_EQ(spy.count(), 0);

    int rc = -1;
    Probe({ QStringLiteral("set-request"), QStringLiteral("/texts/results.lst") }, &rc);
    EXPECT_EQ(rc, 0);
    VB_EXPECT_EQ_EVENTUALLY(spy.count(), 1, 5000);
    // The first argument of the message is checked against the value the test expects.
    EXPECT_EQ(spy.at(0).at(0).toUInt(), 5724u);
    EXPECT_EQ(GetMyTempFilename(), QStringLiteral("/texts/results.lst"));

    // Without a registered shell nobody is told.
    SetShellWnd(0);
    // With shell window 0 the helper's request is stored but no message arrives.
    Probe({ QStringLiteral("set-request"), QStringLiteral("again") }, &rc);
    QTest::qWait(50);
    EXPECT_EQ(spy.count(), 1);
}

} // namespace

#include "runtime/globals.h"
#include "vbbuf/shell_messages.h"

namespace
{

struct Received {
    quint32 msg, wParam, lParam;
};

// Copies the three arguments of each recorded signal into a Received and clears the spy, so later
// counts start from zero.
QList<Received> Take(QSignalSpy &spy)
{
    QList<Received> out;
    for (const QList<QVariant> &a : spy)
        out.append({ a.at(0).toUInt(), a.at(1).toUInt(), a.at(2).toUInt() });
    spy.clear();
    return out;
}

TEST_F(VbbufTest, ToolMessagesCarryOwnToolAndWindow)
{
    vb::platform::MessageWindow shell, tool, other;
    ASSERT_TRUE(shell.isValid() && tool.isValid() && other.isValid());
    QSignalSpy toShell(&shell, &vb::platform::MessageWindow::messageReceived);
    QSignalSpy toTool(&tool, &vb::platform::MessageWindow::messageReceived);
    QSignalSpy toOther(&other, &vb::platform::MessageWindow::messageReceived);
    SetShellWnd(shell.id());
    // The runtime globals are saved here and restored at the end, so later tests see their old
    // values.
    const auto oldTool = vb::runtime::mini_current_tool_var;
    const auto oldWnd = vb::runtime::mini_global_own_HWnd;
    vb::runtime::mini_current_tool_var = 1;
    vb::runtime::mini_global_own_HWnd = tool.id();

    // Two messages must reach the shell, the announcement before the command.
    EXPECT_TRUE(SendCommandToShell(561));
    VB_EXPECT_EQ_EVENTUALLY(toShell.count(), 2, 5000);
    QList<Received> r = Take(toShell);
    EXPECT_EQ(r[0].msg, 1252u); // announced first
    EXPECT_EQ(r[0].wParam, 1u);
    EXPECT_EQ(r[0].lParam, tool.id());
    EXPECT_EQ(r[1].msg, 1025u);
    // The command sits in the low 16 bits and the tool number above them: 561 | (1 << 16) = 66097.
    EXPECT_EQ(r[1].wParam, 561u | (1u << 16));
    EXPECT_EQ(r[1].lParam, tool.id());

    EXPECT_TRUE(SendRelayToShell(703));
    VB_EXPECT_EQ_EVENTUALLY(toShell.count(), 1, 5000);
    EXPECT_EQ(Take(toShell)[0].msg, 1256u);

    EXPECT_TRUE(SendCommandToSelf(233));
    VB_EXPECT_EQ_EVENTUALLY(toTool.count(), 1, 5000);
    EXPECT_EQ(Take(toTool)[0].wParam, 233u | (1u << 16));

    // Sending to the tool's own window or to window 0 is refused and returns false.
    EXPECT_FALSE(SendCommandToWindow(tool.id(), 233)); // never to itself
    EXPECT_FALSE(SendCommandToWindow(0, 233));
    EXPECT_TRUE(SendCommandToWindow(other.id(), 4620));
    VB_EXPECT_EQ_EVENTUALLY(toOther.count(), 1, 5000);
    // A message to another window also makes a tool send its announcement to the shell.
    VB_EXPECT_EQ_EVENTUALLY(toShell.count(), 1, 5000); // a tool announces itself first
    Take(toShell);

    // The Controller: no announcement, lParam 16, nothing sent to the shell by itself.
    vb::runtime::mini_current_tool_var = 16;
    vb::runtime::mini_global_own_HWnd = shell.id();
    EXPECT_FALSE(SendCommandToShell(1));
    EXPECT_TRUE(SendCommandToWindow(other.id(), 1350));
    VB_EXPECT_EQ_EVENTUALLY(toOther.count(), 2, 5000);
    EXPECT_EQ(toOther.at(1).at(2).toUInt(), 16u);
    // Waiting 30 ms lets any stray message reach the shell before the count of 0 is checked.
    QTest::qWait(30);
    EXPECT_EQ(toShell.count(), 0);

    vb::runtime::mini_current_tool_var = oldTool;
    vb::runtime::mini_global_own_HWnd = oldWnd;
}

} // namespace
