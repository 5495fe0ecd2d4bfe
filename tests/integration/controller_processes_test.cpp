// The Controller with real tool processes (the stand-in tool under the tools' names), and the
// Controller program itself started twice in one private session.

#include "wait_for.h"
#include "controller_processes.h"

#include "controller/controller_core.h"
#include "controller/controller_dialogs.h"
#include "controller/tool_launcher.h"
#include "controller/tool_window_list.h"
#include "controller/ui/main_window.h"
#include "platform/window_messages.h"
#include "runtime/messages.h"
#include "runtime/tools.h"
#include "textselection/shared_chosen_files.h"
#include "vbbuf/vbbuf.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace vb::controller;
using namespace vb::runtime;
using namespace vb::test;

TEST_F(ControllerWithTools, TheTallierButtonCountsItsWindowsAndTheCountGoes)
{
    auto *button = form->findChild<QToolButton *>(QStringLiteral("AdvGlowButtonTallier"));
    auto *badge = form->findChild<QLabel *>(QStringLiteral("BadgeTallier"));
    ASSERT_TRUE(button && badge);

    button->click(); // returns once the tool has announced itself
    EXPECT_TRUE(badge->isVisibleTo(form.get()));
    EXPECT_EQ(badge->text(), QStringLiteral("1"));
    button->click(); // a second process of the same tool
    EXPECT_EQ(badge->text(), QStringLiteral("2"));
    EXPECT_EQ(registry.CountOf(tool_tallier), 2);
    EXPECT_EQ(vb::vbbuf::GetToolsOpen(tool_tallier), 2);
    const QStringList windows = StartedWindows(world.toolLog(), tool_tallier);
    ASSERT_EQ(windows.size(), 2);

    // One tool closes: it reports 1636 and leaves the registry.
    const WindowId first = windows[0].toUInt();
    ASSERT_TRUE(vb::platform::PostWindowMessage(
        first, msg_command, MakeCommandWParam(cmd_close, tool_controller), tool_controller));
    VB_EXPECT_EQ_EVENTUALLY(badge->text(), QStringLiteral("1"), 10000);
    EXPECT_EQ(registry.List(tool_tallier).FirstWindow(), windows[1].toUInt());
    EXPECT_EQ(vb::vbbuf::GetToolsOpen(tool_tallier), 1);
}

TEST_F(ControllerWithTools, ClosingWithToolsOpenAsksAndYesClosesEveryTool)
{
    ASSERT_TRUE(core.LaunchTool(tool_tallier));
    ASSERT_TRUE(core.LaunchTool(tool_salient));
    QStringList questions;
    DialogAnswer answer = DialogAnswer::No;
    ControllerDialogs().confirm = [&](const QString &text, int) {
        questions << text;
        return answer;
    };

    form->close();
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("These tools are open: Tallier, Salient.")));
    QTest::qWait(300);
    EXPECT_TRUE(LinesStarting(world.toolLog(), QStringLiteral("received 1025 1350")).isEmpty());

    answer = DialogAnswer::Yes;
    form->close();
    EXPECT_FALSE(form->isVisible());
    // Every tool window was told at least once, and the tools went within the wait.
    const QStringList told
        = LinesStarting(world.toolLog(), QStringLiteral("received 1025 1350 16 16"));
    EXPECT_GE(told.size(), 2);
    EXPECT_EQ(registry.CountOf(tool_tallier) + registry.CountOf(tool_salient), 0);
    VB_EXPECT_EQ_EVENTUALLY(ExitedTools(), 2, 10000);
}

TEST_F(ControllerWithTools, AToolThatNeverAnnouncesItselfReleasesTheWaitAfter30Seconds)
{
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(100);
    // During the wait another tool becomes active: its message is handled at once.
    int toolSeenDuringWait = -1;
    QTimer::singleShot(1000, [&] {
        vb::platform::PostWindowMessage(form->windowId(), msg_tool_active, tool_chargrams, 4242);
    });
    QTimer::singleShot(2000, [&] { toolSeenDuringWait = current_tool_var; });

    QElapsedTimer t;
    t.start();
    // The stand-in tool started this way sends nothing and ends.
    const bool up = core.LaunchTool(tool_tidier, QStringLiteral("--no-announce"));
    const qint64 waited = t.elapsed();
    EXPECT_FALSE(up);
    EXPECT_GE(waited, TToolLauncher::kDefaultWaitMs);
    EXPECT_LT(waited, TToolLauncher::kDefaultWaitMs + 3000);
    EXPECT_GE(ticks, 250); // the event loop kept running
    EXPECT_EQ(toolSeenDuringWait, tool_chargrams);
    EXPECT_EQ(registry.CountOf(tool_tidier), 0);
}

TEST_F(ControllerProgram, SecondStartsHandTheirRequestToTheFirst)
{
    first.start(program, { QStringLiteral("/log"), log });
    ASSERT_TRUE(first.waitForStarted(10000));
    VB_EXPECT_EVENTUALLY(vb::vbbuf::GetShellWnd() != 0 && vb::vbbuf::GetVShellInitialised(), 20000);
    const WindowId shell = vb::vbbuf::GetShellWnd();

    // A second start with a file: it ends showing nothing, the first opens the file with the
    // tool for its kind.
    const QString file = world.root() + QStringLiteral("/my words.lst");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("word\t1\n");
    }
    EXPECT_TRUE(SecondStart({ file }));
    EXPECT_EQ(vb::vbbuf::GetShellWnd(), shell);
    VB_EXPECT_EQ_EVENTUALLY(vb::vbbuf::GetToolsOpen(tool_tallier), 1, 20000);
    EXPECT_EQ(LogCount(QStringLiteral("External request: ") + file), 1);
    EXPECT_EQ(LinesStarting(world.toolLog(), QStringLiteral("request ")),
        QStringList { QStringLiteral("request ") + file });

    // A second start without parameters only makes itself known.
    EXPECT_TRUE(SecondStart({}));
    VB_EXPECT_EQ_EVENTUALLY(LogCount(QStringLiteral("Verbar started again")), 1, 10000);
    EXPECT_EQ(vb::vbbuf::GetToolsOpen(tool_tallier), 1);

    // Command 4602 starts the sender's large-button tool; a sender without one starts nothing.
    QProcess::execute(QStringLiteral(VB_BIN_DIR "/vbtool"),
        { QStringLiteral("--tool"), QStringLiteral("3"), QStringLiteral("--no-announce"),
            QStringLiteral("--send"), QStringLiteral("4602") });
    QProcess::execute(QStringLiteral(VB_BIN_DIR "/salient7"),
        { QStringLiteral("--no-announce"), QStringLiteral("--send"), QStringLiteral("4602") });
    VB_EXPECT_EQ_EVENTUALLY(vb::vbbuf::GetToolsOpen(tool_salient), 1, 20000);
    QTest::qWait(500);
    EXPECT_EQ(vb::vbbuf::GetToolsOpen(tool_chargrams), 0);

    // Command 952 ends the Controller; the tools are told to close.
    ASSERT_TRUE(vb::platform::PostWindowMessage(
        shell, msg_command, MakeCommandWParam(cmd_terminate, tool_chargrams), 0));
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(vb::vbbuf::GetShellWnd(), 0u);
    EXPECT_EQ(LogCount(QStringLiteral("Closing Verbarium Tools")), 1);
    VB_EXPECT_EQ_EVENTUALLY((LinesStarting(world.toolLog(), QStringLiteral("received 1025 1350 16 16")).size()), 2, 10000);
}

TEST_F(ControllerWithTools, ASavedResultsReportGoesToTheHistoryAndOpensNothing)
{
    const QString results = world.root() + QStringLiteral("/saved.lst");
    {
        QFile f(results);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the\t10\n");
    }
    // A tool stores the file name as the request text and reports 615.
    QProcess::execute(QStringLiteral(VB_BIN_DIR "/tallier7"),
        { QStringLiteral("--no-announce"), QStringLiteral("--file"), results,
            QStringLiteral("--send"), QStringLiteral("615") });
    VB_EXPECT_EQ_EVENTUALLY(form->last_history_file, results, 10000);
    QTest::qWait(600);
    // It was not taken for a second start asking to open the file.
    EXPECT_EQ(registry.CountOf(tool_tallier), 0);
    EXPECT_EQ(StartedWindows(world.toolLog(), tool_tallier).size(), 1); // the sender only
}

TEST_F(ControllerWithTools, AToolReadsItsChosenTextsWhenTold)
{
    ASSERT_TRUE(core.LaunchTool(tool_contexa));
    const WindowId tool = registry.List(tool_contexa).FirstWindow();
    ASSERT_NE(tool, 0u);

    QStringList texts;
    for (const char *name : { "a.txt", "b.txt", "c.txt" }) {
        QFile f(world.root() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("some words\n");
        texts << f.fileName();
    }
    vb::textselection::TSharedChosenFilesClass set(false, tool_contexa);
    for (const QString &t : texts)
        ASSERT_TRUE(set.ToolAddAFile(t));
    const QString chosen = world.root() + QStringLiteral("/contexa.chosen_texts");
    {
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(set.SaveToStream(f));
    }
    vb::vbbuf::SetChosenTextsFile(tool_contexa, chosen, set.Count());
    ASSERT_TRUE(TToolWindowHolder(tool, &registry.hooks()).TellACommand(cmd_choose_texts_1241));
    VB_EXPECT_EQ_EVENTUALLY((LinesStarting(world.toolLog(), QStringLiteral("texts "))), (QStringList { "texts 3" }), 10000);
}

TEST_F(ControllerProgram, AFirstRunSetsUpTheUserFolderAndOpensAStartUpRequest)
{
    const QString infoFile
        = world.root() + QStringLiteral("/config/verbarium7/settings_folder.ini");
    ASSERT_FALSE(QFile::exists(infoFile));
    // A plain-text request goes to the viewer, whatever the case of its extension.
    const QString notes = world.root() + QStringLiteral("/notes.TXT");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("some words\n");
    }
    first.start(program, { notes });
    ASSERT_TRUE(first.waitForStarted(10000));
    VB_EXPECT_EQ_EVENTUALLY(vb::vbbuf::GetToolsOpen(tool_viewer), 1, 20000);
    EXPECT_EQ(LinesStarting(world.toolLog(), QStringLiteral("request ")),
        QStringList { QStringLiteral("request ") + notes });
    // The first run recorded the user folder and copied the settings files into it.
    EXPECT_TRUE(QFile::exists(infoFile));
    EXPECT_TRUE(QFile::exists(world.root() + QStringLiteral("/docs/SAYINGS.TXT")));

    ASSERT_TRUE(vb::platform::PostWindowMessage(
        vb::vbbuf::GetShellWnd(), msg_command, MakeCommandWParam(cmd_terminate, tool_viewer), 0));
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
}
