// The menu bar, the right-click menu and context help of the main window.

#include "controller_fixture.h"

#include "auxiliary/languages.h"
#include "controller/controller_core.h"
#include "controller/menu_catalogue.h"
#include "controller/tool_launcher.h"
#include "controller/tool_window_list.h"
#include "controller/ui/help_window.h"
#include "controller/ui/main_window.h"
#include "runtime/messages.h"
#include "runtime/tools.h"
#include "settings/settings_file.h"
#include "settings/settings_image.h"
#include "vbbuf/vbbuf.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace vb::controller;

namespace
{

// Members are constructed in declaration order: module reads *store, and core uses registry and
// launcher declared above it. The constructor resets shortcuts to their defaults before the menus
// are set up. It gives the core its view before FormCreate. The destructor detaches the view
// before the form is destroyed.
class MainMenus : public ::testing::Test
{
protected:
    MainMenus()
        : store(MakeSharedMenuSettingsStore())
        , module(*store)
        , core(registry, launcher)
    {
        vb::vbbuf::SetMenuCurrentShortcutsToDefaultValues();
        module.SetUpCustomisableMenus();
        form = std::make_unique<TFormMainJan2012>(core, &module);
        core.SetView(form.get());
        form->FormCreate();
    }
    ~MainMenus() override
    {
        core.SetView(nullptr);
        form.reset();
    }
    QAction *Action(int tag)
    {
        // Menu items are named by tag, e.g. tag 22 gives "MenuItem22". Returns null when no item
        // has that tag.
        return form->findChild<QAction *>(QStringLiteral("MenuItem%1").arg(tag));
    }

    vb::test::PrivateWorld world;
    std::unique_ptr<MenuSettingsStore> store;
    TDataModuleVerbarium module;
    TToolWindowRegistry registry;
    TToolLauncher launcher;
    TControllerCore core;
    std::unique_ptr<TFormMainJan2012> form;
};

} // namespace

TEST_F(MainMenus, TheSettingsFileGivesTheMenusTheirShortcutsAndRightClickItems)
{
    ASSERT_NE(Action(22), nullptr);
    EXPECT_EQ(Action(22)->text(), QStringLiteral("&Copy"));
    // Copy is disabled because it is a tool's command. Tag 60, Colours, only shows a page and is
    // enabled.
    EXPECT_FALSE(Action(22)->isEnabled()); // a tool's command
    EXPECT_TRUE(Action(60)->isEnabled()); // "Colours" shows the colours page

    // A settings file with a shortcut for "Copy" and two right-click choices, read as at start.
    vb::settings::SettingsImage image = vb::settings::ImageFromBuffer();
    // Shortcuts are written as Name(tag):keys separated by commas. Tag 999 matches no item, and
    // only the Copy entry is checked.
    image.menu_shortcuts = QStringLiteral("Copy(22):Ctrl+K,Nothing(999):Ctrl+J");
    // The right-click entries appear under their names alone, Copy and Save, beside the Context
    // help item.
    image.right_click_actions = QStringLiteral("Copy: copy the selection,Save");
    const QString file = world.root() + QStringLiteral("/menus.ini");
    ASSERT_TRUE(vb::settings::WriteSettingsFileFromImage(file, image, {}));
    // Reads the file back as at start, which applies both strings to the menus.
    ASSERT_TRUE(vb::settings::ReadWriteIni(file, true));

    EXPECT_EQ(Action(22)->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    QStringList popup;
    for (QAction *a : form->findChild<QMenu *>(QStringLiteral("PopupMenuMain"))->actions())
        popup << a->text();
    EXPECT_TRUE(popup.contains(QStringLiteral("Context help")));
    EXPECT_TRUE(popup.contains(QStringLiteral("Copy")));
    EXPECT_TRUE(popup.contains(QStringLiteral("Save")));
    // Written back as the settings file keeps them.
    const auto &hooks = vb::settings::GetMenuHooks();
    ASSERT_TRUE(hooks.currentMenuShortcuts);
    EXPECT_TRUE(hooks.currentMenuShortcuts().contains(QStringLiteral("Copy(22):Ctrl+K")));
    // Sorted because the order the hook returns is not checked.
    QStringList rightClick = hooks.currentRightClickActions().split(QLatin1Char(','));
    rightClick.sort();
    EXPECT_EQ(rightClick, (QStringList { QStringLiteral("Copy"), QStringLiteral("Save") }));
}

TEST_F(MainMenus, ShortcutsEditedElsewhereReachTheMenuBarWhenReloaded)
{
    // The shortcut editor of the advanced settings window changes the buffer, then asks the menus
    // to take what it holds.
    ASSERT_TRUE(vb::vbbuf::SetMenuShortcut(22, 0));
    const auto &hooks = vb::settings::GetMenuHooks();
    ASSERT_TRUE(hooks.reloadMenuShortcuts);
    hooks.reloadMenuShortcuts();
    EXPECT_TRUE(Action(22)->shortcut().isEmpty());
}

TEST_F(MainMenus, MenuItemsShowPagesAndToggleTheStatusBarOption)
{
    auto *pager = form->findChild<QTabWidget *>(QStringLiteral("AdvOfficePagerMain"));
    // Tag 63 shows the Folders page and tag 145 the About page.
    Action(63)->trigger();
    EXPECT_EQ(pager->currentIndex(), static_cast<int>(MainPage::Folders));
    Action(145)->trigger();
    EXPECT_EQ(pager->currentIndex(), static_cast<int>(MainPage::About));
    const bool before = vb::vbbuf::GetStartupOptions().show_statusbar;
    // Tag 80 flips show_statusbar in the buffer, and the action's check mark follows the new
    // value.
    Action(80)->trigger();
    EXPECT_EQ(vb::vbbuf::GetStartupOptions().show_statusbar, !before);
    EXPECT_EQ(Action(80)->isChecked(), !before);
}

TEST_F(MainMenus, F1OnAControlOpensTheHelpPageOfItsPage)
{
    // Help is read from the help folder in the source data.
    vb::vbbuf::SetVBHelpAccessMode(0);
    vb::vbbuf::SetHelpfilename(QStringLiteral(VB_SOURCE_DATA_DIR "/help"));
    form->show();
    QApplication::setActiveWindow(form.get());
    auto *pager = form->findChild<QTabWidget *>(QStringLiteral("AdvOfficePagerMain"));
    pager->setCurrentIndex(static_cast<int>(MainPage::Contexa));
    auto *spin = form->findChild<QSpinBox *>(QStringLiteral("SpinHorizonLeft"));
    ASSERT_NE(spin, nullptr);
    spin->setFocus();
    // Lets focus settle so the F1 handler sees the spin box as the focused control.
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), spin);
    QShortcut *f1 = nullptr;
    // The F1 shortcut is found by its HelpContents key sequence and fired directly. The help page
    // chosen is the one for the page holding the focused control, Contexa.
    for (QShortcut *s : form->findChildren<QShortcut *>())
        if (s->key() == QKeySequence(QKeySequence::HelpContents))
            f1 = s;
    ASSERT_NE(f1, nullptr);
    emit f1->activated();
    auto *help = form->findChild<THelpWindow *>(QStringLiteral("HelpWindow"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->CurrentPage().path().endsWith(QStringLiteral("dazazevance_settings.html")))
        << help->CurrentPage().toString().toStdString();

    // The help window's search lists the pages that hold the words.
    help->Search(QStringLiteral("collocate horizons"));
    auto *results = help->findChild<QListWidget *>(QStringLiteral("ListHelpSearch"));
    ASSERT_NE(results, nullptr);
    EXPECT_GT(results->count(), 0);
}

TEST_F(MainMenus, Command560ReadsTheLanguageListAgain)
{
    auto &languages = vb::auxiliary::ProgramLanguages();
    const QString file = vb::auxiliary::LanguageChoicesPath(vb::vbbuf::GetUserReadWriteFolder());
    // The language chooser added a language to the file.
    vb::auxiliary::TLinguaVerbar edited;
    // The result is ignored: with no file the list simply starts empty before Esperanto is added
    // and saved.
    edited.LoadedFromFile(file); // the file may not exist yet
    auto rec = vb::auxiliary::BlankLangDetails();
    vb::vbbuf::CopyToFixed(rec.language_name, QStringLiteral("Esperanto"));
    edited.AddALanguage(rec);
    ASSERT_TRUE(edited.SavedToFile(file));
    // The running program does not know Esperanto yet, so only the reload command can make it
    // appear.
    ASSERT_EQ(languages.IndexOfLanguageName(QStringLiteral("Esperanto")), -1);

    // Reloading also switches to the Languages page, whose combo then lists Esperanto.
    core.HandleCommand(vb::runtime::cmd_reload_languages, vb::runtime::tool_languages, 0);
    auto *pager = form->findChild<QTabWidget *>(QStringLiteral("AdvOfficePagerMain"));
    EXPECT_EQ(pager->currentIndex(), static_cast<int>(MainPage::Languages));
    auto *combo = form->findChild<QComboBox *>(QStringLiteral("ComboLanguage"));
    ASSERT_NE(combo, nullptr);
    EXPECT_GE(combo->findText(QStringLiteral("Esperanto")), 0);
}

TEST_F(MainMenus, Message1026AppliesALanguageAndItsPageShowsIt)
{
    auto &languages = vb::auxiliary::ProgramLanguages();
    // Adds each language only when missing, with "'-" as its extra symbols, so runs that already
    // have them do not add them twice.
    for (const char *name : { "Basque", "Welsh" }) {
        if (languages.IndexOfLanguageName(QLatin1String(name)) >= 0)
            continue;
        auto rec = vb::auxiliary::BlankLangDetails();
        vb::vbbuf::CopyToFixed(rec.language_name, QLatin1String(name));
        vb::vbbuf::CopyToFixed(rec.extra_symbols, QStringLiteral("'-"));
        languages.AddALanguage(rec);
    }
    auto *pager = form->findChild<QTabWidget *>(QStringLiteral("AdvOfficePagerMain"));
    pager->setCurrentIndex(static_cast<int>(MainPage::Languages));
    const int welsh = languages.IndexOfLanguageName(QStringLiteral("Welsh"));
    ASSERT_GE(welsh, 0);
    // 1026 with command 1230 and the language's index, while its page is on show.
    core.HandleMessage(vb::runtime::msg_extra,
        vb::runtime::MakeExtraWParam(vb::runtime::cmd_choose_language, vb::runtime::tool_languages),
        static_cast<std::uint32_t>(welsh));
    // The chosen language goes into the text settings. Its page shows the name in the combo and
    // the extra symbols as the word characters.
    EXPECT_EQ(vb::vbbuf::FromFixed(vb::vbbuf::GetTextSettings().lang.language_name),
        QStringLiteral("Welsh"));
    auto *combo = form->findChild<QComboBox *>(QStringLiteral("ComboLanguage"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Welsh"));
    auto *characters = form->findChild<QLineEdit *>(QStringLiteral("EditWordCharacters"));
    EXPECT_EQ(characters->text(), QStringLiteral("'-"));
}
