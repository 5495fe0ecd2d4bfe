// The progress window of a Controller inside the test process, fed by real stand-in tools that
// report a long task (vbtool --report-progress) through the shared block and tool messages.

#include "controller_processes.h"
#include "wait_for.h"

#include "auxiliary/ui/form_progress.h"
#include "controller/later_windows.h"
#include "runtime/texts.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <list>

using namespace vb::test;

namespace
{

class ProgressWindowWithTools : public ControllerWithTools
{
protected:
    ProgressWindowWithTools()
    {
        // An earlier test's Controller closed down in this process; this one runs.
        Global_ShellCloseDown = false;
        // When the hook is unset, nothing is created, ProgressWindow() may give null, and each
        // test's ASSERT_NE(window, nullptr) fails at once.
        if (LaterWindows().createProgress)
            LaterWindows().createProgress();
        window = ProgressWindow();
    }
    ~ProgressWindowWithTools() override
    {
        // Each tool gets up to 10 s to end after terminate() before it is killed.
        for (QProcess &tool : tools) {
            tool.terminate();
            if (!tool.waitForFinished(10000))
                tool.kill();
        }
        DestroyProgressWindow();
    }
    // A stand-in tool that reports a task of `seconds`.
    void StartReporting(int tool, double seconds)
    {
        // emplace_back builds the QProcess in place and returns a reference that stays valid while
        // later tools are appended.
        QProcess &p = tools.emplace_back();
        // The tool's standard error goes straight to the test's own output, so its complaints show
        // up in a failing run.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(VB_BIN_DIR "/vbtool"),
            { QStringLiteral("--tool"), QString::number(tool), QStringLiteral("--report-progress"),
                QString::number(seconds) });
        // A failed ASSERT inside a void helper only leaves the helper, not the test that called
        // it.
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // Gives null when there is no window or no child of that name and type.
    template <class T> T *Control(const char *name) const
    {
        return window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    int Overall() const
    {
        // A missing bar gives -1, so waits such as Overall() >= 2 simply time out.
        auto *bar = Control<QProgressBar>("PCProgressBarOverall");
        return bar ? bar->value() : -1;
    }

    vb::auxiliary::TFormProgress *window = nullptr;
    std::list<QProcess> tools;
};

} // namespace

TEST_F(ProgressWindowWithTools, AToolsReportShowsAndStopAsapEndsItsWork)
{
    ASSERT_NE(window, nullptr);
    // The window's handle must be the one in the shared block, since tools find the progress
    // window there.
    EXPECT_EQ(vb::vbbuf::GetProgressWnd(), window->Handle());
    StartReporting(tool_tallier, 60);
    VB_EXPECT_EVENTUALLY(window->isVisible(), 20000);
    VB_EXPECT_EVENTUALLY(Overall() >= 2, 20000);
    EXPECT_TRUE(Control<QLabel>("LabelProgressShort")->text().startsWith(QStringLiteral("text ")));
    EXPECT_EQ(Control<QLabel>("LabelProgressLong")->text(),
        QStringLiteral("stand-in task of 60 seconds"));
    EXPECT_EQ(window->windowTitle(), Msgf(Text::VBToolProgress, Tool_Name(tool_tallier)));

    auto *suspend = Control<QPushButton>("AdvGlowButtonSuspend");
    // The first click shows the stop choices, and the second one acts on the chosen choice, Stop
    // ASAP. The tool logs exactly one stop with 6121 and one 1025 message carrying it, and no
    // "progress done", because its task did not run to the end.
    suspend->click();
    EXPECT_TRUE(Control<QGroupBox>("RadioGroupStop")->isVisible());
    Control<QRadioButton>("RadioButtonStopAsap")->click();
    suspend->click();
    VB_EXPECT_EQ_EVENTUALLY(
        LinesStarting(world.toolLog(), QStringLiteral("progress stopped")).size(), 1, 20000);
    EXPECT_EQ(LinesStarting(world.toolLog(), QStringLiteral("progress stopped")),
        QStringList { QStringLiteral("progress stopped 6121") });
    EXPECT_EQ(LinesStarting(world.toolLog(), QStringLiteral("received 1025 6121 ")).size(), 1);
    // The tool hid its progress: the window goes.
    VB_EXPECT_EVENTUALLY(!window->isVisible(), 20000);
    EXPECT_TRUE(LinesStarting(world.toolLog(), QStringLiteral("progress done")).isEmpty());
}

TEST_F(ProgressWindowWithTools, TwoToolsReportingAtOnceEachHaveALine)
{
    ASSERT_NE(window, nullptr);
    StartReporting(tool_tallier, 60);
    StartReporting(tool_salient, 60);
    auto *lines = Control<QTreeWidget>("ListReportingTools");
    VB_EXPECT_EQ_EVENTUALLY(lines->topLevelItemCount(), 2, 20000);
    EXPECT_TRUE(lines->isVisible());
    QStringList names;
    for (int i = 0; i < lines->topLevelItemCount(); ++i)
        names << lines->topLevelItem(i)->text(0);
    // The two tools announce themselves in either order, so both lists are sorted before they are
    // compared.
    names.sort();
    QStringList expected { Tool_Name(tool_tallier), Tool_Name(tool_salient) };
    expected.sort();
    EXPECT_EQ(names, expected);
    // Both keep reporting.
    VB_EXPECT_EVENTUALLY(lines->topLevelItem(0)->text(1) != QStringLiteral("0%")
            && lines->topLevelItem(1)->text(1) != QStringLiteral("0%"),
        20000);
}

TEST_F(ProgressWindowWithTools, AShortTaskEndsByItselfAndTheWindowGoes)
{
    ASSERT_NE(window, nullptr);
    // A 1.5 s task finishes well within the waits, so the tool reports done, the window hides, and
    // the window's task list is empty again.
    StartReporting(tool_contexa, 1.5);
    VB_EXPECT_EVENTUALLY(window->isVisible(), 20000);
    VB_EXPECT_EQ_EVENTUALLY(
        LinesStarting(world.toolLog(), QStringLiteral("progress done")).size(), 1, 20000);
    VB_EXPECT_EVENTUALLY(!window->isVisible(), 20000);
    EXPECT_EQ(window->Tasks().Count(), 0);
}
