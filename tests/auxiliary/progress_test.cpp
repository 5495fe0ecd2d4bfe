/*
 * Tests the progress reporter and the progress window's logic without real windows. TProgressClass
 * gets a ProgressEnvironment whose callbacks record into FakeProgram, so each test compares the
 * command codes posted in order, the stored parameter blocks and the panels of FakeBar.
 * TProgressWindowLogic is driven through WindowFixture, which replaces the shared block, the
 * memory figures, posting and the clock. The fixture sets the clock and resets the highest speed
 * before each test, because that speed lasts from one job to the next. A last test parses memory
 * figures from text.
 */
#include "auxiliary/progress.h"
#include "auxiliary/progress_support.h"
#include "auxiliary/progress_window_logic.h"

#include "runtime/globals.h"
#include "runtime/messages.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace vb::auxiliary;

namespace
{

// One recorded post: target window, message, wParam and lParam as handed to the post callback.
// code() keeps the low 16 bits of wParam, where the tests look for the command code; bits 16 to 23
// are read separately as the sending tool.
struct Posted {
    std::uint32_t window, msg, wParam, lParam;
    std::uint16_t code() const { return wParam & 0xFFFF; }
};

// A program with its own window 77 beside the Controller's window 5.
struct FakeProgram {
    // Every post in call order; codes() reduces it to the list the tests compare with Codes.
    std::vector<Posted> posted;
    // Each parameter block passed to setProgressParams, so back() is the latest one.
    std::vector<vb::vbbuf::tProgressParams> stored;
    // Title and text of each message box requested, in order; the tests check the text in second.
    std::vector<std::pair<QString, QString>> boxes;
    // Counts of halt and yield calls; the first test expects yields to stay even.
    int halts = 0, yields = 0;
    // Returned by ownWindow and controllerWindow; tests set own to the controller's window or to 0
    // to check that nothing is posted then.
    std::uint32_t own = 77, controller = 5;

    // The callbacks capture this, so the FakeProgram must outlive the TProgressClass built from
    // the environment. Posting always reports success, and the two bring-to-front callbacks do
    // nothing.
    ProgressEnvironment env()
    {
        ProgressEnvironment e;
        e.yield = [this] { ++yields; };
        e.setProgressParams = [this](const vb::vbbuf::tProgressParams &p) { stored.push_back(p); };
        e.ownWindow = [this] { return own; };
        e.controllerWindow = [this] { return controller; };
        // Tool 1 is the value the first test expects in bits 16 to 23 of wParam.
        e.ownTool = [] { return std::uint8_t(1); };
        e.post = [this](std::uint32_t w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
            posted.push_back({ w, m, wp, lp });
            return true;
        };
        e.messageBox = [this](const QString &t, const QString &x) { boxes.emplace_back(t, x); };
        e.halt = [this] { ++halts; };
        e.bringApplicationToFront = [] {};
        e.bringProgressWindowToFront = [] {};
        return e;
    }
    std::vector<std::uint16_t> codes() const
    {
        std::vector<std::uint16_t> c;
        for (const Posted &p : posted)
            c.push_back(p.code());
        return c;
    }
};

// Keeps the last style, progress value and text given to each panel index. PanelCount returns
// panels, so setting it to 0 makes the reporter post to the progress window instead, as the end of
// StatusBarPanels shows.
struct FakeBar final : ProgressStatusBar {
    int panels = 12;
    std::map<int, QString> text;
    std::map<int, int> progress, style;
    int PanelCount() const override { return panels; }
    void SetPanelStyle(int panel, int s) override { style[panel] = s; }
    void SetPanelProgress(int panel, int p) override { progress[panel] = p; }
    void SetPanelText(int panel, const QString &t) override { text[panel] = t; }
};

using Codes = std::vector<std::uint16_t>;

} // namespace

// Checks the codes each report posts, that a repeated equal percentage is not passed on, and that
// long texts are cut.
TEST(ProgressReporter, ToolMessagesCarryCodeSenderAndWindow)
{
    FakeProgram program;
    TProgressClass progress(program.env());
    // Showing posts 6100 then 6112 to the controller's window 5 with message 1025. wParam carries
    // tool 1 in bits 16 to 23 and lParam the own window 77. The centre point is stored in the
    // block.
    progress.ClearAllAndShow(QPoint(300, 200), AtShell);
    EXPECT_EQ(program.codes(), (Codes { 6100, 6112 }));
    EXPECT_EQ(program.stored.back().centre_x, 300);
    const Posted &first = program.posted.front();
    EXPECT_EQ(first.window, 5u);
    EXPECT_EQ(first.msg, 1025u);
    EXPECT_EQ((first.wParam >> 16) & 0xFF, 1u); // the sender's tool
    EXPECT_EQ(first.lParam, 77u); // the sender's window

    // Cleared so the comparison below covers only the reports that follow.
    program.posted.clear();
    EXPECT_TRUE(progress.ThisPercent(40));
    EXPECT_FALSE(progress.ThisPercent(40)); // unchanged: not passed on
    EXPECT_TRUE(progress.OverallPercent(10));
    EXPECT_FALSE(progress.OverallPercent(10));
    progress.ProgressShortMessageOutOf("file 3", 3, 0); // no bar change without a total
    progress.ProgressShortMessageOutOf("file 3", 3, 4);
    progress.RunningWords(1000);
    progress.ProgressLongMessage("long");
    progress.Memory();
    progress.ShowTimeToGo();
    progress.ClearBarsOnly();
    // Traced in order: 6104 and 6105 for the two percentages. Then 6113 for the short message with
    // total 0. With total 4 the same call gives 6113 and then 6104. Next come 6108 for running
    // words, 6106 for the long message, 6101 for memory and 6102 for time to go. ClearBarsOnly
    // ends with 6104 and 6105.
    EXPECT_EQ(program.codes(),
        (Codes { 6104, 6105, 6113, 6113, 6104, 6108, 6106, 6101, 6102, 6104, 6105 }));
    EXPECT_EQ(program.stored.back().running_words, 1000);
    EXPECT_EQ(program.yields % 2, 0); // the queue runs before and after every notification

    // Texts are cut to 200 characters, zero-filled behind.
    progress.ProgressShortMessage(QString(300, QChar('x')));
    // The field holds 201 units; the 300 characters are cut to 200 and index 200 keeps the
    // terminating zero.
    EXPECT_EQ(QString::fromUtf16(program.stored.back().short_message).size(), 200);
    EXPECT_EQ(program.stored.back().short_message[200], 0);
}

// Once hidden, reports still update the reporter's own block but post nothing. ShowTimeToGo is the
// one call still seen posted.
TEST(ProgressReporter, HiddenDropsEverythingUntilShownAgain)
{
    FakeProgram program;
    TProgressClass progress(program.env());
    progress.ClearAllAndShow(QPoint(0, 0), AtShell);
    progress.ThisPercent(50);
    program.posted.clear();
    progress.Hide();
    EXPECT_TRUE(progress.Hidden);
    // Hide resets the bars before it hides, then tells the window to go.
    EXPECT_EQ(program.codes(), (Codes { 6104, 6107 }));
    program.posted.clear();
    progress.ProgressShortMessage("quiet");
    // The text still reaches fparams, the reporter's own parameter block, even though nothing is
    // posted.
    EXPECT_EQ(QString::fromUtf16(progress.fparams.short_message), "quiet");
    EXPECT_TRUE(program.posted.empty());
    progress.ShowTimeToGo();
    EXPECT_EQ(program.codes(), (Codes { 6102 }));
}

TEST(ProgressReporter, NoMessagesFromTheControllerItselfOrWithoutAWindow)
{
    // Posting is skipped while the own window equals the controller's window, and again while it
    // is 0. Storing the block goes on.
    FakeProgram program;
    program.own = program.controller;
    TProgressClass progress(program.env());
    progress.ClearAllAndShow(QPoint(0, 0), AtShell);
    progress.ThisPercent(5);
    EXPECT_TRUE(program.posted.empty());
    EXPECT_FALSE(program.stored.empty()); // the block is still stored for the window
    program.own = 0;
    progress.ThisPercent(6);
    EXPECT_TRUE(program.posted.empty());

    // The Controller may take its own reports straight to its progress window.
    FakeProgram controller;
    controller.own = controller.controller;
    ProgressEnvironment env = controller.env();
    std::vector<std::uint32_t> delivered;
    // Only the code is recorded; the other two arguments are ignored. The codes arrive in the same
    // order a post would carry them.
    env.deliverToOwnProgressWindow
        = [&](std::uint32_t code, std::uint32_t, std::uint32_t) { delivered.push_back(code); };
    TProgressClass inController(env);
    inController.ClearAllAndShow(QPoint(0, 0), AtShell);
    EXPECT_TRUE(controller.posted.empty());
    EXPECT_EQ(delivered, (std::vector<std::uint32_t> { 6100, 6112 }));
}

// With AtStatusBar and a bar that has panels, percentages and messages go to the panels and
// nothing is posted.
TEST(ProgressReporter, StatusBarPanels)
{
    FakeProgram program;
    FakeBar bar;
    TProgressClass progress(program.env());
    progress.SetProgressStatusBar(&bar);
    progress.ClearAllAndShow(QPoint(0, 0), AtStatusBar);
    // Showing on the status bar switches the this-file panel to the progress style.
    EXPECT_EQ(bar.style[PanelThisFile], kPanelStyleProgress);
    progress.ThisPercent(30);
    progress.OverallPercent(60);
    progress.ProgressShortMessage("short");
    progress.ProgressLongMessage("long");
    EXPECT_EQ(bar.progress[PanelThisFile], 30);
    EXPECT_EQ(bar.progress[PanelOverall], 60);
    EXPECT_EQ(bar.text[PanelShortMessage], "short");
    EXPECT_EQ(bar.text[PanelLongMessage], "long");
    EXPECT_TRUE(program.posted.empty());

    // As text: "n%", or empty below 1.
    progress.fuse_statusbar_progress_THIS = false;
    progress.ThisPercent(7);
    EXPECT_EQ(bar.text[PanelThisFile], "7%");
    progress.ThisPercent(0);
    EXPECT_EQ(bar.text[PanelThisFile], "");

    // ShowError only shows a box; FatalError also halts, exactly once here.
    progress.ShowError("bad file");
    ASSERT_EQ(program.boxes.size(), 1u);
    EXPECT_EQ(program.boxes[0].second, "bad file");
    EXPECT_EQ(program.halts, 0);
    progress.FatalError("cannot go on");
    EXPECT_EQ(program.halts, 1);

    // Hide returns the overall panel to text style and empties the long message panel.
    progress.Hide();
    EXPECT_EQ(bar.style[PanelOverall], kPanelStyleText);
    EXPECT_EQ(bar.text[PanelLongMessage], "");

    // A status bar without panels: progress goes to the progress window instead.
    FakeProgram other;
    FakeBar empty;
    empty.panels = 0;
    TProgressClass second(other.env());
    second.SetProgressStatusBar(&empty);
    second.ClearAllAndShow(QPoint(0, 0), AtStatusBar);
    second.ThisPercent(12);
    // With 0 panels, the show and the percentage are posted as 6100, 6112 and 6104, and no panel
    // receives progress.
    EXPECT_EQ(other.codes(), (Codes { 6100, 6112, 6104 }));
    EXPECT_TRUE(empty.progress.empty());
}

namespace
{

// Runs TProgressWindowLogic with a clock read from now in milliseconds, which the tests advance by
// hand. Each read of the block returns a copy of block. getMemory reports 8000 and 2000, and the
// own window is 5.
struct WindowFixture {
    std::int64_t now = 1000000;
    vb::vbbuf::tProgressParams block {};
    std::vector<Posted> posted;
    TProgressWindowLogic logic;

    // logic is built from hooks() in the initialiser list, before the body replaces the clock and
    // clears the highest speed.
    WindowFixture()
        : logic(hooks())
    {
        SetTimingClockForTesting([this] { return now; });
        TProgressWindowLogic::ResetHighestSpeedForTesting();
    }
    // The clock lambda refers to this fixture, so the destructor hands over an empty function in
    // its place.
    ~WindowFixture() { SetTimingClockForTesting({}); }
    TProgressWindowLogic::Hooks hooks()
    {
        TProgressWindowLogic::Hooks h;
        h.getProgressParams = [this] { return block; };
        h.getMemory = [] { return std::optional<MemoryStatus>(MemoryStatus { 8000, 2000 }); };
        h.ownWindow = [] { return 5u; };
        h.post = [this](std::uint32_t w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
            posted.push_back({ w, m, wp, lp });
            return true;
        };
        h.bringApplicationToFront = [] {};
        return h;
    }
    // Sends 6112 with the tool in wParam and the sender in lParam. The logic remembers that sender
    // as the window that gets stop choices.
    void start(int tool = 1, std::uint32_t sender = 77)
    {
        logic.HandleOne(6112, vb::runtime::MakeCommandWParam(6112, std::uint8_t(tool)), sender);
    }
};

} // namespace

TEST(ProgressWindow, StartPlacesTheWindowAndResetsTheControls)
{
    WindowFixture fx;
    fx.logic.state.shortMessage = "old";
    fx.logic.state.overallPercent = 80;
    fx.block.centre_x = 100; // near the top-left corner: placed at 0, not negative
    fx.block.centre_y = 50;
    fx.start();
    EXPECT_EQ(fx.logic.state.left, 0);
    EXPECT_EQ(fx.logic.state.top, 0);
    EXPECT_EQ(fx.logic.state.shortMessage, "");
    EXPECT_EQ(fx.logic.state.overallPercent, 0);
    // 25 is 2000 of 8000 from getMemory.
    EXPECT_EQ(fx.logic.state.memoryPercent, 25);
    EXPECT_EQ(fx.logic.state.speedMaximum, 6); // nint(5.0 x 1.15)
    fx.block.centre_x = 1000;
    fx.block.centre_y = 600;
    fx.start();
    // The logic's window of 420 by 220 is centred on the point: left 1000 − 210 = 790, top 600 −
    // 110 = 490.
    EXPECT_EQ(fx.logic.state.left, 1000 - 420 / 2);
    EXPECT_EQ(fx.logic.state.top, 600 - 220 / 2);

    fx.block.this_percent = 33;
    fx.block.overall_percent = 12;
    std::u16string text = u"reading";
    std::copy(text.begin(), text.end(), fx.block.long_message);
    // Each code makes the logic read the block again. After these four, the window is visible and
    // holds 33, 12 and the long text.
    fx.logic.HandleOne(6100, 0, 0);
    fx.logic.HandleOne(6104, 0, 0);
    fx.logic.HandleOne(6105, 0, 0);
    fx.logic.HandleOne(6106, 0, 0);
    EXPECT_TRUE(fx.logic.state.visible);
    EXPECT_EQ(fx.logic.state.individualPercent, 33);
    EXPECT_EQ(fx.logic.state.overallPercent, 12);
    EXPECT_EQ(fx.logic.state.longMessage, "reading");
    // 6111 sets the individual percentage back to 0, and 6107 hides the window.
    fx.logic.HandleOne(6111, 0, 0);
    EXPECT_EQ(fx.logic.state.individualPercent, 0);
    fx.logic.HandleOne(6107, 0, 0);
    EXPECT_FALSE(fx.logic.state.visible);
}

TEST(ProgressWindow, SpeedAfterFiveSecondsTimeToGoAfterNinety)
{
    WindowFixture fx;
    fx.start();
    fx.block.running_words = 2000000;
    fx.block.overall_percent = 50;
    // At 5000 ms after the start, the speed stays hidden.
    fx.now += 5000;
    fx.logic.HandleOne(6108, 0, 0);
    EXPECT_FALSE(fx.logic.state.speedVisible);
    fx.now += 1000; // six seconds: 2 million words in 0.1 minute
    fx.logic.HandleOne(6108, 0, 0);
    EXPECT_TRUE(fx.logic.state.speedVisible);
    EXPECT_FLOAT_EQ(fx.logic.state.speed, 20.0f);
    EXPECT_TRUE(fx.logic.state.finishTime.isEmpty());
    fx.now += 84000; // 90 s: still nothing
    fx.logic.HandleOne(6102, 0, 0);
    EXPECT_TRUE(fx.logic.state.finishTime.isEmpty());
    fx.now += 10000; // 100 s at half way: about 100 s to go
    fx.logic.HandleOne(6102, 0, 0);
    // 100 s have passed at 50 % done, which leaves 100 × 50 / 50 = 100 s, shown as 0:01:40.
    EXPECT_TRUE(fx.logic.state.finishTime.contains("0:01:40"))
        << qPrintable(fx.logic.state.finishTime);

    // The highest speed outlives the job and scales the next speed bar.
    fx.start();
    EXPECT_FLOAT_EQ(TProgressWindowLogic::HighestSpeed(), 20.0f);
    EXPECT_EQ(fx.logic.state.speedMaximum, 23); // nint(20 x 1.15)
}

TEST(ProgressWindow, StopChoicesGoToTheRememberedSender)
{
    WindowFixture fx;
    // Before any start there is no tool to stop.
    fx.logic.state.chosenStopItem = 2;
    fx.logic.AdvGlowButtonSuspendClick();
    EXPECT_EQ(fx.logic.state.chosenStopItem, 0);
    EXPECT_TRUE(fx.posted.empty());

    fx.start(1, 77);
    // Each choice from 1 to 3 sets global_panic_state to that choice. It posts 6119 + choice, that
    // is 6120, 6121 or 6122, to the remembered sender 77. It also puts a stopping text in the
    // short message.
    for (int choice : { 1, 2, 3 }) {
        fx.logic.state.chosenStopItem = choice;
        fx.logic.AdvGlowButtonSuspendClick();
        EXPECT_EQ(vb::runtime::global_panic_state, choice);
        ASSERT_EQ(fx.posted.size(), static_cast<size_t>(choice));
        EXPECT_EQ(fx.posted.back().window, 77u);
        EXPECT_EQ(fx.posted.back().code(), 6119 + choice);
        EXPECT_FALSE(fx.logic.state.shortMessage.isEmpty());
    }
    // Choice 0 resets the panic state and posts nothing.
    fx.logic.state.chosenStopItem = 0;
    fx.logic.AdvGlowButtonSuspendClick();
    EXPECT_EQ(vb::runtime::global_panic_state, 0);
    EXPECT_EQ(fx.posted.size(), 3u);

    // A sender that is the Controller's own window gets nothing.
    fx.start(1, 5);
    fx.logic.state.chosenStopItem = 1;
    fx.logic.AdvGlowButtonSuspendClick();
    EXPECT_EQ(fx.posted.size(), 3u);
    // global_panic_state is a global, so it is put back to 0 for later tests.
    vb::runtime::global_panic_state = 0;
}

TEST(ProgressWindow, NothingWhileClosingDown)
{
    WindowFixture fx;
    fx.block.this_percent = 40;
    // While Global_ShellCloseDown is set, 6104 leaves the percentage at 0. The same holds below
    // while destroying is set.
    vb::runtime::Global_ShellCloseDown = true;
    fx.logic.HandleOne(6104, 0, 0);
    vb::runtime::Global_ShellCloseDown = false;
    EXPECT_EQ(fx.logic.state.individualPercent, 0);
    fx.logic.destroying = true;
    fx.logic.HandleOne(6104, 0, 0);
    EXPECT_EQ(fx.logic.state.individualPercent, 0);
    fx.logic.destroying = false;
    // With both flags clear, 6104 reads 40 from the block; tool 2 in wParam does not block it.
    fx.logic.HandleOne(6104, vb::runtime::MakeCommandWParam(6104, 2), 0);
    EXPECT_EQ(fx.logic.state.individualPercent, 40);
    EXPECT_FALSE(fx.logic.CaptionOnActivation().isEmpty());
    QString asked;
    // FormCloseQuery passes a question to the callback and returns its answer: false keeps the
    // window open and true lets it close.
    EXPECT_FALSE(TProgressWindowLogic::FormCloseQuery([&](const QString &q) {
        asked = q;
        return false;
    }));
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_TRUE(TProgressWindowLogic::FormCloseQuery([](const QString &) { return true; }));
}

TEST(ProgressSupport, MemoryFigures)
{
    // Figures are given in kB and returned in bytes. availablePhysical follows MemAvailable, not
    // MemFree.
    const auto m = ParseMemInfo("MemTotal:  16000 kB\nMemFree: 1 kB\nMemAvailable:   4000 kB\n");
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->totalPhysical, 16000u * 1024);
    EXPECT_EQ(m->availablePhysical, 4000u * 1024);
    // A figure that is not a number makes the whole parse return nothing.
    EXPECT_FALSE(ParseMemInfo("MemTotal: x kB\n").has_value());
    // Reads this machine's real figures, so only their presence is checked.
    EXPECT_TRUE(GetGlobalMemory().has_value());
}
