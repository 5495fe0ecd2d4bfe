/*
 * Main window of the Controller. The constructor builds the tool buttons, the utilities bar, the
 * tabbed pager, the status bar and both menus. FormCreate and InitialiseController then set up the
 * buffer state, the folders, the languages, the downloads and the history. The first show runs
 * FormShow and queues StartupOnFirstIdle, which starts the idle watch, checks for updates and
 * launches any requested file. Settings pages load through pageRoutines(true) and store through
 * pageRoutines(false). Global_BusySetting_Components and pages_shown keep controls that are still
 * being filled from being stored. Closing saves the history and quits, and FormDestroy unregisters
 * the window.
 */
#include "controller/ui/main_window.h"

#include "auxiliary/downloads_list.h"
#include "auxiliary/languages.h"
#include "auxiliary/ui/cluster_dlg.h"
#include "auxiliary/ui/search_settings_dlg.h"
#include "auxiliary/update_check.h"
#include "controller/controller_dialogs.h"
#include "controller/help_routing.h"
#include "controller/history_model.h"
#include "controller/later_windows.h"
#include "controller/menu_catalogue.h"
#include "controller/proxy_detection.h"
#include "controller/startup_params.h"
#include "controller/ui/help_window.h"
#include "controller/ui/main_menu.h"
#include "controller/utilities_table.h"
#include "controller/version.h"
#include "platform/folders.h"
#include "platform/process_start.h"
#include "runtime/globals.h"
#include "runtime/list_types.h"
#include "runtime/logging.h"
#include "runtime/messages.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "settings/settings_file.h"
#include "settings/settings_image.h"
#include "settings/settings_persistence.h"
#include "textselection/ui/form_file_associations.h"
#include "vbbuf/vbbuf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vb::controller
{

using namespace vb::runtime;

const std::array<MainPageInfo, kMainPageCount> &MainPages()
{
    // The table is indexed by MainPage values, which are also the pager's tab indexes; each entry
    // holds the page's object name, tab caption, help context (0 for none) and the tool that owns
    // its settings.
    static const std::array<MainPageInfo, kMainPageCount> pages { {
        { "AdvOfficePagePreviousResults", "Previous results", 4520, tool_none },
        { "AdvOfficePageMainSettings", "Main settings", 1700, tool_none },
        { "AdvOfficePagePrinting", "Print settings", 1340, tool_none },
        { "AdvOfficePageColours", "Colour settings", 1260, tool_none },
        { "AdvOfficePageFolders", "Folder settings", 5550, tool_none },
        { "AdvOfficePageLanguages", "Language settings", 1230, tool_none },
        { "AdvOfficePageContexa", "Contexa", 2180, tool_contexa },
        { "AdvOfficePageSalient", "Salient", 2430, tool_salient },
        { "AdvOfficePageTallier", "Tallier", 2940, tool_tallier },
        { "AdvOfficePageConcgram", "VBConcgram", 5190, tool_concgrams },
        { "AdvOfficePageChargrams", "Chargrams", 5800, tool_chargrams },
        { "AdvOfficePageUtilities", "Utilities", 6210, tool_none },
        { "AdvOfficePageAbout", "About", 0, tool_none },
    } };
    return pages;
}

namespace
{

// Both arrays are in tool order 0..2. Each tool button's "tag" property is its index, and that
// index is what StartToolFromButton receives.
const char *const kToolButtonNames[3]
    = { "AdvGlowButtonTallier", "AdvGlowButtonContexa", "AdvGlowButtonSalient" };
const char *const kBadgeNames[3] = { "BadgeTallier", "BadgeContexa", "BadgeSalient" };

// The days between the build date and today, to the nearest whole day.
int DaysSinceBuild()
{
    // __DATE__ pads a one-digit day with a space; simplified() closes that gap so the "d" format
    // parses. The C locale lets the English month name parse under any user locale.
    const QDate built
        = QLocale(QLocale::C)
              .toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    // An unparsable date counts as age 0.
    if (!built.isValid())
        return 0;
    return static_cast<int>(built.daysTo(QDate::currentDate()));
}

} // namespace

TFormMainJan2012::TFormMainJan2012(TControllerCore &core, TDataModuleVerbarium *dataModule,
    QWidget *parent, std::unique_ptr<platform::MessageWindow> messages)
    : QMainWindow(parent)
    , m_core(core)
    , m_dataModule(dataModule)
    , m_messages(std::move(messages))
{
    setObjectName(QStringLiteral("FormMainJan2012"));
    // A message window given by the caller is adopted as a child; otherwise one is made. Either
    // way its messages go to the core.
    if (m_messages)
        m_messages->setParent(this);
    else
        m_messages = std::make_unique<platform::MessageWindow>(this);
    connect(m_messages.get(), &platform::MessageWindow::messageReceived, this,
        [this](quint32 msg, quint32 wParam, quint32 lParam) {
            m_core.HandleMessage(msg, wParam, lParam);
        });
    BuildControls();
}

TFormMainJan2012::~TFormMainJan2012()
{
    // FormDestroy guards itself, so a later call does nothing more.
    FormDestroy();
}

// ---- Controls ------------------------------------------------------------------------------

void TFormMainJan2012::BuildControls()
{
    // The tool buttons and the utilities bar are built before they are laid out, and F1 opens help
    // for whatever widget has focus.
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("PanelMain"));
    auto *layout = new QVBoxLayout(central);
    auto *top = new QWidget(central);
    top->setObjectName(QStringLiteral("PanelTop"));
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    BuildToolButtons(top);
    for (auto *b : m_toolButtons)
        topLayout->addWidget(b);
    BuildUtilities();
    topLayout->addWidget(m_utilitiesBar, 1);
    auto *save = new QToolButton(top);
    save->setObjectName(QStringLiteral("AdvGlowButtonSaveAllSettings"));
    save->setText(QStringLiteral("save all settings"));
    save->setToolTip(QStringLiteral("save all settings"));
    connect(save, &QToolButton::clicked, this, &TFormMainJan2012::SaveAllSettingsClick);
    topLayout->addWidget(save);
    layout->addWidget(top);
    BuildPager();
    layout->addWidget(m_pager, 1);
    setCentralWidget(central);
    BuildStatusBar();
    BuildPopupMenu();
    BuildMainMenu();
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this,
        [this] { ShowContextHelp(QApplication::focusWidget()); });
    resize(900, 600);
}

void TFormMainJan2012::BuildMainMenu()
{
    // Without a catalogue there is no menu bar, and m_mainMenu stays null; the code below checks
    // it before use.
    if (!m_dataModule)
        return;
    // Each factory returns a fresh closure that captures its argument, so one factory serves many
    // tags.
    auto page = [this](MainPage p) { return [this, p] { ShowPage(p); }; };
    auto command = [this](std::uint16_t c) {
        return [this, c] { m_core.HandleCommand(c, tool_controller, 0); };
    };
    auto start = [this](int tool) { return [this, tool] { m_core.StartToolFromButton(tool); }; };
    auto launch = [this](int tool) { return [this, tool] { m_core.LaunchTool(tool); }; };
    // Tags not listed here end up as disabled actions; several tags share a target, such as 1 and
    // 78 for saving, or 61 and 62 for the Languages page.
    TMainMenuBar::Handlers handlers {
        { 1, [this] { SaveAllSettingsClick(); } },
        { 78, [this] { SaveAllSettingsClick(); } },
        { 91, [] {} }, // "Exit" does nothing in the Controller
        { 51, start(tool_tallier) },
        { 50, start(tool_contexa) },
        { 49, start(tool_salient) },
        { 59, launch(tool_concgrams) },
        { 69, command(cmd_choose_texts) },
        { 60, page(MainPage::Colours) },
        { 61, page(MainPage::Languages) },
        { 62, page(MainPage::Languages) },
        { 63, page(MainPage::Folders) },
        { 64, command(cmd_adv_tags_page) },
        { 65, command(cmd_adv_lists_page_1330) },
        { 66, command(cmd_adv_lists_page_1330) },
        { 70, command(cmd_adv_lists_page_1330) },
        { 72, command(cmd_adv_index_page) },
        { 77, command(cmd_adv_advanced_page) },
        { 194, launch(tool_viewer) },
        { 196, launch(tool_chargrams) },
        { 197, launch(tool_filesviewer) },
        { 199, launch(tool_languages) },
        { 80, [this] { ToggleStartupOption(&vbbuf::TStartupOptionsRec::show_statusbar, 80); } },
        { 81, [this] { ToggleStartupOption(&vbbuf::TStartupOptionsRec::show_toolbar, 81); } },
        { 103, [this] { ShowContextHelp(QApplication::focusWidget()); } },
        { 141, [this] { ShowHelp(kDefaultHelpContext); } },
        { 143, [this] { UtilityPanelClick(UtilityTagOfTool(tool_versioncheck)); } },
        { 145, page(MainPage::About) },
    };
    m_mainMenu = new TMainMenuBar(*m_dataModule, std::move(handlers), this);
    setMenuBar(m_mainMenu);
}

void TFormMainJan2012::ToggleStartupOption(bool vbbuf::TStartupOptionsRec::*option, int tag)
{
    auto options = vbbuf::GetStartupOptions();
    options.*option = !(options.*option);
    vbbuf::SetStartupOptions(options);
    vbbuf::SetMenuItemChecked(tag, options.*option);
    if (TMenuItem *item = m_dataModule->ItemByTag(tag))
        item->checked = options.*option;
    m_mainMenu->Refresh();
    m_core.TellAllTools(cmd_settings_changed);
}

void TFormMainJan2012::InstallMenuHooks()
{
    // The settings layer reads and writes the menu texts through these hooks; none are installed
    // without a catalogue.
    if (!m_dataModule)
        return;
    settings::MenuHooks hooks;
    hooks.currentRightClickActions = [this] { return RightClickActionsText(*m_dataModule); };
    hooks.currentMenuShortcuts = [this] { return MenuShortcutsText(*m_dataModule); };
    hooks.applyRightClickActions = [this](const QString &text) {
        // Captions read from settings replace the popup items, and the popup is built again to
        // show them.
        m_dataModule->SetRightClickMenuItems(text.split(QLatin1Char(','), Qt::SkipEmptyParts));
        BuildPopupMenu();
    };
    hooks.applyMenuShortcuts = [this](const QString &text) {
        ApplyMenuShortcutsText(*m_dataModule, text);
        if (m_mainMenu)
            m_mainMenu->Refresh();
    };
    hooks.reloadMenuShortcuts = [this] {
        m_dataModule->UpdateAllMenuShortCutsFromTextbuf();
        if (m_mainMenu)
            m_mainMenu->Refresh();
    };
    hooks.checkMenuItem = [this](int tag, bool on) {
        vbbuf::SetMenuItemChecked(tag, on);
        if (TMenuItem *item = m_dataModule->ItemByTag(tag))
            item->checked = on;
        if (m_mainMenu)
            m_mainMenu->Refresh();
    };
    settings::SetMenuHooks(std::move(hooks));
}

void TFormMainJan2012::ShowContextHelp(const QWidget *widget)
{
    // With no widget, the help context is looked up from the main window itself.
    ShowHelp(THelpRouter::GetTheBestHelpContext(0, widget ? widget : this));
}

bool TFormMainJan2012::ShowHelp(int context)
{
    // Local pages show in the suite's help window, web help in the desktop's browser.
    THelpRouter router(vbbuf::GetHelpfilename(), QString(), [this](const QUrl &url) {
        if (!url.isLocalFile())
            return QDesktopServices::openUrl(url);
        HelpWindow().ShowPage(url);
        return true;
    });
    return router.HandleAHelpFileChoice(context);
}

THelpWindow &TFormMainJan2012::HelpWindow()
{
    // The window is made on first use with the help folder as it stands then; a later change of
    // the help filename does not reach an existing window.
    if (!m_helpWindow)
        m_helpWindow = new THelpWindow(vbbuf::GetHelpfilename(), this);
    return *m_helpWindow;
}

void TFormMainJan2012::BuildToolButtons(QWidget *parent)
{
    for (int t = 0; t < 3; ++t) {
        auto *b = new QToolButton(parent);
        b->setObjectName(QLatin1String(kToolButtonNames[t]));
        b->setText(Tool_Name(t));
        b->setMinimumSize(110, 70);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setProperty("tag", t);
        // The badge sits at the button's top-left corner and lets clicks through to the button; it
        // stays hidden until RefreshToolState finds a running instance.
        auto *badge = new QLabel(b);
        badge->setObjectName(QLatin1String(kBadgeNames[t]));
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral(
            "QLabel { background: #c62828; color: white; border-radius: 9px; padding: 0 5px;"
            " font-weight: bold; }"));
        badge->setMinimumSize(18, 18);
        badge->move(4, 4);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge->hide();
        m_toolButtons[static_cast<std::size_t>(t)] = b;
        m_badges[static_cast<std::size_t>(t)] = badge;
        connect(b, &QToolButton::clicked, this,
            [this, b] { m_core.StartToolFromButton(b->property("tag").toInt()); });
    }
}

void TFormMainJan2012::BuildUtilities()
{
    m_utilitiesBar = new QToolBar(this);
    m_utilitiesBar->setObjectName(QStringLiteral("AdvToolBarUtilities"));
    int position = 0;
    for (const auto &entry : kUtilities) {
        auto *b = new QToolButton(m_utilitiesBar);
        b->setObjectName(QStringLiteral("ToolBarUtility%1").arg(entry.tag));
        b->setText(Tool_Name(entry.tool));
        b->setToolTip(Tool_Name(entry.tool));
        b->setProperty("tag", entry.tag);
        // The position in tab order selects the entry.
        b->setProperty("tabOrder", position++);
        m_utilitiesBar->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, b] {
            UtilityToolBarClick(
                kUtilities[static_cast<std::size_t>(b->property("tabOrder").toInt())].tag);
        });
    }
}

void TFormMainJan2012::BuildPager()
{
    // Tabs are added in MainPages order, so the tab index equals the MainPage value everywhere
    // below.
    m_pager = new QTabWidget(this);
    m_pager->setObjectName(QStringLiteral("AdvOfficePagerMain"));
    const auto &pages = MainPages();
    for (int i = 0; i < kMainPageCount; ++i) {
        auto *page = new QWidget(m_pager);
        page->setObjectName(QLatin1String(pages[static_cast<std::size_t>(i)].objectName));
        auto *layout = new QVBoxLayout(page);
        if (i == static_cast<int>(MainPage::PreviousResults)) {
            m_historyTabs = new QTabBar(page);
            m_historyTabs->setObjectName(QStringLiteral("TabSetHistory"));
            // One category tab per history category, in category order, so a tab index is a
            // category number.
            for (int c = 0; c < THistoryList::kCategoryCount; ++c)
                m_historyTabs->addTab(THistoryList::CategoryCaption(c));
            m_historyGrid = new QTableView(page);
            m_historyGrid->setObjectName(QStringLiteral("GridHistory"));
            m_historyGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
            m_historyGrid->horizontalHeader()->setStretchLastSection(true);
            m_historyGrid->verticalHeader()->hide();
            layout->addWidget(m_historyTabs);
            layout->addWidget(m_historyGrid, 1);
            connect(m_historyGrid, &QTableView::doubleClicked, this,
                &TFormMainJan2012::HistoryDoubleClick);
        } else if (i == static_cast<int>(MainPage::Utilities)) {
            auto *panel = new QWidget(page);
            panel->setObjectName(QStringLiteral("PanelUtilities"));
            auto *grid = new QGridLayout(panel);
            int n = 0;
            for (const auto &entry : kUtilities) {
                auto *b = new QToolButton(panel);
                b->setObjectName(QStringLiteral("UtilityButton%1").arg(entry.tag));
                b->setText(Tool_Name(entry.tool));
                b->setProperty("tag", entry.tag);
                b->setFixedHeight(50);
                b->setMinimumWidth(200);
                b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                b->setStyleSheet(QStringLiteral(
                    "QToolButton { border: 1px solid palette(mid); border-radius: 6px; }"
                    " QToolButton:hover { background: palette(midlight); }"));
                // The status caption sits at the button's right end.
                auto *status = new QLabel(b);
                status->setObjectName(QStringLiteral("UtilityStatus%1").arg(entry.tag));
                status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                status->setAttribute(Qt::WA_TransparentForMouseEvents);
                auto *inner = new QHBoxLayout(b);
                inner->setContentsMargins(8, 0, 12, 0);
                inner->addStretch(1);
                inner->addWidget(status);
                m_panelButtons.push_back(b);
                m_panelStatus.push_back(status);
                // Buttons fill two columns row by row: the fifth (n = 4) goes to row 2, column 0.
                grid->addWidget(b, n / 2, n % 2);
                ++n;
                connect(b, &QToolButton::clicked, this,
                    [this, b] { UtilityPanelClick(b->property("tag").toInt()); });
            }
            layout->addWidget(panel);
            layout->addStretch(1);
        } else if (!BuildSettingsPage(static_cast<MainPage>(i), layout)) {
            // A page with no settings page stays empty.
            layout->addStretch(1);
        }
        const auto &info = pages[static_cast<std::size_t>(i)];
        // Pages with help context 0 get none of their own.
        if (info.helpContext)
            SetHelpContext(page, info.helpContext);
        m_pager->addTab(page, QLatin1String(info.caption));
    }
    // Connecting after all tabs exist keeps the first tab's insertion from calling PageChanging.
    connect(m_pager, &QTabWidget::currentChanged, this, &TFormMainJan2012::PageChanging);
}

bool TFormMainJan2012::BuildSettingsPage(MainPage which, QVBoxLayout *layout)
{
    // The settings page sits in a resizable scroll area, so long pages scroll instead of growing
    // the window.
    auto *scroll = new QScrollArea(layout->parentWidget());
    scroll->setObjectName(QStringLiteral("Scroll") + layout->parentWidget()->objectName());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    new QVBoxLayout(inner);
    TSettingsPageHooks hooks;
    hooks.confirm = [](const QString &text, int helpContext) {
        // With no confirm dialog, every confirmation counts as refused.
        return ControllerDialogs().confirm
            && ControllerDialogs().confirm(text, helpContext) == DialogAnswer::Yes;
    };
    hooks.tellTools = [this](std::uint16_t command) { m_core.TellAllTools(command); };
    hooks.userFolderChanged = [](const QString &from, const QString &to) {
        Q_UNUSED(from);
        // The old folder is not used: the program's own settings files are copied into the new
        // one.
        settings::CopySettingsFiles(settings::ProgramSettingsFolder(), to);
    };
    auto settingsPage = MakeSettingsPage(which, inner, hooks);
    // A null page means this tab has no settings page; the unused scroll area is deleted and the
    // caller adds a stretch.
    if (!settingsPage) {
        delete scroll;
        return false;
    }
    static_cast<QVBoxLayout *>(inner->layout())->addStretch(1);
    scroll->setWidget(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    TSettingsPage *p = settingsPage.get();
    const auto index = static_cast<std::size_t>(which);
    // Called with true, the routine loads the page from the buffer; with false it stores the page,
    // tells the tools, and loads it again under the busy flag so no store fires.
    pageRoutines[index] = [this, p, which](bool load) {
        if (load) {
            p->Load();
            // The main settings page also gives the menus the shortcuts the buffer holds.
            if (which == MainPage::MainSettings && m_dataModule) {
                m_dataModule->UpdateAllMenuShortCutsFromTextbuf();
                if (m_mainMenu)
                    m_mainMenu->Refresh();
            }
            return;
        }
        p->Store();
        m_core.TellAllTools(cmd_settings_changed);
        // What the buffer refused (a folder that cannot be made, say) shows as stored.
        const bool busy = std::exchange(Global_BusySetting_Components, true);
        p->Load();
        Global_BusySetting_Components = busy;
    };
    p->OnChange([this, index] {
        // Each change stores at once, but not while controls are being filled and not before the
        // page was first loaded, so unloaded controls never overwrite the buffer.
        if (!Global_BusySetting_Components && pages_shown[index])
            pageRoutines[index](false);
    });
    m_settingsPages[index] = std::move(settingsPage);
    WireSettingsPageButtons(which, p->form());
    return true;
}

void TFormMainJan2012::WireSettingsPageButtons(MainPage which, QWidget *form)
{
    // Buttons are looked up by object name on the page's form.
    auto button = [form](const char *name) {
        return form->findChild<QAbstractButton *>(QLatin1String(name));
    };
    switch (which) {
    case MainPage::MainSettings:
        m_latestVersionLabel = form->findChild<QLabel *>(QStringLiteral("LabelLatestVersion"));
        connect(button("ButtonCheckNow"), &QAbstractButton::clicked, this,
            [this] { UtilityPanelClick(UtilityTagOfTool(tool_versioncheck)); });
        connect(button("ButtonAdvancedSettings"), &QAbstractButton::clicked, this,
            [this] { m_core.HandleCommand(cmd_adv_advanced_page, tool_controller, 0); });
        connect(button("ButtonAssociate"), &QAbstractButton::clicked, this, [this] {
            // The associations dialog runs modally and is destroyed when the handler returns.
            textselection::TFormFileAssociations associations(
                textselection::AssociationEnvironment::Default(), this);
            associations.setObjectName(QStringLiteral("FormFileAssociations"));
            associations.notice = [](const QString &text) {
                if (ControllerDialogs().notice)
                    ControllerDialogs().notice(text);
            };
            associations.help = [this](int context) { ShowHelp(context); };
            associations.exec();
        });
        break;
    case MainPage::Colours:
        connect(button("ButtonResetColours"), &QAbstractButton::clicked, this, [this] {
            // The colours are reset only after a Yes, and the question uses the Colours page's
            // help context.
            if (ControllerDialogs().confirm
                && ControllerDialogs().confirm(
                       Msgf(Text::OKToDoX, QStringLiteral("reset the colours")),
                       static_cast<int>(
                           MainPages()[static_cast<std::size_t>(MainPage::Colours)].helpContext))
                    == DialogAnswer::Yes)
                ResetColours();
        });
        connect(button("ButtonAdvancedColours"), &QAbstractButton::clicked, this,
            [this] { m_core.HandleCommand(cmd_adv_colours_page, tool_controller, 0); });
        break;
    case MainPage::Folders:
        connect(button("ButtonClearDownloads"), &QAbstractButton::clicked, this, [this] {
            if (!m_downloads)
                return;
            // Each file is deleted only after its own confirmation.
            m_downloads->ClearDownloads([](const QString &file) {
                return ControllerDialogs().confirm
                    && ControllerDialogs().confirm(Msgf(Text::OKtoDelete, file), 0)
                    == DialogAnswer::Yes;
            });
        });
        break;
    case MainPage::Contexa:
        connect(button("ButtonSearchSettings"), &QAbstractButton::clicked, this, [this] {
            auxiliary::TSearchSettingsDlg dialog(this);
            dialog.setObjectName(QStringLiteral("SearchSettingsDlg"));
            dialog.openHelp = [this](int context) { ShowHelp(context); };
            dialog.tellTools = [this] { m_core.TellAllTools(cmd_settings_changed); };
            dialog.exec();
        });
        connect(button("ButtonClusterSettings"), &QAbstractButton::clicked, this, [this] {
            auxiliary::TClusterDlg dialog(this);
            dialog.setObjectName(QStringLiteral("ClusterDlg"));
            dialog.openHelp = [this](int context) { ShowHelp(context); };
            // Tools hear of cluster settings only when the dialog is accepted; the search settings
            // dialog tells them through its own hook.
            if (dialog.exec() == QDialog::Accepted)
                m_core.TellAllTools(cmd_settings_changed);
        });
        break;
    case MainPage::Salient:
        connect(button("ButtonBrowseReference"), &QAbstractButton::clicked, this, [form] {
            auto *edit = form->findChild<QLineEdit *>(QStringLiteral("EditReferenceCorpus"));
            const QString shown = edit->text().trimmed();
            // The chooser opens in the current file's folder, or in the user folder when the field
            // is empty; a cancelled choice changes nothing.
            const QString file = ControllerDialogs().chooseFile
                ? ControllerDialogs().chooseFile(QStringLiteral("reference corpus file"),
                    shown.isEmpty() ? vbbuf::GetUserReadWriteFolder() : QFileInfo(shown).path(),
                    QStringLiteral("Word lists (*.lst);;All files (*)"))
                : QString();
            if (file.isEmpty())
                return;
            edit->setText(file);
            emit edit->editingFinished(); // stores the page as leaving the field would
        });
        break;
    case MainPage::Languages: {
        auto *languages = form->findChild<QComboBox *>(QStringLiteral("ComboLanguage"));
        // activated fires only on a user's choice, not on programmatic index changes, so loading
        // the page does not switch the language.
        connect(languages, &QComboBox::activated, this, [this](int index) {
            if (SelectUserLanguage(index))
                m_core.TellAllTools(cmd_settings_changed);
        });
        connect(button("ButtonEditLanguages"), &QAbstractButton::clicked, this,
            [this] { m_core.LaunchTool(tool_languages); });
        break;
    }
    default:
        break;
    }
}

void TFormMainJan2012::BuildStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBarMain"));
    // Five label panels; only the first stretches.
    for (int i = 0; i < 5; ++i) {
        auto *panel = new QLabel(m_statusBar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_statusPanels[static_cast<std::size_t>(i)] = panel;
        m_statusBar->addWidget(panel, i == 0 ? 1 : 0);
    }
    m_chosenTextsButton = new QToolButton(m_statusBar);
    m_chosenTextsButton->setObjectName(QStringLiteral("StatusButtonChosenTexts"));
    m_chosenTextsButton->setText(QStringLiteral("texts"));
    m_chosenTextsButton->setProperty("imageIndex", 38);
    // The chosen-texts button stays hidden until ShowChosenTextsButton puts it in place of panel
    // 4.
    m_chosenTextsButton->hide();
    m_statusBar->addWidget(m_chosenTextsButton);
    connect(m_chosenTextsButton, &QToolButton::clicked, this, [] {
        if (LaterWindows().chooseTextsCommand)
            LaterWindows().chooseTextsCommand(cmd_choose_texts);
    });
    setStatusBar(m_statusBar);
}

void TFormMainJan2012::BuildPopupMenu()
{
    // The popup is made once and rebuilt in place on each call, so it keeps its object name.
    if (!m_popupMenu) {
        m_popupMenu = new QMenu(this);
        m_popupMenu->setObjectName(QStringLiteral("PopupMenuMain"));
    }
    m_popupMenu->clear();
    auto *contextHelp = m_popupMenu->addAction(QStringLiteral("Context help"));
    contextHelp->setObjectName(QStringLiteral("ContextHelp"));
    connect(contextHelp, &QAction::triggered, this,
        [this] { ShowContextHelp(QApplication::widgetAt(m_popupMenu->pos())); });
    m_popupMenu->addSeparator();
    if (m_dataModule) {
        auto &items = m_dataModule->PopupMenuItems;
        for (int i = 0; i < items.Count(); ++i) {
            const auto &holder = items.at(i);
            // Catalogue items with negative tags get no popup entry.
            if (holder.Tag() < 0)
                continue;
            auto *a = m_popupMenu->addAction(holder.Caption());
            a->setProperty("tag", holder.Tag());
        }
        if (!m_popupMenu->isEmpty())
            m_popupMenu->addSeparator();
    }
    auto *exit = m_popupMenu->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("Exit"));
    connect(exit, &QAction::triggered, this, &TFormMainJan2012::ExitClick);
    auto *fast = m_popupMenu->addAction(QStringLiteral("Fast Exit"));
    fast->setObjectName(QStringLiteral("FastExit"));
    connect(fast, &QAction::triggered, this, &TFormMainJan2012::FastExitClick);
}

QToolButton *TFormMainJan2012::ToolButton(int tool) const
{
    // Null for any tool outside 0..2.
    return tool >= 0 && tool < 3 ? m_toolButtons[static_cast<std::size_t>(tool)] : nullptr;
}

QLabel *TFormMainJan2012::ToolBadge(int tool) const
{
    return tool >= 0 && tool < 3 ? m_badges[static_cast<std::size_t>(tool)] : nullptr;
}

// ---- Start-up ------------------------------------------------------------------------------

void TFormMainJan2012::FormCreate()
{
    // FormCreate runs once; m_created also tells FormDestroy whether there is anything to undo.
    if (m_created)
        return;
    m_created = true;
    pages_shown.fill(false);
    LaterWindows().checkForUpdates = [this] { CheckForUpdates(true); };
    sayings.clear();
    InstallMenuHooks();
    // This history list uses the folder as it stands now; InitialiseController replaces it once
    // the user folder is settled.
    m_history = std::make_unique<THistoryList>(vbbuf::GetUserReadWriteFolder());
    AddToLogFile(QStringLiteral("creating main form 1"));
    for (auto *p : m_statusPanels)
        p->clear();
    // m_panelButtons is in kUtilities order, filled when the Utilities page was built.
    for (std::size_t i = 0; i < kUtilities.size(); ++i)
        m_panelButtons[i]->setText(Tool_Name(kUtilities[i].tool));
    InitialiseController();
    AddToLogFile(QStringLiteral("creating main form 2"));
    {
        // Signals are blocked so that selecting the first tab here does not run PageChanging and
        // load it.
        const QSignalBlocker block(m_pager);
        m_pager->setCurrentIndex(0);
    }
    AddToLogFile(QStringLiteral("creating main form 3"));
}

void TFormMainJan2012::InitialiseController()
{
    // 1-2: yield and help, own window, activation handler (changeEvent).
    SetYieldHook({});
    // The window id is recorded as the program's own window.
    mini_global_own_HWnd = windowId();
    // 3: the printer record stays as the buffer holds it until the print page reads a printer.
    // 4
    StoreDetectedProxy();
    // 5
    if (m_historyTabs)
        m_historyTabs->setCurrentIndex(0);
    const QString zipFolder = vbbuf::GetTempZipFolder();
    // A stored temporary zip folder is made absolute; an empty one stays empty.
    if (!zipFolder.isEmpty())
        vbbuf::SetTempZipFolder(QFileInfo(zipFolder).absoluteFilePath());
    // 6
    running_remotely = settings::NetworkInstallation();
    if (global_keeping_log)
        AddToLogFile(QStringLiteral("running from %1").arg(platform::ExecutablePath())
            + (running_remotely ? QStringLiteral(": network") : QStringLiteral(": local")));
    // 7-8
    this_version_age = DaysSinceBuild();
    setWindowTitle(VerbariumControllerCaption());
    // 9: StartupOnFirstIdle runs when the window is first shown and the loop is idle.
    // 10: the font lists are filled by the languages page when it loads.
    // 11: a shell registration left by a Controller that is gone counts as none.
    const WindowId shell = vbbuf::GetShellWnd();
    // The window registers as the shell when none is recorded or the recorded window no longer
    // exists.
    if (shell == 0 || !platform::IsWindow(shell))
        vbbuf::SetShellWnd(windowId());
    // 12
    if (running_remotely) {
        // A network run never restores the last file.
        auto options = vbbuf::GetStartupOptions();
        options.restore_last_file = false;
        vbbuf::SetStartupOptions(options);
    }
    // 13
    {
        const auto text = vbbuf::GetTextSettings();
        // The language name shows in the first panel, cut to 50 characters.
        m_statusPanels[0]->setText(vbbuf::FromFixed(text.lang.language_name).left(50));
    }
    // 14
    QString iniFolder = settings::Get_Ini_Folder();
    // Without an ini folder, the documents folder is used; the user folder becomes the ini file's
    // folder.
    if (iniFolder.isEmpty())
        iniFolder = platform::UserDocumentsFolder();
    const QString iniFile = settings::IniFileName(iniFolder);
    vbbuf::SetUserReadWriteFolder(QFileInfo(iniFile).absolutePath());
    // When that ini file is missing, the program's settings files are copied into the documents
    // folder, which becomes the user folder.
    if (!DriveAndFileExist(iniFile)) {
        const QString docs = platform::UserDocumentsFolder();
        QDir().mkpath(docs);
        settings::CopySettingsFiles(settings::ProgramSettingsFolder(), docs);
        vbbuf::SetUserReadWriteFolder(docs);
    }
    // 15
    vbbuf::SetLogging(!GetLogFilename().isEmpty());
    vbbuf::SetTheLogFileName(GetLogFilename());
    // 16: the help pages are a folder shipped with the program.
    const QString folder = vbbuf::GetUserReadWriteFolder();
    // The help folder is set only when this ini read reports success.
    if (settings::ReadWriteIni(settings::IniFileName(folder), true)) {
        vbbuf::SetHelpfilename(platform::ProgramDataFolder() + QStringLiteral("/help"));
    }
    // 17
    Global_user_ReadWrite_folder = folder;
    // 18
    settings::UpdateUserFolderFiles(folder);
    // 19
    AddToLogFile(QStringLiteral("Default folder for saving = ") + folder);
    AddToLogFile(QStringLiteral("HelpFile = ") + vbbuf::GetHelpfilename());
    // 20
    if (auxiliary::ProgramLanguages().Count() == 0)
        auxiliary::LoadLanguagesAtStartup(auxiliary::ProgramLanguages(), folder);
    // 21: the teaching companion, when installed with its instructions.
    {
        const QString teacher = QStringLiteral("teacher%1").arg(CurrentSignature);
        const QString program = platform::ExecutableFolder() + QLatin1Char('/') + teacher;
        const QString instructions = vbbuf::GetInstructionsFolder();
        // The companion starts detached, and only when its executable and its instructions file
        // both exist.
        if (QFileInfo(program).isExecutable() && !instructions.isEmpty()
            && QFileInfo::exists(
                instructions + QLatin1Char('/') + teacher + QStringLiteral(".rtf")))
            platform::StartDetached(program, {});
    }
    // 22
    m_downloads = std::make_unique<auxiliary::TDownLoadsList>(platform::ExecutableFolder());
    m_downloads->StartUpFromSharedSettings();
    // 23
    {
        QFile file(folder + QStringLiteral("/SAYINGS.TXT"));
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream in(&file);
            while (!in.atEnd())
                sayings << in.readLine();
        }
        // A random saying index lies in [0, count); with no sayings it is left as it was.
        if (!sayings.isEmpty())
            current_saying_num = QRandomGenerator::global()->bounded(sayings.size());
        // The label is filled only if this window has one with that name.
        if (auto *label = findChild<QLabel *>(QStringLiteral("LabelSayings"));
            label && !sayings.isEmpty())
            label->setText(sayings.at(current_saying_num));
    }
    // 24
    for (int t = 0; t < 3; ++t)
        m_toolButtons[static_cast<std::size_t>(t)]->setProperty("tag", t);
    // 25
    const auto options = vbbuf::GetStartupOptions();
    m_history = std::make_unique<THistoryList>(folder);
    const auto *screen = QApplication::primaryScreen();
    // A remembered position is applied only when both coordinates were read; the speed defaults to
    // 0.
    const auto loaded = m_history->LoadHistory(options.remember_screen_position,
        static_cast<int>(QApplication::screens().size()), screen ? screen->geometry().width() : 0);
    last_history_file = m_history->last_history_file;
    if (options.remember_screen_position && loaded.left && loaded.top)
        move(*loaded.left, *loaded.top);
    m_historySpeed = loaded.speed.value_or(0);
    m_historyModel = new THistoryModel(*m_history, this);
    m_historyGrid->setModel(m_historyModel);
    m_historyModel->ShowLoadedHistory();
    // A click on a column header sorts the shown category by it (descending, as the list keeps
    // it); the sort indicator is not kept, so that every click sorts again.
    m_historyGrid->horizontalHeader()->setSectionsClickable(true);
    connect(m_historyGrid->horizontalHeader(), &QHeaderView::sectionClicked, m_historyModel,
        [this](int column) { m_historyModel->sort(column); });
    // Resizing the grid's viewport resizes its columns through eventFilter.
    m_historyGrid->viewport()->installEventFilter(this);
    SizeHistoryColumns();
    connect(m_historyTabs, &QTabBar::currentChanged, m_historyModel, &THistoryModel::ShowCategory);
    // 26
    if (!options.remember_screen_position && screen)
        move(screen->availableGeometry().topLeft());
    // 27
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    setAcceptDrops(true);
    // 28
    {
        // The main settings page loads under the busy flag, so its change handlers store nothing
        // while it fills; pages_shown stays false for it, so visiting its tab loads it again.
        Global_BusySetting_Components = true;
        const int main = static_cast<int>(MainPage::MainSettings);
        if (pageRoutines[static_cast<std::size_t>(main)])
            pageRoutines[static_cast<std::size_t>(main)](true);
        Global_BusySetting_Components = false;
    }
    // 29: the help contexts were given with the pages.
}

void TFormMainJan2012::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show runs start-up; later shows, such as after a restore, do not.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
    // The first idle moment: after everything queued by showing has run.
    QTimer::singleShot(0, this, &TFormMainJan2012::StartupOnFirstIdle);
}

void TFormMainJan2012::FormShow()
{
    auto &later = LaterWindows();
    if (later.defaultCustomTagSetLoaded && later.defaultCustomTagSetLoaded()) {
        // When the default custom tag set has loaded, the advanced tags page is opened, and the
        // advanced window is hidden again when a hook for that exists.
        RefreshCustomTagChoices();
        m_core.HandleCommand(cmd_adv_tags_page, tool_controller, tool_controller);
        if (later.hideAdvancedOnceCustomTagsLoad)
            later.hideAdvancedOnceCustomTagsLoad();
    }
}

void TFormMainJan2012::StartupOnFirstIdle()
{
    // Runs once even if queued again.
    if (m_firstIdleDone)
        return;
    m_firstIdleDone = true;
    const QString startUpRequest = StartupParams().request;
    emit startUpRequestRead();
    // 1
    m_idleWatch = new QTimer(this);
    m_idleWatch->setInterval(500);
    connect(m_idleWatch, &QTimer::timeout, this, &TFormMainJan2012::IdleWatch);
    m_idleWatch->start();
    // 2
    RefreshToolState();
    // 3: the most recently active tool. Raising another program's window is the window
    // manager's choice on this system, and the tools have no command for it: the tool that was
    // active is only looked up, and stays where it is.
    {
        const int tool = current_tool_var;
        WindowId w = vbbuf::GetActiveChildToolWindow(tool);
        if (w == 0)
            w = m_core.registry().List(tool).FirstWindow();
        if (w != 0)
            AddToLogFile(QStringLiteral("last active tool window %1").arg(w));
    }
    // 4
    const QString folder = vbbuf::GetUserReadWriteFolder();
    // Trailing slashes are dropped but a lone "/" is kept, so "/a/b/" and "/A/B" match in the
    // case-insensitive compare.
    auto strip = [](QString f) {
        while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
            f.chop(1);
        return f;
    };
    // On a network run where the user folder is the program folder, the user is warned; Cancel
    // closes the window and ends start-up.
    if (running_remotely
        && strip(folder).compare(strip(platform::ExecutableFolder()), Qt::CaseInsensitive) == 0) {
        const auto &d = ControllerDialogs();
        if (d.errorOkCancel
            && d.errorOkCancel(QStringLiteral("Adjust Settings for network. See ")
                   + QLatin1String(kDefaultVerbariumHelpURL)
                   + QStringLiteral("?networkdefaults.htm!"))
                == DialogAnswer::Cancel) {
            close();
            return;
        }
    }
    // 5
    vbbuf::SetVShellInitialised(true);
    // 6
    if (running_remotely && !settings::g_never_warn_slow_network && ControllerDialogs().notice)
        ControllerDialogs().notice(Msg(Text::BeAwareNetworkIsSlow));
    // 7
    ScheduledUpdateCheck();
    // 8
    vbbuf::SetActiveMainToolWindow(tool_controller, windowId());
    // 9
    auto &params = StartupParams();
    if ((params.switches & sw_logging) && ControllerDialogs().information)
        ControllerDialogs().information(
            QStringLiteral("Logging switched on and can be seen at\r%1").arg(params.log_filename));
    // 10
    const auto options = vbbuf::GetStartupOptions();
    // A file is opened only when there are command-line arguments or the restore option is on; the
    // command-line request wins over the last history file.
    if (QCoreApplication::arguments().size() > 1 || options.restore_last_file) {
        QString request = startUpRequest;
        if (request.isEmpty() && options.restore_last_file && !last_history_file.isEmpty())
            request = last_history_file;
        // A plot data file is opened by the core itself, and nothing is launched for it.
        if (m_core.OpenPlotDataFile(request))
            request.clear();
        const QString ext = FileExtension(request);
        // ".txt" goes to the viewer; any other extension picks its tool, and only tools numbered
        // below the Controller are launched.
        const int tool = ext.compare(QLatin1String(".txt"), Qt::CaseInsensitive) == 0
            ? int(tool_viewer)
            : ToolTypeFromFileExt(ext);
        if (tool < tool_controller) {
            AddToLogFile(QStringLiteral("Verbarium Startup request for ") + Tool_Name(tool)
                + QStringLiteral(":= ") + request);
            // A file named on the command line travels as one parameter, with its full path
            // (the tool runs in its own folder).
            QString parameters = request;
            // An existing file is passed as its quoted absolute path: "a.txt" in /data becomes
            // "\"/data/a.txt\"".
            const QFileInfo file(request);
            if (file.isFile())
                parameters = QLatin1Char('"') + file.absoluteFilePath() + QLatin1Char('"');
            m_core.LaunchTool(tool, parameters);
            RefreshToolState();
        }
    }
    // 11
    params.request.clear();
    emit firstIdleDone();
}

void TFormMainJan2012::IdleWatch()
{
    // Acts once: after the custom tags are first seen loaded, every later tick returns here.
    if (m_customTagsSeen || !vbbuf::GetCustomLanguageTagsLoaded())
        return;
    m_customTagsSeen = true;
    auto &later = LaterWindows();
    // The advanced settings are hidden only when all three hooks are set and the first one says
    // so.
    if (later.hideAdvancedWhenCustomTagsLoaded && later.hideAdvancedWhenCustomTagsLoaded()
        && later.hideAdvancedSettings)
        later.hideAdvancedSettings();
}

void TFormMainJan2012::ScheduledUpdateCheck()
{
    // No scheduled check on a network run or after a check this run.
    if (already_checked_current_VB_version || running_remotely)
        return;
    const QString user = qEnvironmentVariable("USER");
    // The day is picked from the first character of USER, or 1 when USER is empty.
    const int c = user.isEmpty() ? 1 : user.at(0).unicode();
    const QDate today = QDate::currentDate();
    bool check = false;
    // Frequency 0 checks at every start; 1 checks weekly; 2 checks monthly; any other value never.
    // For USER starting with 'a' (97), 97 % 7 = 6 gives weekday 7, and 97 % 28 = 13 gives day 14.
    switch (vbbuf::GetUpdateCheckFrequency()) {
    case 0:
        check = true;
        break;
    case 1:
        check = today.dayOfWeek() == (c % 7) + 1;
        break;
    case 2:
        check = today.day() == (c % 28) + 1;
        break;
    default:
        break;
    }
    if (!check)
        return;
    CheckForUpdates(false);
}

void TFormMainJan2012::CheckForUpdates(bool userAsked)
{
    // Only one check runs at a time, and marking the version as checked stops the scheduled check
    // from running again.
    if (m_updateCheckRunning)
        return; // one check at a time
    m_updateCheckRunning = true;
    already_checked_current_VB_version = true;
    // The Check Now button stays disabled until the result arrives; the callback re-enables it.
    auto *checkNow = findChild<QAbstractButton *>(QStringLiteral("ButtonCheckNow"));
    if (checkNow)
        checkNow->setEnabled(false);
    if (m_latestVersionLabel)
        m_latestVersionLabel->setText(QStringLiteral("checking for a later version..."));
    m_updateChecker = std::make_unique<auxiliary::TUpdateChecker>(
        auxiliary::UpdateServerSettings::Load(), QLatin1String(kControllerVersion));
    m_updateChecker->Check([this, userAsked, checkNow](const auxiliary::UpdateCheckResult &result) {
        m_updateCheckRunning = false;
        if (checkNow)
            checkNow->setEnabled(true);
        // A failure is logged and shown on the label, and it pops up only when the user asked.
        if (!result.ok) {
            const QString failed = QStringLiteral("The update check failed: %1.").arg(result.error);
            AddToLogFile(failed);
            if (m_latestVersionLabel)
                m_latestVersionLabel->setText(failed);
            if (userAsked && ControllerDialogs().notice)
                ControllerDialogs().notice(failed);
            return;
        }
        if (m_latestVersionLabel)
            m_latestVersionLabel->setText(
                auxiliary::TUpdateChecker::LatestVersionLabel(result.latestDate));
        new_version_available = result.newVersionAvailable;
        // A newer version starts the version checker with the hash from the result; otherwise a
        // notice appears only when the user asked.
        if (new_version_available)
            m_core.StartVersionChecker(result.checkerSha256);
        else if (userAsked && ControllerDialogs().notice)
            ControllerDialogs().notice(Msg(Text::VBNoLaterVersionAvailable) + QStringLiteral("\r")
                + (m_latestVersionLabel ? m_latestVersionLabel->text() : QString()));
    });
}

// ---- Tool state ----------------------------------------------------------------------------

void TFormMainJan2012::RefreshToolState()
{
    // Each utility shows its count of running instances, or nothing at zero.
    for (std::size_t i = 0; i < kUtilities.size(); ++i) {
        const int n = m_core.registry().CountOf(kUtilities[i].tool);
        m_panelStatus[i]->setText(n > 0 ? QString::number(n) : QString());
    }
    // Each tool badge shows the tool's instance count and hides at zero.
    for (int t = 0; t < 3; ++t) {
        const int n = m_core.registry().CountOf(t);
        auto *badge = m_badges[static_cast<std::size_t>(t)];
        badge->setText(QString::number(n));
        badge->setVisible(n > 0);
        badge->adjustSize();
        m_toolButtons[static_cast<std::size_t>(t)]->update();
    }
    const int page = m_pager->currentIndex();
    const int tool = PageTool(page);
    // The page on show reloads when its tool changed the settings behind it.
    if (tool != tool_none && vbbuf::GetSettingsAlteredByTool(tool)
        && pageRoutines[static_cast<std::size_t>(page)]) {
        Global_BusySetting_Components = true;
        pageRoutines[static_cast<std::size_t>(page)](true);
        Global_BusySetting_Components = false;
    }
}

void TFormMainJan2012::UtilityToolBarClick(int tag)
{
    // Unknown tags are ignored.
    const int i = UtilityIndexOfTag(tag);
    if (i < 0)
        return;
    m_core.LaunchTool(kUtilities[static_cast<std::size_t>(i)].tool);
}

void TFormMainJan2012::UtilityPanelClick(int tag)
{
    const int i = UtilityIndexOfTag(tag);
    if (i < 0)
        return;
    const int tool = kUtilities[static_cast<std::size_t>(i)].tool;
    // The version check runs in-process; every other utility is launched.
    if (tool != tool_versioncheck) {
        m_core.LaunchTool(tool);
        return;
    }
    CheckForUpdates(true);
}

// ---- Pages ---------------------------------------------------------------------------------

int TFormMainJan2012::PageTool(int index) const
{
    // Out-of-range indexes belong to no tool.
    if (index < 0 || index >= kMainPageCount)
        return tool_none;
    return MainPages()[static_cast<std::size_t>(index)].tool;
}

void TFormMainJan2012::PageChanging(int index)
{
    // Negative indexes, given when the pager has no current tab, are ignored.
    if (index < 0 || index >= kMainPageCount)
        return;
    // The page left stores itself.
    if (m_lastPage != index && pages_shown[static_cast<std::size_t>(m_lastPage)]
        && pageRoutines[static_cast<std::size_t>(m_lastPage)] && !Global_BusySetting_Components)
        pageRoutines[static_cast<std::size_t>(m_lastPage)](false);
    // Once the page left has stored, or while busy, only the last page is recorded.
    m_lastPage = index;
    if (Global_BusySetting_Components)
        return;
    const int tool = PageTool(index);
    const bool altered = tool != tool_none && vbbuf::GetSettingsAlteredByTool(tool);
    // A page loads on its first visit, or again when its tool changed its settings.
    if (pages_shown[static_cast<std::size_t>(index)] && !altered)
        return;
    Global_BusySetting_Components = true;
    pages_shown[static_cast<std::size_t>(index)] = true;
    if (pageRoutines[static_cast<std::size_t>(index)])
        pageRoutines[static_cast<std::size_t>(index)](true);
    Global_BusySetting_Components = false;
}

void TFormMainJan2012::StoreShownPages()
{
    // Only pages that were loaded are stored; the others still hold what the buffer holds.
    for (int i = 0; i < kMainPageCount; ++i)
        if (pages_shown[static_cast<std::size_t>(i)] && pageRoutines[static_cast<std::size_t>(i)])
            pageRoutines[static_cast<std::size_t>(i)](false);
}

void TFormMainJan2012::SaveAllSettingsClick()
{
    // The save steps run through these hooks, and the shown settings pages store before everything
    // is written.
    settings::SaveAllHooks hooks;
    hooks.storeAdvancedSettingsPages = LaterWindows().storeAdvancedSettings;
    hooks.storeShownSettingsPages = [this] { StoreShownPages(); };
    hooks.saveLanguageTable = [](const QString &folder, QString &fileName) {
        return auxiliary::SaveLanguageTableStep(folder, fileName);
    };
    hooks.tellToolsSettingsChanged = [this] { m_core.TellAllTools(cmd_settings_changed); };
    settings::SaveAllSettings(hooks);
}

void TFormMainJan2012::ShowPage(MainPage page)
{
    m_pager->setCurrentIndex(static_cast<int>(page));
}

void TFormMainJan2012::ReloadLanguageList()
{
    // The language choices file was changed by the language chooser: read it again.
    auto &languages = auxiliary::ProgramLanguages();
    // The current language is remembered by name, so it stays chosen when its position in the
    // reloaded list changes.
    const int now = languages.CurrentLangNum;
    const QString current = now >= 0 && now < languages.Count()
        ? auxiliary::LanguageName(languages.Record(now))
        : QString();
    auxiliary::TLinguaVerbar fresh;
    // The list is replaced only when the file loads.
    if (fresh.LoadedFromFile(auxiliary::LanguageChoicesPath(vbbuf::GetUserReadWriteFolder()))) {
        fresh.CurrentLangNum = fresh.IndexOfLanguageName(current);
        languages = std::move(fresh);
    }
    const int page = static_cast<int>(MainPage::Languages);
    // The Languages page reloads on its next visit.
    pages_shown[static_cast<std::size_t>(page)] = false;
}

void TFormMainJan2012::RefreshCustomTagChoices() { }

bool TFormMainJan2012::SelectUserLanguage(int index)
{
    auto &languages = auxiliary::ProgramLanguages();
    // An index outside the list changes nothing and returns false.
    if (index < 0 || index >= languages.Count())
        return false;
    auto text = vbbuf::GetTextSettings();
    // The chosen language's record replaces the one in the text settings.
    text.lang = languages.Record(index);
    languages.CurrentLangNum = index;
    vbbuf::SetTextSettings(text);
    m_statusPanels[0]->setText(vbbuf::FromFixed(text.lang.language_name).left(50));
    const auto page = static_cast<std::size_t>(MainPage::Languages);
    pages_shown[page] = false;
    // The page on show takes the language's details at once.
    if (m_pager->currentIndex() == static_cast<int>(page) && pageRoutines[page]) {
        const bool busy = std::exchange(Global_BusySetting_Components, true);
        pages_shown[page] = true;
        pageRoutines[page](true);
        Global_BusySetting_Components = busy;
    }
    return true;
}

void TFormMainJan2012::ResetColours()
{
    vbbuf::ResetToDefaultColours();
    // The colours page is reloaded only if it was loaded before; the tools are told either way.
    if (const auto &colours = m_settingsPages[static_cast<std::size_t>(MainPage::Colours)];
        colours && pages_shown[static_cast<std::size_t>(MainPage::Colours)]) {
        const bool busy = std::exchange(Global_BusySetting_Components, true);
        colours->Load();
        Global_BusySetting_Components = busy;
    }
    m_core.TellAllTools(cmd_colour_style_changed);
}

void TFormMainJan2012::ShowChosenTextsButton()
{
    // The button takes panel 4's place.
    m_statusPanels[4]->hide();
    m_chosenTextsButton->show();
}

void TFormMainJan2012::ResultsSaved(const QString &name)
{
    if (!m_history)
        return;
    // A negative category leaves the shown tab and rows as they are.
    const int category = m_history->HandleResultsSaved(name);
    last_history_file = m_history->last_history_file;
    if (category >= 0 && m_historyTabs) {
        // The saved category is shown with its first row selected.
        m_historyTabs->setCurrentIndex(category);
        if (m_historyModel)
            m_historyModel->ShowCategory(category);
        if (m_historyGrid)
            m_historyGrid->selectRow(0);
    }
}

void TFormMainJan2012::SizeHistoryColumns()
{
    if (!m_historyGrid || !m_historyModel)
        return;
    // The first two columns take a share of the viewport width, and the last one stretches: at 800
    // px and 40 percent a column is 320 px. Multiplying before dividing avoids losing the share to
    // integer division.
    const int width = m_historyGrid->viewport()->width();
    for (int column = 0; column < 2; ++column)
        m_historyGrid->setColumnWidth(
            column, width * THistoryModel::ColumnWidthPercent(column) / 100);
}

bool TFormMainJan2012::eventFilter(QObject *watched, QEvent *event)
{
    // Catches resizes of the history grid's viewport.
    if (m_historyGrid && watched == m_historyGrid->viewport() && event->type() == QEvent::Resize)
        SizeHistoryColumns();
    return QMainWindow::eventFilter(watched, event);
}

void TFormMainJan2012::HistoryDoubleClick(const QModelIndex &index)
{
    if (!m_historyModel)
        return;
    // Rows with no path do nothing.
    const QString path = m_historyModel->PathAt(index.row());
    if (!path.isEmpty())
        m_core.OpenAFile(path);
}

// ---- Front, close, end ---------------------------------------------------------------------

void TFormMainJan2012::BringToFront()
{
    // If another window of the application is active, it is raised again so it stays above the
    // main window.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (auto *active = QApplication::activeWindow(); active && active != this) {
        active->raise();
        active->activateWindow();
    }
}

void TFormMainJan2012::BringMainToForeground()
{
    // Unlike BringToFront, this leaves the main window on top.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TFormMainJan2012::RestoreMainWindow()
{
    // showNormal also leaves a maximised state.
    showNormal();
    raise();
    activateWindow();
}

void TFormMainJan2012::CloseMainWindow()
{
    // Closed from the event loop, not from inside the message handler.
    QTimer::singleShot(0, this, [this] { close(); });
}

void TFormMainJan2012::Terminate()
{
    // m_closeAllowed lets a close that follows skip the close query; running tool launches are
    // abandoned before the quit.
    m_closeAllowed = true;
    m_core.launcher().Abandon();
    QCoreApplication::quit();
}

void TFormMainJan2012::FastExitClick()
{
    // no_check_exit also makes closeEvent skip the close query.
    no_check_exit = true;
    Terminate();
}

void TFormMainJan2012::closeEvent(QCloseEvent *event)
{
    // The core may veto the close unless the exit was forced.
    if (!m_closeAllowed && !no_check_exit && !m_core.CloseQuery()) {
        event->ignore();
        return;
    }
    if (m_history) {
        HistoryWindowState state;
        state.rememberScreenPosition = vbbuf::GetStartupOptions().remember_screen_position;
        // A speed measured this run wins, rounded to the nearest whole: 12.6 becomes 13.
        state.position = geometry();
        // The speed figure read at start is kept unless this run measured one.
        state.speed = m_historySpeed;
        if (LaterWindows().progressSpeed && LaterWindows().progressSpeed() > 0)
            state.speed = static_cast<int>(LaterWindows().progressSpeed() + 0.5);
        m_history->SaveHistory(state);
    }
    event->accept();
    m_core.launcher().Abandon();
    QCoreApplication::quit();
}

void TFormMainJan2012::FormDestroy()
{
    // Runs once, and does nothing when FormCreate never ran.
    if (m_destroyed)
        return;
    m_destroyed = true;
    if (!m_created)
        return;
    LaterWindows().checkForUpdates = nullptr;
    AddToLogFile(Msg(Text::VBUnloading) + QLatin1Char(' ') + vbbuf::GetHelpfilename());
    AddToLogFile(QStringLiteral("********** ") + Msg(Text::VBUnloading) + QLatin1Char(' ')
        + VerbariumControllerCaption());
    if (m_dataModule)
        settings::SetMenuHooks({});
    if (m_idleWatch)
        m_idleWatch->stop();
    if (m_downloads)
        m_downloads->ShutDown();
    // Only the window registered as the shell closes the tools, stops logging and clears the
    // registration.
    if (windowId() != 0 && vbbuf::GetShellWnd() == windowId()) {
        Global_ShellCloseDown = true;
        m_core.TellAllToolWindowsToClose();
        vbbuf::SetLogging(false);
        vbbuf::SetShellWnd(0);
    }
    mini_global_own_HWnd = 0;
}

void TFormMainJan2012::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Becoming active refreshes the tool counts, but only after creation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_created)
        RefreshToolState();
}

void TFormMainJan2012::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags carrying URLs are accepted.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFormMainJan2012::dropEvent(QDropEvent *event)
{
    QStringList files;
    // Non-local URLs are dropped.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    event->acceptProposedAction();
    m_core.OpenDroppedFiles(files);
}

void TFormMainJan2012::contextMenuEvent(QContextMenuEvent *event)
{
    // The popup appears at the click's screen position.
    m_popupMenu->popup(event->globalPos());
}

} // namespace vb::controller
