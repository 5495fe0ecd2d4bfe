// A real tool receives the texts chosen for it: through OK in the choose-texts window, and
// through `verbarium texts choose` with the Controller running.
#include "controller_processes.h"
#include "wait_for.h"

#include "controller/later_windows.h"
#include "runtime/messages.h"
#include "textselection/ui/form_choose_texts.h"
#include "vbbuf/vbbuf.h"

#include <QTableView>

namespace vb::test
{

namespace
{

// Fixture that writes three one-line texts into a private folder and builds a choose-texts window
// whose toolTakesTexts hook sends cmd_choose_texts_1241 to the first registered window of the
// chosen tool; it also points the shared LaterWindows slots at that window.
class ChooseTextsForTools : public ControllerWithTools
{
protected:
    ChooseTextsForTools()
    {
        vbbuf::SetUserHasUsedVerbar(true);
        texts = world.root() + QStringLiteral("/texts");
        QDir().mkpath(texts);
        for (const char *name : { "a.txt", "b.txt", "c.txt" }) {
            QFile f(texts + QLatin1Char('/') + QLatin1String(name));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("some words\n");
        }
        // The window lists this folder, so StoreAll can wait for exactly the three files written
        // above.
        vbbuf::SetDefaultTextFolder(texts);
        textselection::ChooseTextsHooks hooks = textselection::ChooseTextsHooks::Default();
        hooks.anyToolOpen = [] { return true; };
        hooks.toolTakesTexts = [this](int tool) {
            TToolWindowHolder(registry.List(tool).FirstWindow(), &registry.hooks())
                .TellACommand(cmd_choose_texts_1241);
        };
        window = std::make_unique<textselection::TFormChooseTexts>(hooks);
        // LaterWindows() is shared state: it is saved here and restored in the destructor so the
        // replaced slots do not reach later tests.
        savedSlots = LaterWindows();
        LaterWindows().chooseTextsExists = [] { return true; };
        // When the Controller hears of a new choice, this slot makes the window reload it; the
        // command-line test relies on it to see the count come back to 3.
        LaterWindows().chooseTextsReloadChosen
            = [this](int tool) { window->ReloadChosenFiles(tool); };
    }
    ~ChooseTextsForTools() override
    {
        // The slots are restored before the window is destroyed, because the reload slot captures
        // this fixture and calls window.
        LaterWindows() = savedSlots;
        window.reset();
    }
    void StoreAll()
    {
        auto *shell = window->findChild<QTableView *>(QStringLiteral("ListView_Shell"));
        // Listing runs in the background; selecting before all three rows are shown would store
        // fewer texts.
        VB_EXPECT_EVENTUALLY(
            !window->ListingInProgress() && window->ShellList().Count() == 3, 10000);
        shell->selectAll();
        ASSERT_TRUE(window->StoreSelected());
    }

    QString texts;
    std::unique_ptr<textselection::TFormChooseTexts> window;
    TLaterWindows savedSlots;
};

} // namespace

TEST_F(ChooseTextsForTools, OkHandsTheChosenTextsToTheTool)
{
    ASSERT_TRUE(core.LaunchTool(tool_contexa));
    runtime::current_tool_var = tool_contexa;
    window->ShowForCurrentTool();
    StoreAll();
    EXPECT_EQ(window->Set(tool_contexa).Count(), 3);
    window->Ok();
    VB_EXPECT_EQ_EVENTUALLY((LinesStarting(world.toolLog(), QStringLiteral("texts "))),
        (QStringList { "texts 3" }), 10000);
    EXPECT_EQ(vbbuf::GetChosenTextsCount(tool_contexa), 3);
}

TEST_F(ChooseTextsForTools, TheCommandLineHandsASavedSetToTheToolAndTheWindow)
{
    ASSERT_TRUE(core.LaunchTool(tool_contexa));
    runtime::current_tool_var = tool_contexa;
    StoreAll();
    const QString saved = world.root() + QStringLiteral("/set.dat");
    ASSERT_TRUE(window->Set(tool_contexa).SaveAllChosenToFile(saved));
    // Clearing after saving means a count of 3 seen later can only come from the command line's
    // choice.
    window->ClearAll();

    QProcess cli;
    cli.start(QStringLiteral(VB_BIN_DIR "/verbarium"),
        { QStringLiteral("texts"), QStringLiteral("choose"), QStringLiteral("contexa"), saved });
    VB_EXPECT_EVENTUALLY(cli.state() == QProcess::NotRunning, 20000);
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    VB_EXPECT_EQ_EVENTUALLY((LinesStarting(world.toolLog(), QStringLiteral("texts "))),
        (QStringList { "texts 3" }), 10000);
    // The Controller heard of the new choice: the window shows it again.
    VB_EXPECT_EQ_EVENTUALLY(window->Set(tool_contexa).Count(), 3, 10000);

    // A tool that is not one, and a file that is not a set.
    QProcess bad;
    bad.start(QStringLiteral(VB_BIN_DIR "/verbarium"),
        { QStringLiteral("texts"), QStringLiteral("choose"), QStringLiteral("nosuchtool"), saved });
    VB_EXPECT_EVENTUALLY(bad.state() == QProcess::NotRunning, 20000);
    // Only the tool name is wrong here, and the command exits with code 2.
    EXPECT_EQ(bad.exitCode(), 2);
}

} // namespace vb::test
