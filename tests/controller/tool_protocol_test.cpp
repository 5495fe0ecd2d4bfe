// The tool-window registry, the launcher's wait and the Controller's handling of the tools'
// messages, with the programs and the window replaced by recorders.

#include "wait_for.h"
#include "controller_fixture.h"

#include "controller/controller_core.h"
#include "controller/controller_dialogs.h"
#include "controller/later_windows.h"
#include "controller/tool_launcher.h"
#include "controller/tool_window_list.h"
#include "runtime/messages.h"
#include "runtime/tools.h"
#include "vbbuf/vbbuf.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace vb::controller;
using namespace vb::runtime;

namespace
{

// Equality is defaulted so whole expected sequences of posts can be compared with one EXPECT_EQ.
struct Posted {
    WindowId window;
    std::uint32_t msg, wParam, lParam;
    bool operator==(const Posted &) const = default;
};

// Registry hooks that record instead of posting and reporting.
struct Recorder {
    // Posts in arrival order. The hook always reports success, so no caller here sees a failed
    // post.
    std::vector<Posted> posts;
    // Pairs of tool and open-window count, one for each change the registry reports.
    std::vector<std::pair<int, int>> reports;
    // The fixture copies this into mini_global_own_HWnd, so code that recognises the Controller's
    // own window sees this value.
    WindowId own = 1000;
    ToolRegistryHooks Hooks()
    {
        ToolRegistryHooks h;
        h.reportToolsOpen = [this](int t, int n) { reports.emplace_back(t, n); };
        h.post = [this](WindowId w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
            posts.push_back({ w, m, wp, lp });
            return true;
        };
        h.ownWindow = [this] { return own; };
        // A fixed style; TellingAToolWindow expects this 4 as the lParam of the relayed
        // style-change command.
        h.colourStyle = [] { return 4; };
        return h;
    }
    // Only msg_command posts to the given window count, and the command is the low 16 bits of
    // wParam, so relays are left out.
    std::vector<std::uint16_t> CommandsTo(WindowId w) const
    {
        std::vector<std::uint16_t> out;
        for (const auto &p : posts)
            if (p.window == w && p.msg == msg_command)
                out.push_back(static_cast<std::uint16_t>(p.wParam & 0xFFFF));
        return out;
    }
};

// A view that records what the protocol asked of the main window.
struct RecordingView : TControllerView {
    // Tests reset every counter at once by assigning a fresh RecordingView.
    int refreshes = 0, fronts = 0, closes = 0, terminates = 0, chosenButton = 0, resets = 0;
    std::vector<MainPage> pages;
    std::vector<QString> saved;
    void RefreshToolState() override { ++refreshes; }
    void BringToFront() override { ++fronts; }
    void ShowPage(MainPage p) override { pages.push_back(p); }
    void CloseMainWindow() override { ++closes; }
    void Terminate() override { ++terminates; }
    void ShowChosenTextsButton() override { ++chosenButton; }
    void ResetColours() override { ++resets; }
    void ResultsSaved(const QString &n) override { saved.push_back(n); }
};

// The launcher with its program start recorded.
struct Launches {
    // Each start as tool and parameters. The plain Hooks() cannot know the tool and records -1;
    // the fixture's start fills it in.
    std::vector<std::pair<int, QString>> started;
    TToolLauncher::Hooks Hooks()
    {
        TToolLauncher::Hooks h;
        // Tools up to 15 get an existing program and higher ones an empty name.
        // LaunchWaitsForTheAnnouncement expects LaunchTool(17) to fail for that reason.
        h.toolProgram
            = [](int tool) { return tool <= 15 ? QStringLiteral("/bin/true") : QString(); };
        h.start = [this](const QString &program, const QString &parameters) {
            Q_UNUSED(program);
            started.emplace_back(-1, parameters);
            return true;
        };
        h.fatalError = [](const QString &, const QString &) {};
        // Called while the launcher waits; LaunchWaitsForTheAnnouncement replaces it to count
        // steps and end the wait.
        h.waitStep = [] {};
        h.shellRegistered = [] { return true; };
        h.shellInitialised = [] { return true; };
        return h;
    }
};

class ToolProtocol : public ::testing::Test
{
protected:
    // Members are built in declaration order, so rec, launches, view, registry and launcher exist
    // before the registry, launcher and core take their hooks and addresses. Reordering the
    // declarations would hand out references to unbuilt members.
    ToolProtocol()
        : registry(rec.Hooks())
        , launcher(LauncherHooks(), 0)
        , core(registry, launcher, &view, CoreHooks())
    {
        // Tool 1 is current unless a test sets another.
        mini_global_own_HWnd = rec.own;
        current_tool_var = 1;
    }
    ~ToolProtocol() override
    {
        // These globals and the later-window slots outlive the fixture, so they are reset for the
        // next test.
        mini_global_own_HWnd = 0;
        file_reload[0] = file_reload[1] = file_reload[2] = 0;
        LaterWindows() = TLaterWindows();
    }
    TToolLauncher::Hooks LauncherHooks()
    {
        auto h = launches.Hooks();
        // Records the tool too: the tool is the program's index here.
        h.toolProgram = [this](int tool) {
            lastTool = tool;
            return tool <= 15 ? QStringLiteral("/bin/true") : QString();
        };
        h.start = [this](const QString &, const QString &parameters) {
            launches.started.emplace_back(lastTool, parameters);
            return true;
        };
        return h;
    }
    TControllerCore::Hooks CoreHooks()
    {
        TControllerCore::Hooks h;
        h.opensInTextEditor = [this](const QString &) { return textEditor; };
        // No message loop runs here, so waiting for messages returns at once.
        h.waitForMessages = [](int) {};
        return h;
    }
    // Sends what a started tool announces: its tool index as wParam and its window as lParam.
    void Started(int tool, WindowId w) { core.HandleMessage(msg_tool_started, tool, w); }
    void Command(std::uint16_t c, std::uint8_t sender, std::uint32_t lp = 0)
    {
        // Packs the command with the sender's tool index; lp carries a window for commands such as
        // the emptiness reports.
        core.HandleMessage(msg_command, MakeCommandWParam(c, sender), lp);
    }
    std::vector<int> LaunchedTools() const
    {
        std::vector<int> t;
        for (const auto &l : launches.started)
            t.push_back(l.first);
        return t;
    }

    // Declared first, so it is constructed before and destroyed after every other member.
    vb::test::PrivateWorld world;
    Recorder rec;
    Launches launches;
    int lastTool = -1;
    bool textEditor = false;
    RecordingView view;
    TToolWindowRegistry registry;
    TToolLauncher launcher;
    TControllerCore core;
};

} // namespace

TEST_F(ToolProtocol, RegistryListsOrderAndReportTheirLength)
{
    auto &list = registry.List(0);
    // A new window goes to the front, so after 11 and 12 the first is 12. A window already listed
    // is refused.
    EXPECT_TRUE(list.AddAWindow(11));
    EXPECT_TRUE(list.AddAWindow(12));
    EXPECT_FALSE(list.AddAWindow(11)); // already there
    EXPECT_EQ(list.FirstWindow(), 12u);
    // Activate brings 11 back to the front; reading past the end gives 0 instead of failing.
    list.Activate(11);
    EXPECT_EQ(list.WindowAt(0), 11u);
    EXPECT_EQ(list.WindowAt(1), 12u);
    EXPECT_EQ(list.WindowAt(2), 0u);
    EXPECT_EQ(list.IndexOfAWindow(99), -1);
    // No window is marked empty yet, so none is offered; after marking, 12 is returned.
    EXPECT_EQ(list.GetAnEmptyWindow(), 0u);
    list.SetEmptiness(12, true);
    EXPECT_EQ(list.GetAnEmptyWindow(), 12u);
    list.Delete(0);
    list.Delete(5); // out of range: nothing
    EXPECT_EQ(list.Count(), 1);
    // One report per real change in tool 0's count: add gives 1, add gives 2, delete gives 1. The
    // refused add and the out-of-range delete report nothing.
    const std::vector<std::pair<int, int>> expected { { 0, 1 }, { 0, 2 }, { 0, 1 } };
    EXPECT_EQ(rec.reports, expected);
    // Out-of-range tools share the list of "none".
    EXPECT_EQ(&registry.List(200), &registry.List(17));
    // Finalise ends with a report of 0 for tool 17 and leaves the lists empty.
    registry.Finalise();
    EXPECT_EQ(rec.reports.back(), std::make_pair(17, 0));
    EXPECT_EQ(registry.CountOf(0), 0);
}

TEST_F(ToolProtocol, TellingAToolWindow)
{
    TToolWindowHolder tool(55, &registry.hooks());
    EXPECT_TRUE(tool.TellACommand(233));
    EXPECT_TRUE(tool.TellACommand(703)); // as a style change
    // Window 0 and the Controller's own window are refused, so only the two posts to 55 appear.
    // Both carry sender 16; 233 has lParam 16 and 703 goes as msg_relay with colour style 4.
    EXPECT_FALSE(TToolWindowHolder(0, &registry.hooks()).TellACommand(233));
    EXPECT_FALSE(TToolWindowHolder(rec.own, &registry.hooks()).TellACommand(233));
    const std::vector<Posted> expected {
        { 55, msg_command, MakeCommandWParam(233, 16), 16 },
        { 55, msg_relay, MakeCommandWParam(703, 16), 4 },
    };
    EXPECT_EQ(rec.posts, expected);
}

TEST_F(ToolProtocol, StartedAndClosedToolsKeepTheRegistry)
{
    // Two windows for tool 0 and one for tool 1. Each start refreshes the buttons and answers the
    // launcher's wait.
    Started(0, 21);
    Started(0, 22);
    Started(1, 31);
    EXPECT_EQ(registry.CountOf(0), 2);
    EXPECT_EQ(registry.CountOf(1), 1);
    EXPECT_TRUE(launcher.ToolStarted());
    EXPECT_EQ(view.refreshes, 3);

    // A close without a window only refreshes the buttons.
    core.HandleMessage(msg_tool_closed, 0, 0);
    EXPECT_EQ(registry.CountOf(0), 2);
    EXPECT_EQ(view.refreshes, 4);

    // Closing 21 removes it and leaves 22 at the front.
    core.HandleMessage(msg_tool_closed, 0, 21);
    EXPECT_EQ(registry.CountOf(0), 1);
    EXPECT_EQ(registry.List(0).FirstWindow(), 22u);
    // A window that is not registered changes nothing.
    core.HandleMessage(msg_tool_closed, 0, 777);
    EXPECT_EQ(registry.CountOf(0), 1);
    // Tool identifiers beyond the table are ignored.
    Started(40, 41);
    // Index 17 holds the shared out-of-range list, which stays empty.
    EXPECT_EQ(registry.CountOf(17), 0);
}

TEST_F(ToolProtocol, ActiveToolReordersButNotFromTheControllerItself)
{
    Started(2, 51);
    Started(2, 52);
    // Activation makes the window's tool current and moves the window to the front of its list.
    core.HandleMessage(msg_tool_active, 2, 51);
    EXPECT_EQ(current_tool_var, 2);
    EXPECT_EQ(registry.List(2).FirstWindow(), 51u);
    // An activation naming the Controller's own window changes neither the current tool nor any
    // list.
    core.HandleMessage(msg_tool_active, 0, rec.own);
    EXPECT_EQ(current_tool_var, 2);
}

TEST_F(ToolProtocol, CommandTable)
{
    struct Case {
        std::uint16_t command;
        std::uint8_t sender;
        std::vector<MainPage> pages;
        int fronts;
    };
    current_tool_var = 2;
    // Each row gives the page expected and how many times the main window comes forward. 4600 and
    // 9999 bring nothing forward, and several commands share the Languages page.
    const Case cases[] = {
        { 66, 0, { MainPage::Salient }, 1 },
        { 110, 0, {}, 1 },
        { 111, 0, {}, 1 },
        { 495, 0, {}, 1 },
        { 5040, 0, {}, 1 },
        { 560, 0, { MainPage::Languages }, 1 },
        { 562, 0, {}, 1 },
        { 951, 0, { MainPage::About }, 1 },
        { 1130, 0, { MainPage::Languages }, 1 },
        { 1140, 0, { MainPage::Languages }, 1 },
        { 1230, 0, { MainPage::Languages }, 1 },
        { 1260, 0, { MainPage::Colours }, 1 },
        { 1600, 0, { MainPage::Folders }, 1 },
        { 4600, 0, {}, 0 },
        { 9999, 0, {}, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        // A fresh view per row keeps counts from adding up across rows.
        view = RecordingView();
        Command(c.command, c.sender);
        EXPECT_EQ(view.pages, c.pages);
        EXPECT_EQ(view.fronts, c.fronts);
    }
    view = RecordingView();
    Command(1261, 0);
    EXPECT_EQ(view.resets, 1);
    Command(1350, 0);
    EXPECT_EQ(view.closes, 1);
    Command(952, 0);
    EXPECT_EQ(view.terminates, 1);
    // None of these commands may start a tool.
    EXPECT_TRUE(launches.started.empty());
}

TEST_F(ToolProtocol, CommandsThatStartTools)
{
    // With sender 2, 4602 starts tool 2 with no parameters, the first expected start.
    Command(4602, 3); // no large button for sender 3
    EXPECT_TRUE(launches.started.empty());
    Command(4602, 2);
    Command(50, 0); // the dazazevance tool with the sender's program name
    // Command 155 starts tool 1 with " -F" when temp string 2 is empty and with " -Y" when it
    // holds text.
    vb::vbbuf::SetATempString(2, QString());
    Command(155, 0);
    vb::vbbuf::SetATempString(2, QStringLiteral("search"));
    Command(155, 0);
    const std::vector<std::pair<int, QString>> expected {
        { 2, QString() },
        { 1, QStringLiteral("tallier7") },
        { 1, QStringLiteral(" -F") },
        { 1, QStringLiteral(" -Y") },
    };
    EXPECT_EQ(launches.started, expected);
}

TEST_F(ToolProtocol, WindowEmptinessAndCommandsToTheCurrentTool)
{
    current_tool_var = 0;
    Started(0, 61);
    Started(0, 62);
    // 4600 marks the window in lParam as empty, and 4601 clears the mark.
    Command(4600, 0, 61);
    EXPECT_EQ(registry.List(0).GetAnEmptyWindow(), 61u);
    Command(4601, 0, 61);
    EXPECT_EQ(registry.List(0).GetAnEmptyWindow(), 0u);
    // A command for current tool 0 goes only to the front window of its list, 62, the later start.
    Command(701, 0);
    EXPECT_EQ(rec.CommandsTo(62), std::vector<std::uint16_t> { 701 });
    EXPECT_TRUE(rec.CommandsTo(61).empty());
}

TEST_F(ToolProtocol, RelaysBroadcastByListState)
{
    // Window 71 is also the sender in every relay below and still receives the command.
    Started(0, 71);
    Started(3, 72);
    Started(14, 73); // the version checker is never told
    struct Case {
        std::uint16_t command;
        int kind, reload;
        std::vector<std::uint16_t> told;
    };
    // kind picks the file_reload slot and reload its value; told is what 71 and 72 should get. 95,
    // 701 pass unchanged and 400 becomes 233. 25, 7 and 65 map to a command chosen by the slot's
    // value, or to nothing: 25 gives 234 with reload 1 and nothing with 0.
    const Case cases[] = {
        { 95, 0, 0, { 95 } },
        { 701, 0, 0, { 701 } },
        { 25, 0, 1, { 234 } },
        { 25, 0, 2, { 235 } },
        { 25, 0, 0, {} },
        { 7, 1, 1, { 236 } },
        { 7, 1, 2, { 237 } },
        { 65, 2, 1, { 238 } },
        { 65, 2, 2, { 239 } },
        { 65, 2, 3, {} },
        { 400, 0, 0, { 233 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        rec.posts.clear();
        file_reload[c.kind] = c.reload;
        core.HandleMessage(msg_relay, MakeCommandWParam(c.command, 0), 71);
        EXPECT_EQ(rec.CommandsTo(71), c.told);
        EXPECT_EQ(rec.CommandsTo(72), c.told);
        EXPECT_TRUE(rec.CommandsTo(73).empty());
        // Cleared so one row's reload value cannot leak into the next.
        file_reload[c.kind] = 0;
    }
}

TEST_F(ToolProtocol, CommandsForOtherWindowsGoToTheirSlots)
{
    std::vector<std::pair<AdvancedPage, int>> advanced;
    std::vector<std::uint32_t> progress;
    std::vector<int> reloads;
    auto &later = LaterWindows();
    // Each slot is replaced by a recorder; the fixture's destructor later puts a fresh
    // TLaterWindows back.
    later.openAdvancedSettings = [&](AdvancedPage p, int tab) { advanced.emplace_back(p, tab); };
    later.progressMessage
        = [&](std::uint32_t c, std::uint32_t, std::uint32_t) { progress.push_back(c); };
    later.chooseTextsExists = [] { return true; };
    later.chooseTextsReloadChosen = [&](int tool) { reloads.push_back(tool); };
    Command(1330, 0);
    Command(1460, 1);
    Command(2795, 2);
    Command(72, 0);
    Command(2880, 0);
    Command(1245, 0);
    Command(1265, 0);
    Command(1790, 0);
    Command(4440, 0);
    const std::vector<std::pair<AdvancedPage, int>> expected {
        { AdvancedPage::Lists, 2 },
        { AdvancedPage::Lists, 0 },
        { AdvancedPage::Lists, 1 },
        { AdvancedPage::Index, 0 },
        { AdvancedPage::Index, 0 },
        { AdvancedPage::FileDates, 0 },
        { AdvancedPage::Colours, 0 },
        { AdvancedPage::Tags, 0 },
        { AdvancedPage::Advanced, 0 },
    };
    EXPECT_EQ(advanced, expected);
    // Of these three, 6114 is not passed to the progress window.
    Command(6100, 1);
    Command(6113, 1);
    Command(6114, 1);
    EXPECT_EQ(progress, (std::vector<std::uint32_t> { 6100, 6113 }));
    view = RecordingView();
    // With the choose-texts window present, 561 reloads the sender's chosen texts and shows the
    // button without bringing the main window forward.
    Command(561, 2);
    EXPECT_EQ(reloads, std::vector<int> { 2 });
    EXPECT_EQ(view.chosenButton, 1);
    EXPECT_EQ(view.fronts, 0);
}

TEST_F(ToolProtocol, OpeningFilesByKind)
{
    QTemporaryDir dir;
    // One byte is written so each file exists when opened.
    auto make = [&](const char *name) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return path;
    };
    const QString lst = make("words.lst");
    const QString cnc = make("lines.CNC");
    const QString txt = make("plain.txt");
    const QString odd = make("thing.qqq");
    const QString zip = make("notbatch.zip");

    // The extension picks the tool and the path is passed in quotes; the list file also becomes
    // the shared temp file name.
    core.OpenAFile(lst);
    EXPECT_EQ(vb::vbbuf::GetMyTempFilename(), lst);
    core.OpenAFile(cnc); // extensions ignore case
    // The .qqq file and the plain archive start nothing. The missing .kws still starts tool 2 with
    // the bare path, and .txt starts tool 5 once the hook says it opens in a text editor.
    core.OpenAFile(odd);
    core.OpenAFile(zip); // not a batch-results archive
    const QString missing = dir.filePath(QStringLiteral("gone.kws"));
    core.OpenAFile(missing);
    textEditor = true;
    core.OpenAFile(txt);
    const std::vector<std::pair<int, QString>> expected {
        { 0, QLatin1Char('"') + lst + QLatin1Char('"') },
        { 1, QLatin1Char('"') + cnc + QLatin1Char('"') },
        { 2, missing }, // a missing file goes unquoted
        { 5, QLatin1Char('"') + txt + QLatin1Char('"') },
    };
    EXPECT_EQ(launches.started, expected);

    launches.started.clear();
    // Several dropped files start one tool, the one for the first file.
    core.OpenDroppedFiles({ lst, cnc, txt });
    ASSERT_EQ(launches.started.size(), 1u);
    EXPECT_EQ(launches.started[0].first, 0);
}

TEST_F(ToolProtocol, OpenToolsListAndClosing)
{
    EXPECT_TRUE(core.CloseQuery()); // nothing open: no question
    Started(0, 81);
    Started(1, 82);
    Started(1, 83);
    // Tool 14 is left out of the list and later gets no close command.
    Started(14, 84);
    EXPECT_EQ(core.OpenToolsList(), QStringLiteral("Tallier, Contexa (2 copies)"));

    QString asked;
    auto &dialogs = ControllerDialogs();
    const auto saved = dialogs;
    // The question must carry help context 1350; answering No cancels the close and posts nothing.
    dialogs.confirm = [&](const QString &text, int help) {
        asked = text;
        EXPECT_EQ(help, 1350);
        return DialogAnswer::No;
    };
    rec.posts.clear();
    EXPECT_FALSE(core.CloseQuery());
    EXPECT_TRUE(
        asked.startsWith(QStringLiteral("These tools are open: Tallier, Contexa (2 copies).\r")));
    EXPECT_TRUE(rec.posts.empty());

    // Yes: the close command goes to every tool window until they are gone or 2 s passed.
    dialogs.confirm = [](const QString &, int) { return DialogAnswer::Yes; };
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(core.CloseQuery());
    // The recorded posts never close any window, so CloseQuery returns only after the full
    // kCloseToolsMs.
    EXPECT_GE(t.elapsed(), TControllerCore::kCloseToolsMs);
    for (WindowId w : { 81u, 82u, 83u })
        EXPECT_FALSE(rec.CommandsTo(w).empty()) << w;
    EXPECT_TRUE(rec.CommandsTo(84).empty());
    // Restores the global dialog hooks for later tests.
    dialogs = saved;
}

TEST_F(ToolProtocol, LaunchWaitsForTheAnnouncement)
{
    Launches l;
    auto hooks = l.Hooks();
    int steps = 0;
    TToolLauncher *self = nullptr;
    // The third step announces the start, and steps reaches 4, one step past the announcement.
    hooks.waitStep = [&] {
        if (++steps == 3)
            self->SetToolStarted();
        QThread::msleep(5);
    };
    TToolLauncher waiting(hooks, 5000);
    self = &waiting;
    EXPECT_TRUE(waiting.LaunchTool(0));
    EXPECT_EQ(steps, 4);

    hooks.waitStep = [] { QThread::msleep(10); };
    // No announcement comes, so LaunchTool gives up after 150 ms and returns false.
    TToolLauncher silent(hooks, 150);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(silent.LaunchTool(0));
    EXPECT_GE(t.elapsed(), 150);

    // The Controller ending gives the wait up, and nothing starts afterwards.
    int abandonSteps = 0;
    TToolLauncher *ending = nullptr;
    // Abandon on the second step ends a 60 s wait early; the later call returns false with no
    // further step.
    hooks.waitStep = [&] {
        if (++abandonSteps == 2)
            ending->Abandon();
    };
    TToolLauncher endingLauncher(hooks, 60000);
    ending = &endingLauncher;
    t.restart();
    EXPECT_FALSE(endingLauncher.LaunchTool(0));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(endingLauncher.LaunchTool(0));
    EXPECT_EQ(abandonSteps, 2);

    // No program, or a program that failed to start.
    EXPECT_FALSE(silent.LaunchTool(17));
    QString fatal;
    // A failed start reports a fatal error naming the program, and LaunchTool returns false.
    hooks.start = [](const QString &, const QString &) { return false; };
    hooks.fatalError = [&](const QString &caption, const QString &text) {
        fatal = caption + QLatin1Char('|') + text;
    };
    TToolLauncher failing(hooks, 150);
    EXPECT_FALSE(failing.LaunchTool(3));
    EXPECT_EQ(fatal, QStringLiteral("Fatal Error|Can't start \r/bin/true"));
}

TEST_F(ToolProtocol, SavedResultsAreNotTakenForASecondStart)
{
    int handled = 0;
    QObject::connect(&core, &TControllerCore::externalRequestHandled, [&] { ++handled; });
    // A tool stores its results file (which announces no request) and reports it.
    vb::vbbuf::SetMyTempFilename(QStringLiteral("/tmp/results.lst"));
    // Command 615 with a results name in the buffer reaches the view as a saved file, not as a
    // request. The wait lets any queued handling run before counting.
    Command(615, 0, 91);
    QTest::qWait(500);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(view.saved, std::vector<QString> { QStringLiteral("/tmp/results.lst") });

    // A second start's request on its own is handled.
    vb::vbbuf::SetMyTempFilename(QString());
    // With the buffer empty the request is handled asynchronously, so the check polls for up to 5
    // s.
    core.HandleMessage(msg_external_request, 0, 0);
    VB_EXPECT_EQ_EVENTUALLY(handled, 1, 5000);
}
