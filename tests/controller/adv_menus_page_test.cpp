// The advanced settings window's menus page, driven offscreen by object names: the shortcut
// list, the right-click grid (drops, Delete, the arrow buttons) and shortcut drops with their
// conflict rule. Drops are made by calling the page's drop handling with the source line and
// the target row, as a finished drag does.

#include "controller_fixture.h"
#include "screenshots.h"

#include "controller/controller_dialogs.h"
#include "controller/menu_catalogue.h"
#include "controller/ui/adv_menus_page.h"
#include "runtime/messages.h"
#include "settings/settings_image.h"
#include "vbbuf/vbbuf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace vb::controller;
using namespace vb::vbbuf;

namespace
{

// Key codes built as kShortcutCtrl plus a key. The tests expect these as the default shortcuts of
// "Open..." (tag 3) and "Copy" (tag 22).
constexpr std::uint16_t kCtrlO = kShortcutCtrl + 'O';
constexpr std::uint16_t kCtrlC = kShortcutCtrl + 'C';

// Fixture for the menus-page tests. It records notices and tool commands, resets every menu
// shortcut to its default and empties the right-click menu. Only the dialog table is put back by
// the destructor; shortcuts and menu tags are instead reset by the next test's constructor.
class AdvMenusPage : public ::testing::Test
{
protected:
    AdvMenusPage()
    {
        saved = ControllerDialogs();
        ControllerDialogs().notice = [this](const QString &text) { notices << text; };
        SetMenuCurrentShortcutsToDefaultValues();
        ClearPopupMenuTagsInUse();
        // The hooks must be filled before Page() builds the page, since the page takes them when
        // constructed.
        hooks.tellTools = [this](std::uint16_t command) { told << command; };
    }
    ~AdvMenusPage() override { ControllerDialogs() = saved; }

    // The page set up with the right-click menu holding `tags`.
    TAdvMenusPage &Page(std::initializer_list<int> tags = {})
    {
        // Tags are added to the in-use set, never replaced. Tags from an earlier Page() call stay
        // unless cleared, as the arrow test does before its single-row check.
        for (int tag : tags)
            SetPopupMenuTagInUse(tag, true);
        // Each call destroys the previous page. The page has no parent here, and SetUp fills its
        // lists and grid.
        page = std::make_unique<TAdvMenusPage>(hooks, nullptr);
        page->SetUp();
        return *page;
    }
    QStringList GridCaptions() const
    {
        QStringList captions;
        // Reads column 0 of each grid row, the action caption, in display order.
        for (int row = 0; row < page->grid()->rowCount(); ++row)
            captions << page->grid()->item(row, 0)->text();
        return captions;
    }
    int CommandRow(const QString &text) const
    {
        const auto found = page->commandList()->findItems(text, Qt::MatchExactly);
        // Returns -1 when no line matches exactly.
        return found.isEmpty() ? -1 : page->commandList()->row(found.first());
    }
    int ShortcutRow(const QString &text) const
    {
        const auto found = page->shortcutList()->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? -1 : page->shortcutList()->row(found.first());
    }
    QString CommandShortcut(const QString &text) const
    {
        // The command line keeps its shortcut text in UserRole + 1; the visible text is "(Menu)
        // Caption".
        return page->commandList()->item(CommandRow(text))->data(Qt::UserRole + 1).toString();
    }
    void Click(const char *button)
    {
        auto *b = page->findChild<QAbstractButton *>(QLatin1String(button));
        // A missing button ends only this helper; the test goes on and fails on its later checks.
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }

    vb::test::PrivateWorld world;
    TControllerDialogs saved;
    TAdvancedSettingsHooks hooks;
    std::unique_ptr<TAdvMenusPage> page;
    QStringList notices;
    QList<std::uint16_t> told;
};

} // namespace

TEST_F(AdvMenusPage, ShortcutListOffersFunctionKeysAloneButLettersAndDigitsOnlyWithModifiers)
{
    Page();
    QStringList lines;
    for (int i = 0; i < page->shortcutList()->count(); ++i)
        lines << page->shortcutList()->item(i)->text();
    ASSERT_FALSE(lines.isEmpty());
    // Row 0 is "(none)". Dropping it onto a command removes that command's shortcut, as the drop
    // test shows.
    EXPECT_EQ(lines.first(), QStringLiteral("(none)"));
    // 27 named keys from 45 to 123 are longer than one character alone; 63 have names.
    EXPECT_EQ(lines.size(), 1 + 27 + 5 * 63);
    // In total 1 + 27 + 5 * 63 = 343 lines: 27 keys offered alone and 63 named keys in each of
    // five modifier groups. The groups are Ctrl, Shift+Ctrl, Alt, Ctrl+Alt and Shift+Ctrl+Alt;
    // Shift is never offered without Ctrl, and F13 and Space are not offered at all.
    for (const char *offered : { "F1", "F12", "Del", "Ins", "Num 0", "Ctrl+F1", "Shift+Ctrl+F1",
             "Alt+F1", "Ctrl+Alt+F1", "Shift+Ctrl+Alt+F1", "Ctrl+A", "Alt+5" })
        EXPECT_TRUE(lines.contains(QLatin1String(offered))) << offered;
    for (const char *absent : { "A", "5", "F13", "Shift+F1", "Shift+A", "Space" })
        EXPECT_FALSE(lines.contains(QLatin1String(absent))) << absent;
    // Modifier combinations in their order.
    EXPECT_LT(lines.indexOf("F12"), lines.indexOf("Ctrl+Ins"));
    // Each check puts a key of one group before a key of the following group, fixing the order:
    // alone, Ctrl, Shift+Ctrl, Alt, Ctrl+Alt, Shift+Ctrl+Alt.
    EXPECT_LT(lines.indexOf("Ctrl+F12"), lines.indexOf("Shift+Ctrl+Ins"));
    EXPECT_LT(lines.indexOf("Shift+Ctrl+F12"), lines.indexOf("Alt+Ins"));
    EXPECT_LT(lines.indexOf("Ctrl+Alt+F12"), lines.indexOf("Shift+Ctrl+Alt+Ins"));
}

TEST_F(AdvMenusPage, CommandListAndGridShowCaptionsAndShortcuts)
{
    // Tags 22, 3 and 1 appear in the grid as "Copy", "Open..." and "Save".
    Page({ 1, 3, 22 });
    // The command list has one line for each customisable tag in the catalogue.
    EXPECT_EQ(std::size_t(page->commandList()->count()), CustomisableMenuTags().size());
    EXPECT_EQ(CommandShortcut("(File) Open..."), QStringLiteral("Ctrl+O"));
    // "Print..." has no default shortcut, so its stored text is empty.
    EXPECT_EQ(CommandShortcut("(File) Print..."), QString());
    // The catalogue's order: by menu, then caption.
    EXPECT_EQ(GridCaptions(), QStringList({ "Copy", "Open...", "Save" }));
    EXPECT_EQ(page->grid()->horizontalHeaderItem(0)->text(), QStringLiteral("Action"));
    EXPECT_EQ(page->grid()->horizontalHeaderItem(1)->text(), QStringLiteral("Shortcut"));
    // Row 0 is "Copy", shown with its default Ctrl+C.
    EXPECT_EQ(page->grid()->item(0, 1)->text(), QStringLiteral("Ctrl+C"));
}

TEST_F(AdvMenusPage, ArrowButtonsExchangeRowsWrappingRoundAndTheSelectionFollows)
{
    // Rows start as Copy, Open..., Save. Up from row 0 swaps it with the last row, giving Save,
    // Open..., Copy with row 2 selected. Down from row 2 swaps it with row 0, giving the same
    // order with row 0 selected. From an inner row the selected row swaps with its neighbour, and
    // the selection moves with it.
    const struct {
        const char *button;
        int selected;
        QStringList after;
        int selectedAfter;
    } cases[] = {
        { "ButtonUp", 0, { "Save", "Open...", "Copy" }, 2 },
        { "ButtonDown", 2, { "Save", "Open...", "Copy" }, 0 },
        { "ButtonUp", 1, { "Open...", "Copy", "Save" }, 0 },
        { "ButtonDown", 0, { "Open...", "Copy", "Save" }, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.button) + " from row " + std::to_string(c.selected));
        // A fresh page each time. The tags are re-added, but they are the same three, so each case
        // starts from Copy, Open..., Save.
        Page({ 1, 3, 22 });
        page->grid()->selectRow(c.selected);
        // Cleared after the page is built, so only the click's own command is counted.
        told.clear();
        Click(c.button);
        EXPECT_EQ(GridCaptions(), c.after);
        EXPECT_EQ(page->grid()->currentRow(), c.selectedAfter);
        EXPECT_EQ(told, QList<std::uint16_t>({ vb::runtime::cmd_settings_changed }));
    }
    // A single row stays as it is.
    ClearPopupMenuTagsInUse();
    // With only tag 22 left in use, Up from row 0 would wrap onto the same row, so the grid is
    // unchanged.
    Page({ 22 });
    page->grid()->selectRow(0);
    Click("ButtonUp");
    EXPECT_EQ(GridCaptions(), QStringList({ "Copy" }));
}

TEST_F(AdvMenusPage, DroppedCommandJoinsTheRightClickMenuAndDeleteTakesItOut)
{
    // Only "Open..." (tag 3) starts in the grid.
    Page({ 3 });
    QListWidget *commands = page->commandList();
    // Only a command onto the grid, or a shortcut onto a command, is accepted.
    EXPECT_FALSE(page->DropOn(commands, CommandRow("(Edit) Copy"), commands, 0));
    // A command onto the command list, or a grid row onto the grid, is refused.
    EXPECT_FALSE(page->DropOn(page->grid(), 0, page->grid(), 0));
    // The program's menus (the main window's right-click menu) follow.
    QStringList applied;
    // The hook records the comma-joined captions given to the main window's right-click menu. It
    // is reset right after the drop so no later call reaches the lambda, which captures the local
    // `applied`.
    vb::settings::MenuHooks menuHooks;
    menuHooks.applyRightClickActions = [&applied](const QString &text) { applied << text; };
    vb::settings::SetMenuHooks(menuHooks);
    // Target row -1 is used, yet "Copy" still appears before "Open...": the grid keeps the
    // catalogue's order rather than the drop position.
    EXPECT_TRUE(page->DropOn(commands, CommandRow("(Edit) Copy"), page->grid(), -1));
    vb::settings::SetMenuHooks({});
    EXPECT_TRUE(GetPopupMenuTagInUse(22));
    EXPECT_EQ(GridCaptions(), QStringList({ "Copy", "Open..." }));
    EXPECT_EQ(applied, QStringList({ "Copy,Open..." }));

    // Delete reaches the grid as a key event. With row 1 ("Open...") selected, it removes that
    // command and unmarks tag 3, while tag 22 stays.
    page->grid()->setFocus();
    page->grid()->selectRow(1);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(page->grid(), &del);
    EXPECT_EQ(GridCaptions(), QStringList({ "Copy" }));
    EXPECT_FALSE(GetPopupMenuTagInUse(3));
    EXPECT_TRUE(GetPopupMenuTagInUse(22));

    // The menu holds ten commands at most, as the settings file does.
    for (int row = 0; page->grid()->rowCount() < 10; ++row)
        page->DropOn(commands, row, page->grid(), -1);
    // The loop above drops command rows 0, 1, 2, ... until the grid holds ten. "Open..." as an
    // eleventh is then refused, and its tag stays out.
    EXPECT_FALSE(page->DropOn(commands, CommandRow("(File) Open..."), page->grid(), -1));
    EXPECT_FALSE(GetPopupMenuTagInUse(3));
    EXPECT_EQ(page->grid()->rowCount(), 10);
}

TEST_F(AdvMenusPage, ShortcutDropsGiveTheCommandItsShortcutUnlessAnotherHoldsIt)
{
    // Only "Copy" (tag 22) is in the grid.
    Page({ 22 });
    QListWidget *shortcuts = page->shortcutList();
    // "Open..." holds Ctrl+O: "Copy" may not have it, and both stay as they were.
    EXPECT_FALSE(page->DropOn(
        shortcuts, ShortcutRow("Ctrl+O"), page->commandList(), CommandRow("(Edit) Copy")));
    // The refusal raises one notice naming the shortcut already held. Neither command's stored
    // shortcut changes.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains(QLatin1String("Ctrl+O"))) << notices.first().toStdString();
    EXPECT_EQ(GetMenuShortcut(22), kCtrlC);
    EXPECT_EQ(GetMenuShortcut(3), kCtrlO);
    EXPECT_EQ(CommandShortcut("(Edit) Copy"), QStringLiteral("Ctrl+C"));

    // A free shortcut onto the grid's row (the program's menus take it); "(none)" onto the
    // selected command line.
    int reloads = 0;
    // Counts reloads of the program's menu shortcuts; one accepted drop must cause exactly one.
    vb::settings::MenuHooks menuHooks;
    menuHooks.reloadMenuShortcuts = [&reloads] { ++reloads; };
    vb::settings::SetMenuHooks(menuHooks);
    // A free shortcut dropped onto grid row 0 goes to "Copy". The grid cell and the command line
    // both show it afterwards.
    EXPECT_TRUE(page->DropOn(shortcuts, ShortcutRow("Ctrl+F5"), page->grid(), 0));
    vb::settings::SetMenuHooks({});
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(GetMenuShortcut(22), kShortcutCtrl + 0x74);
    EXPECT_EQ(page->grid()->item(0, 1)->text(), QStringLiteral("Ctrl+F5"));
    EXPECT_EQ(CommandShortcut("(Edit) Copy"), QStringLiteral("Ctrl+F5"));
    page->commandList()->setCurrentRow(CommandRow("(File) Open..."));
    // Row 0 of the shortcut list is "(none)". With target row -1 the drop goes to the selected
    // command line, "Open...", whose shortcut becomes 0.
    EXPECT_TRUE(page->DropOn(shortcuts, 0, page->commandList(), -1));
    EXPECT_EQ(GetMenuShortcut(3), 0);
    // No shortcut line, or no command under the drop: nothing happens.
    EXPECT_FALSE(page->DropOn(shortcuts, -1, page->grid(), 0));
    // The grid has only row 0, so row 1 has no command under it and the drop does nothing.
    EXPECT_FALSE(page->DropOn(shortcuts, ShortcutRow("Ctrl+F6"), page->grid(), 1));

    // Restoring defaults puts back both shortcuts and refreshes the command list and the grid.
    Click("ButtonRestoreDefaults");
    EXPECT_EQ(GetMenuShortcut(22), kCtrlC);
    EXPECT_EQ(GetMenuShortcut(3), kCtrlO);
    EXPECT_EQ(CommandShortcut("(Edit) Copy"), QStringLiteral("Ctrl+C"));
    EXPECT_EQ(page->grid()->item(0, 1)->text(), QStringLiteral("Ctrl+C"));
}

TEST(Screenshots, AdvancedMenusPage)
{
    // Runs only when a screenshot folder is configured. Shortcuts are reset here and four tags are
    // marked in use, and nothing is restored afterwards.
    if (vb::test::screenshotDir().isEmpty())
        GTEST_SKIP() << "set VB_SCREENSHOT_DIR to write the screenshots";
    vb::test::PrivateWorld world;
    SetMenuCurrentShortcutsToDefaultValues();
    for (int tag : { 1, 3, 22, 103 })
        SetPopupMenuTagInUse(tag, true);
    TAdvancedSettingsHooks hooks;
    TAdvMenusPage page(hooks, nullptr);
    page.SetUp();
    page.resize(860, 520);
    // The page is shown on its own, without the settings window, and events are processed so it
    // paints before the save.
    page.show();
    QApplication::processEvents();
    EXPECT_TRUE(vb::test::save(page, QStringLiteral("advanced_menus_page.png")));
}
