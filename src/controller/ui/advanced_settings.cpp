/*
 * Builds and runs the advanced settings window: a tab pager of pages, where the "Advanced" tab is
 * itself a nested pager of sub-pages. Most pages are generated forms whose controls are bound to
 * settings by one TSettingsTable per page; the others are TAdvancedSelfPage classes that set
 * themselves up and store themselves. A page is loaded the first time its tab becomes current
 * (m_shown). After that, each change to a bound control stores the page, tells the tools and
 * reloads the controls. Global_BusySetting_Components is raised while controls are filled, so
 * change handlers stay quiet during loading. One window exists at a time, held by a guarded
 * pointer, built on first open and deleted when the application quits.
 */
#include "controller/ui/advanced_settings.h"

#include "auxiliary/ui/mi_choices_dlg.h"
#include "batch/script_runner.h"
#include "controller/controller_dialogs.h"
#include "controller/help_routing.h"
#include "controller/proxy_detection.h"
#include "controller/tool_window_list.h"
#include "controller/ui/adv_characters_page.h"
#include "controller/ui/adv_keyboard_page.h"
#include "controller/ui/adv_lists_page.h"
#include "controller/ui/adv_menus_page.h"
#include "controller/ui/tags_page_dialogs.h"
#include "engine/library.h"
#include "markup/tag_page_logic.h"
#include "markup/word_lists.h"
#include "platform/process_start.h"
#include "platform/window_messages.h"
#include "runtime/colours.h"
#include "runtime/globals.h"
#include "runtime/julian.h"
#include "runtime/logging.h"
#include "runtime/messages.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "settings/settings_file.h"
#include "settings/settings_persistence.h"
#include "settings/settings_walk.h"
#include "vbbuf/vbbuf.h"

#include "ui_adv_page_cache.h"
#include "ui_adv_page_colours.h"
#include "ui_adv_page_help.h"
#include "ui_adv_page_index.h"
#include "ui_adv_page_other.h"
#include "ui_adv_page_plots_prompts.h"
#include "ui_adv_page_restore.h"
#include "ui_adv_page_script.h"
#include "ui_adv_page_tags.h"
#include "ui_adv_page_text_dates.h"
#include "ui_adv_page_utf8.h"
#include "ui_advanced_settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace vb::controller
{

using namespace vb::runtime;
using namespace vb::vbbuf;
using markup::TagListKind;

namespace
{

// One pager page: objectName names the scroll area that holds the form, caption is the tab text,
// and a helpContext of 0 means AddPage sets no help context on the page.
struct PageInfo {
    const char *objectName;
    const char *caption;
    int helpContext;
};

// The pager's pages in order; "&&" shows as one ampersand.
constexpr PageInfo kPages[] = {
    { "PageAdvTags", "Tags && Markup", 1810 },
    { "PageAdvLists", "Lists", 0 },
    { "PageAdvIndex", "Index", 2880 },
    { "PageAdvAdvanced", "Advanced", 4440 },
    { "PageAdvHelp", "Help", 6200 },
    { "PageAdvMedia", "Sound and Video", 5040 },
    { "PageAdvTextDates", "Text Dates", 5560 },
    { "PageAdvScript", "Script", 5640 },
    { "PageAdvCharacters", "Characters", 1500 },
    { "PageAdvColours", "Colours", 1265 },
};
// BuildPages reads kPages by AdvPage value, so the order of entries must follow the enum; the
// assert checks only the count.
static_assert(std::size(kPages) == std::size_t(AdvPage::Count));

// The sub-pages of the "Advanced" tab, read by AdvSubPage value; with help context 0, none of them
// gets a help context of its own.
constexpr PageInfo kSubPages[] = {
    { "PageAdvRestore", "Restore", 0 },
    { "PageAdvMenus", "Menus", 0 },
    { "PageAdvUtf8", "UTF8 text handling", 0 },
    { "PageAdvKeyboard", "Keyboard input", 0 },
    { "PageAdvPlotsPrompts", "Plots, Prompts", 0 },
    { "PageAdvCache", "Cache", 0 },
    { "PageAdvOther", "Other", 0 },
};
// As with kPages, the entries must follow the AdvSubPage order; only the count is checked.
static_assert(std::size(kSubPages) == std::size_t(AdvSubPage::Count));

// One tag-list kind with the object names of its file-name edit, its load button and its edit
// button on the Tags form.
struct TagGroup {
    TagListKind kind;
    const char *edit;
    const char *load;
    const char *editButton;
};
// showFilename reads this array by int(kind), so the entries must stay in TagListKind order (Keep,
// Exclude, Entities).
constexpr TagGroup kTagGroups[] = {
    { TagListKind::Keep, "EditTagsInclude", "ButtonLoadTagsInclude", "ButtonEditTagsInclude" },
    { TagListKind::Exclude, "EditTagsExclude", "ButtonLoadTagsExclude", "ButtonEditTagsExclude" },
    { TagListKind::Entities, "EditTagsTranslate", "ButtonLoadTagsTranslate",
        "ButtonEditTagsTranslate" },
};

// Builds a generated form into a new widget. The generated Ui object is a local and goes out of
// scope on return, so the widgets stay and are later found by object name (Child, FindControl).
template <typename Form> QWidget *MakeForm(QWidget *parent)
{
    auto *w = new QWidget(parent);
    Form form;
    form.setupUi(w);
    return w;
}

// A page with nothing of its own yet.
QWidget *EmptyForm(QWidget *parent, const QString &name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    return w;
}

// "Sound and Video": a video group whose controls are not shown; the page stores nothing.
QWidget *MediaForm(QWidget *parent)
{
    // The layout is installed on the form itself; the stretch below the group keeps the group at
    // the top.
    auto *form = EmptyForm(parent, QStringLiteral("FormAdvMedia"));
    auto *video = new QGroupBox(QStringLiteral("Video"), form);
    video->setObjectName(QStringLiteral("GroupVideo"));
    video->setAccessibleName(QStringLiteral("Video"));
    auto *layout = new QVBoxLayout(form);
    layout->addWidget(video);
    layout->addStretch();
    return form;
}

// The one window, held as a QPointer so it reads null once the window is deleted, whatever deleted
// it. OpenAdvancedSettingsWindow then builds a new one.
QPointer<TFormVerbariumAdvancedSettings> &advancedWindow()
{
    static QPointer<TFormVerbariumAdvancedSettings> window;
    return window;
}

} // namespace

// The window has no parent, so it is top-level. Its deletion is tied to aboutToQuit, and the
// connection uses the window as context, so it is dropped if the window is deleted first. Without
// an application instance, the window is built but never deleted on quit.
void OpenAdvancedSettingsWindow(AdvancedPage page, int listsTab)
{
    if (!advancedWindow()) {
        advancedWindow() = new TFormVerbariumAdvancedSettings();
        if (auto *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, advancedWindow().data(),
                [] { DestroyAdvancedSettingsWindow(); });
    }
    // Opening an existing window only moves it to the page and brings it forward; it keeps its
    // loaded pages.
    advancedWindow()->OpenOn(page, listsTab);
}

// Hooks that reach the rest of the program through its globals. Every caller in this window first
// checks that a hook is set, so any hook may be left empty.
TAdvancedSettingsHooks TAdvancedSettingsHooks::Default()
{
    TAdvancedSettingsHooks hooks;
    // The command goes to every tool window of every tool that counts as open; closed tools are
    // skipped.
    hooks.tellTools = [](std::uint16_t command) {
        for (int tool = 0; tool < runtime::kToolCount; ++tool)
            if (TToolWindowRegistry::CountsAsOpenTool(tool))
                ToolWindows().List(tool).TellAllToolWindows(command);
    };
    hooks.edit = [](const QString &file) { platform::TryToEdit(file); };
    hooks.showHelp
        = [](int context) { THelpRouter(GetHelpfilename()).HandleAHelpFileChoice(context); };
    hooks.postToController = [](std::uint16_t command) {
        // With a zero own-window handle nothing is posted, so the command is dropped silently.
        if (mini_global_own_HWnd != 0)
            platform::PostWindowMessage(mini_global_own_HWnd, msg_command,
                MakeCommandWParam(command, tool_controller), tool_controller);
    };
    // The detached copy starts with no arguments, during aboutToQuit, before the process exits.
    // Without an application instance, restart does nothing.
    hooks.restart = [] {
        // The new start waits in its hand-over until this instance has gone, then runs alone.
        if (auto *app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit,
                [] { QProcess::startDetached(QCoreApplication::applicationFilePath(), {}); });
            QCoreApplication::quit();
        }
    };
    // No plot opens when the later-window hook is unset; the empty string asks for no particular
    // file.
    hooks.openPlot = [] {
        if (LaterWindows().openPlot)
            LaterWindows().openPlot(QString());
    };
    // Does nothing when no update check is registered.
    hooks.checkForUpdates = [] {
        if (LaterWindows().checkForUpdates)
            LaterWindows().checkForUpdates();
    };
    return hooks;
}

// The order matters: the tags logic is built first because WireTagsPage, called from BuildPages,
// asks it for button captions. The pages and their bindings come next, then the creation steps,
// which need the built forms. The first page is set up last.
TFormVerbariumAdvancedSettings::TFormVerbariumAdvancedSettings(
    TAdvancedSettingsHooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_hooks(std::move(hooks))
{
    // The generated Ui object is local; only the pager pointer is kept, and the Close button is
    // wired here.
    Ui::FormVerbariumAdvancedSettings ui;
    ui.setupUi(this);
    setObjectName(QStringLiteral("FormVerbariumAdvancedSettings"));
    setWindowTitle(QStringLiteral("Advanced Settings"));
    m_pager = ui.PagerAdvanced;
    connect(ui.ButtonClose, &QAbstractButton::clicked, this, &QWidget::close);

    // These callbacks write into m_forms[0], the Tags form, which BuildPages sets only after this
    // point. They must therefore not run before BuildPages.
    markup::TagPageEnvironment env = DialogTagPageEnvironment();
    env.tellTools = [this] {
        if (m_hooks.tellTools)
            m_hooks.tellTools(cmd_settings_changed);
    };
    env.showFilename = [this](TagListKind kind, const QString &name) {
        Child<QLineEdit>(m_forms[0], kTagGroups[int(kind)].edit)->setText(name);
    };
    env.showIgnoreString = [this](const QString &text) {
        Child<QLineEdit>(m_forms[0], "EditIgnoreTags")->setText(text);
    };
    env.showHeaderString = [this](const QString &text) {
        Child<QLineEdit>(m_forms[0], "EditHeaderEnd")->setText(text);
    };
    // Applying a set stores the page as its last step, also while the page is being set up.
    env.storeTagsPage = [this] { StorePage(AdvPage::Tags, true); };
    env.postCustomTagsApplied = [this] {
        if (m_hooks.postToController)
            m_hooks.postToController(cmd_refresh_custom_tags);
    };
    // m_tags takes ownership of the environment; every callback above captures this, so m_tags
    // must not outlive the window.
    m_tags = std::make_unique<markup::TTagsPageLogic>(std::move(env));

    // BuildPages fills m_forms, m_subForms and m_tables; CreationSteps looks up controls in them.
    BuildPages();
    CreationSteps();
    // The first tab became current while BuildPages added pages, before this connection existed.
    // ShowPage(0) below covers it; later tab changes set pages up through this connection.
    connect(m_pager, &QTabWidget::currentChanged, this, [this](int index) { ShowPage(index); });
    // "Context help" on any control: the help of the control or of the page it is on.
    setContextMenuPolicy(Qt::CustomContextMenu);
    // childAt returns null on a point that is on no child, and HelpContextAt then asks for the
    // window's own help context.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QWidget *under = childAt(at);
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("PopupContextHelp"));
        QAction *help = menu.addAction(QStringLiteral("Context help"));
        if (menu.exec(mapToGlobal(at)) == help && m_hooks.showHelp)
            m_hooks.showHelp(HelpContextAt(under));
    });
    // Loads the first tab (Tags), whose currentChanged came before the connection above.
    ShowPage(0);
}

// m_runner points at a runner on RunScript's stack. It is non-null only while a run is under way
// in an outer frame, so the run is ended before the window's members go.
TFormVerbariumAdvancedSettings::~TFormVerbariumAdvancedSettings()
{
    if (m_runner)
        m_runner->EndRun();
}

// Pages are added in kPages order, so each tab index equals the page's AdvPage value; OpenOn and
// ShowPage rely on this. The page lambda records each form in m_forms under the same value.
void TFormVerbariumAdvancedSettings::BuildPages()
{
    const auto page = [this](AdvPage which, QWidget *form) {
        const PageInfo &info = kPages[std::size_t(which)];
        m_forms[std::size_t(which)] = form;
        AddPage(m_pager, info.objectName, QLatin1String(info.caption), info.helpContext, form);
    };
    page(AdvPage::Tags, MakeForm<Ui::PageAdvTags>(m_pager));
    page(AdvPage::Lists, new TAdvListsPage(m_hooks, m_pager));
    page(AdvPage::Index, MakeForm<Ui::PageAdvIndex>(m_pager));
    // The nested pager has to be filled before page(AdvPage::Advanced) adds it, so that it lands
    // between Index and Help.
    m_advancedPager = new QTabWidget(m_pager);
    m_advancedPager->setObjectName(QStringLiteral("PagerAdvancedSet"));
    m_advancedPager->setAccessibleName(QStringLiteral("Advanced pages"));
    // Each sub-page kind gets its form by name; a kind with no branch of its own gets an empty
    // form named "Form" plus its object name.
    for (std::size_t i = 0; i < std::size(kSubPages); ++i) {
        const PageInfo &sub = kSubPages[i];
        QWidget *form = nullptr;
        if (AdvSubPage(i) == AdvSubPage::Restore)
            form = MakeForm<Ui::PageAdvRestore>(m_advancedPager);
        else if (AdvSubPage(i) == AdvSubPage::Utf8)
            form = MakeForm<Ui::PageAdvUtf8>(m_advancedPager);
        else if (AdvSubPage(i) == AdvSubPage::Cache)
            form = MakeForm<Ui::PageAdvCache>(m_advancedPager);
        else if (AdvSubPage(i) == AdvSubPage::PlotsPrompts)
            form = MakeForm<Ui::PageAdvPlotsPrompts>(m_advancedPager);
        else if (AdvSubPage(i) == AdvSubPage::Other)
            form = MakeForm<Ui::PageAdvOther>(m_advancedPager);
        else if (AdvSubPage(i) == AdvSubPage::Menus)
            form = new TAdvMenusPage(m_hooks, m_advancedPager);
        else if (AdvSubPage(i) == AdvSubPage::Keyboard)
            form = new TAdvKeyboardPage(m_hooks, m_advancedPager);
        else
            form = EmptyForm(
                m_advancedPager, QStringLiteral("Form") + QLatin1String(sub.objectName));
        // m_subForms is indexed by AdvSubPage value, like kSubPages.
        m_subForms[i] = form;
        AddPage(m_advancedPager, sub.objectName, QLatin1String(sub.caption), sub.helpContext, form);
    }
    page(AdvPage::Advanced, m_advancedPager);
    page(AdvPage::Help, MakeForm<Ui::PageAdvHelp>(m_pager));
    page(AdvPage::Media, MediaForm(m_pager));
    page(AdvPage::TextDates, MakeForm<Ui::PageAdvTextDates>(m_pager));
    page(AdvPage::Script, MakeForm<Ui::PageAdvScript>(m_pager));
    page(AdvPage::Characters, new TAdvCharactersPage(m_hooks, m_pager));
    page(AdvPage::Colours, MakeForm<Ui::PageAdvColours>(m_pager));

    // Lists, Media and Characters get no table (their m_tables entry stays null), and the loops
    // below skip them. Each table is built before its page is wired, and the wiring fills combo
    // boxes with items. Table loading comes later, in SetUpPage, after the combos have their
    // items.
    auto tags = std::make_unique<TSettingsTable>();
    TagsTable(*tags);
    m_tables[std::size_t(AdvPage::Tags)] = std::move(tags);
    WireTagsPage(m_forms[std::size_t(AdvPage::Tags)]);
    auto index = std::make_unique<TSettingsTable>();
    IndexTable(*index);
    m_tables[std::size_t(AdvPage::Index)] = std::move(index);
    WireIndexPage(m_forms[std::size_t(AdvPage::Index)]);
    auto advanced = std::make_unique<TSettingsTable>();
    AdvancedTable(*advanced);
    m_tables[std::size_t(AdvPage::Advanced)] = std::move(advanced);
    // The Advanced table is stored under AdvPage::Advanced, whose form is the nested pager.
    // FindControl therefore searches all sub-pages for its controls, and the Restore buttons are
    // looked up in the pager too.
    WireRestorePage(m_advancedPager);
    WireDownloadButtons(m_subForms[std::size_t(AdvSubPage::Cache)]);
    auto help = std::make_unique<TSettingsTable>();
    HelpTable(*help);
    m_tables[std::size_t(AdvPage::Help)] = std::move(help);
    WireHelpPage(m_forms[std::size_t(AdvPage::Help)]);
    auto dates = std::make_unique<TSettingsTable>();
    TextDatesTable(*dates);
    m_tables[std::size_t(AdvPage::TextDates)] = std::move(dates);
    WireTextDatesPage(m_forms[std::size_t(AdvPage::TextDates)]);
    auto colours = std::make_unique<TSettingsTable>();
    ColoursTable(*colours);
    m_tables[std::size_t(AdvPage::Colours)] = std::move(colours);
    WireColoursPage(m_forms[std::size_t(AdvPage::Colours)]);
    auto script = std::make_unique<TSettingsTable>();
    ScriptTable(*script);
    m_tables[std::size_t(AdvPage::Script)] = std::move(script);
    WireScriptPage(m_forms[std::size_t(AdvPage::Script)]);

    // Every control that a table names and that FindControl finds on its page gets a handler that
    // stores the whole page. The handler skips pages not yet shown, so the unloaded values of a
    // never-loaded page are not written into the settings. It also skips while controls are being
    // filled.
    for (std::size_t i = 0; i < m_tables.size(); ++i) {
        if (!m_tables[i])
            continue;
        for (const QString &name : m_tables[i]->Controls())
            if (QWidget *c = FindControl(m_forms[i], name))
                OnControlChange(c, [this, i] {
                    if (!Global_BusySetting_Components && m_shown[i])
                        StorePage(AdvPage(i));
                });
    }
}

// Runs once, at construction.
void TFormVerbariumAdvancedSettings::CreationSteps()
{
    // The plotting and moving-window settings and the moving-window button stay out of sight.
    QWidget *plots = m_subForms[std::size_t(AdvSubPage::PlotsPrompts)];
    Child<QWidget>(plots, "GroupPlotting")->hide();
    Child<QWidget>(plots, "GroupMovingWindow")->hide();
    Child<QWidget>(m_forms[std::size_t(AdvPage::Script)], "AdvGlowButtonMovingWindow")->hide();
    // StoreDetectedProxy is called on each construction of the window.
    StoreDetectedProxy();
    // A stored relative temp zip folder is stored back as absolute, resolved against the current
    // directory; an empty one is left empty.
    const QString zipFolder = GetTempZipFolder();
    if (!zipFolder.isEmpty())
        SetTempZipFolder(QFileInfo(zipFolder).absoluteFilePath());
}

// Pages never shown are skipped, so their controls, never loaded, are not stored. For a shown
// page, its table is stored first and then the page's own Store. When Advanced was shown, every
// self-storing sub-page stores too.
void TFormVerbariumAdvancedSettings::StoreAllPages()
{
    for (std::size_t i = 0; i < m_forms.size(); ++i) {
        if (!m_shown[i])
            continue;
        StorePage(AdvPage(i));
        if (auto *self = dynamic_cast<TAdvancedSelfPage *>(m_forms[i]))
            self->Store();
        if (AdvPage(i) == AdvPage::Advanced)
            for (QWidget *sub : m_subForms)
                if (auto *self = dynamic_cast<TAdvancedSelfPage *>(sub))
                    self->Store();
    }
}

// Sets the flag before hiding the window.
void TFormVerbariumAdvancedSettings::HideAfterCustomTagLoad()
{
    m_hiddenAfterCustomTagLoad = true;
    hide();
}

// The scroll area is borderless and resizes the form to fit. The accessible name collapses "&&" to
// "&": for example "Tags && Markup" becomes "Tags & Markup". The tab text keeps "&&", which the
// tab shows as one ampersand. Returns the scroll area, not the form.
QWidget *TFormVerbariumAdvancedSettings::AddPage(QTabWidget *pager, const char *objectName,
    const QString &caption, int helpContext, QWidget *form)
{
    auto *scroll = new QScrollArea(pager);
    scroll->setObjectName(QLatin1String(objectName));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(QString(caption).replace(QLatin1String("&&"), QLatin1String("&")));
    scroll->setWidget(form);
    if (helpContext)
        SetHelpContext(scroll, helpContext);
    pager->addTab(scroll, caption);
    return scroll;
}

// A null control stands for the window itself.
int TFormVerbariumAdvancedSettings::HelpContextAt(const QWidget *control) const
{
    return THelpRouter::GetTheBestHelpContext(0, control ? control : this);
}

// Maps the public page names onto the pager's pages; FileDates opens the Text Dates page.
// Advanced, and any value not listed, opens the Advanced tab.
AdvPage TFormVerbariumAdvancedSettings::PageOf(AdvancedPage page)
{
    switch (page) {
    case AdvancedPage::Lists:
        return AdvPage::Lists;
    case AdvancedPage::Index:
        return AdvPage::Index;
    case AdvancedPage::FileDates:
        return AdvPage::TextDates;
    case AdvancedPage::Colours:
        return AdvPage::Colours;
    case AdvancedPage::Tags:
        return AdvPage::Tags;
    case AdvancedPage::Advanced:
        break;
    }
    return AdvPage::Advanced;
}

// listsTab is applied only to the Lists page and only when it is within the tab count; a negative
// value keeps the tab shown last. When the page changes, setCurrentIndex emits currentChanged,
// which sets the page up on its first visit. When the page is already current, no signal is
// emitted.
void TFormVerbariumAdvancedSettings::OpenOn(AdvancedPage page, int listsTab)
{
    const AdvPage which = PageOf(page);
    if (which == AdvPage::Lists) {
        auto *tabs = m_forms[std::size_t(AdvPage::Lists)]->findChild<QTabWidget *>(
            QStringLiteral("PagerLists"));
        if (tabs && listsTab >= 0 && listsTab < tabs->count())
            tabs->setCurrentIndex(listsTab);
    }
    m_pager->setCurrentIndex(int(which));
    show();
    raise();
    activateWindow();
}

// Out-of-range indexes are ignored. Each page is set up once this way; later reloads go through
// ReloadShownPages.
void TFormVerbariumAdvancedSettings::ShowPage(int index)
{
    if (index < 0 || index >= int(AdvPage::Count) || m_shown[std::size_t(index)])
        return;
    m_shown[std::size_t(index)] = true;
    SetUpPage(AdvPage(index));
}

// The busy flag is saved and restored with std::exchange, not just cleared, so a call made while
// it is already up leaves it up. The sequence is: the table loads the controls, the page's own
// SetUp runs, and for Advanced each self-managing sub-page runs its SetUp. Then the per-page
// extras run.
void TFormVerbariumAdvancedSettings::SetUpPage(AdvPage page)
{
    const bool busy = std::exchange(Global_BusySetting_Components, true);
    if (auto &table = m_tables[std::size_t(page)])
        table->Load(m_forms[std::size_t(page)]);
    if (auto *self = dynamic_cast<TAdvancedSelfPage *>(m_forms[std::size_t(page)]))
        self->SetUp();
    if (page == AdvPage::Advanced)
        for (QWidget *sub : m_subForms)
            if (auto *self = dynamic_cast<TAdvancedSelfPage *>(sub))
                self->SetUp();
    if (page == AdvPage::Advanced)
        ShowColoursInDetail();
    if (page == AdvPage::Script)
        AfterScriptSetUp();
    if (page == AdvPage::Tags)
        AfterTagsSetUp();
    if (page == AdvPage::Colours)
        ShowColourSamples();
    if (page == AdvPage::Help)
        RefreshLog();
    Global_BusySetting_Components = busy;
}

// The list is on the UTF8 sub-page and is rebuilt from the application palette each time the
// Advanced tab is set up.
void TFormVerbariumAdvancedSettings::ShowColoursInDetail()
{
    // The colours of the window style in use, as the suite writes colours ($00BBGGRR).
    static const struct {
        const char *name;
        QPalette::ColorRole role;
    } kStyleColours[] = {
        { "text", QPalette::Text },
        { "selected text", QPalette::HighlightedText },
        { "selected background", QPalette::Highlight },
        { "scroll light", QPalette::Light },
        { "scroll dark", QPalette::Dark },
        { "scroll text", QPalette::ButtonText },
        { "gradient light", QPalette::Midlight },
        { "gradient dark", QPalette::Mid },
    };
    auto *list
        = Child<QListWidget>(m_subForms[std::size_t(AdvSubPage::Utf8)], "ListColoursInDetail");
    list->clear();
    const QPalette palette = QApplication::palette();
    const int height = list->fontMetrics().height();
    for (const auto &c : kStyleColours) {
        const QColor colour = palette.color(c.role);
        // A swatch 8 pixels wide, 4 pixels from the left, on white.
        QPixmap swatch(16, height);
        swatch.fill(Qt::white);
        QPainter(&swatch).fillRect(4, 1, 8, height - 2, colour);
        // "%.8x" prints eight lowercase hex digits with leading zeros, so a value of 0xFF shows as
        // "text: $000000ff".
        list->addItem(new QListWidgetItem(QIcon(swatch),
            QString::asprintf("%s: %s%.8x", c.name, "$", unsigned(QColorToColour(colour)))));
    }
    list->setIconSize(QSize(16, height));
}

// Outside forced stores, the guard keeps the handlers from storing while controls are being
// filled. After the store, the colour samples follow a Colours change and the tools are told. The
// page is then loaded back under the busy flag, so that the change signals raised by reloading do
// not store again.
void TFormVerbariumAdvancedSettings::StorePage(AdvPage page, bool evenWhileFilling)
{
    if (Global_BusySetting_Components && !evenWhileFilling)
        return;
    auto &table = m_tables[std::size_t(page)];
    if (!table)
        return;
    table->Store(m_forms[std::size_t(page)]);
    if (page == AdvPage::Colours)
        ShowColourSamples();
    if (m_hooks.tellTools)
        m_hooks.tellTools(cmd_settings_changed);
    // What the buffer refused shows as stored.
    const bool busy = std::exchange(Global_BusySetting_Components, true);
    table->Load(m_forms[std::size_t(page)]);
    Global_BusySetting_Components = busy;
}

// ---- Tags page ----

void TFormVerbariumAdvancedSettings::TagsTable(TSettingsTable &table)
{
    // The Tags table keeps show_descriptions as a 0 or 1 integer. The three list file names and
    // the ignore string are trimmed. The tag treatment box index is the stored tag_treatment
    // number.
    table.Rows(GetTagPreferences, SetTagPreferences)
        .Row(
            "CheckShowDescriptions",
            [](const TTagPreferencesRec &r) { return QVariant(r.show_descriptions != 0); },
            [](TTagPreferencesRec &r, const QVariant &v) {
                r.show_descriptions = v.toBool() ? 1 : 0;
            });
    table.Values()
        .Value(
            "EditTagsInclude", [] { return QVariant(GetTagsToIncludeFilename()); },
            [](const QVariant &v) { SetTagsToIncludeFilename(v.toString().trimmed()); })
        .Value(
            "EditTagsExclude", [] { return QVariant(GetTagsToExcludeFilename()); },
            [](const QVariant &v) { SetTagsToExcludeFilename(v.toString().trimmed()); })
        .Value(
            "EditTagsTranslate", [] { return QVariant(GetTagsToTranslateFilename()); },
            [](const QVariant &v) { SetTagsToTranslateFilename(v.toString().trimmed()); })
        .Value(
            "ComboTagTreatment", [] { return QVariant(int(GetTextSettings().tag_treatment)); },
            [](const QVariant &v) { SetTagTreatment(v.toInt()); })
        .Value(
            "EditIgnoreTags", [] { return QVariant(GetIgnoreTags()); },
            [](const QVariant &v) { SetIgnoreTags(v.toString().trimmed()); })
        .Value(
            "SpinIgnoreSpan", [] { return QVariant(GetIgnoreTagsSpan()); },
            [](const QVariant &v) { SetIgnoreTagsSpan(v.toInt()); })
        .Value(
            "EditHeaderEnd", [] { return QVariant(GetEndOfTextHeader()); },
            [](const QVariant &v) { SetEndOfTextHeader(v.toString(), GetCutEndOfTextHeader()); });
}

// customTagsSaved reads the default set's index before refilling the box. It applies that set only
// when the refilled box lists it (ItemOf at least 0).
void TFormVerbariumAdvancedSettings::WireTagsPage(QWidget *form)
{
    TTagsPageDialogHooks dialogs;
    dialogs.showHelp = m_hooks.showHelp;
    dialogs.customTagsSaved = [this] {
        const int defaultIndex = markup::ProgramCustomTagList().DefaultOfNLoadedCustomTagSets();
        FillCustomTagSets();
        if (m_customItems.ItemOf(defaultIndex) >= 0)
            ApplyCustomTagSet(m_customItems.ItemOf(defaultIndex));
    };
    WireTagsPageDialogs(form, std::move(dialogs));
    connect(Child<QComboBox>(form, "ComboCustomSettings"), &QComboBox::activated, this,
        [this](int item) { ApplyCustomTagSet(item); });
    for (const TagGroup &group : kTagGroups) {
        auto *edit = Child<QLineEdit>(form, group.edit);
        auto *load = Child<QAbstractButton>(form, group.load);
        // Load buttons take their captions from the tags logic, which changes them as lists are
        // loaded; they are refreshed after every click.
        load->setText(m_tags->Caption(group.kind));
        connect(load, &QAbstractButton::clicked, this, [this, group, edit, load] {
            // The name is trimmed before the logic sees it.
            m_tags->LoadButtonClick(group.kind, edit->text().trimmed());
            load->setText(m_tags->Caption(group.kind));
            if (group.kind == TagListKind::Keep) {
                // The word-list tag choice follows the text settings after a keep list.
                const bool busy = std::exchange(Global_BusySetting_Components, true);
                // Setting the box under the busy flag stops the change from storing the Tags page
                // again.
                SetControlValue(Child<QWidget>(m_forms[0], "ComboTagTreatment"),
                    int(GetTextSettings().tag_treatment));
                Global_BusySetting_Components = busy;
            }
        });
        connect(Child<QAbstractButton>(form, group.editButton), &QAbstractButton::clicked, this,
            [this, edit] {
                // A bare name is a file of the user's folder.
                const QString name = edit->text().trimmed();
                // An empty name opens nothing; a name that is not bare is still passed to
                // filePath, which keeps an absolute path as it is.
                if (m_hooks.edit && !name.isEmpty())
                    m_hooks.edit(QDir(GetUserReadWriteFolder()).filePath(name));
            });
    }
}

// The signal blocker keeps clearing and refilling the box from firing its signals. m_customItems
// maps box items to indexes in the program's custom tag list. When the default set is not listed,
// the current item is set from ItemOf's result, which can be negative.
void TFormVerbariumAdvancedSettings::FillCustomTagSets()
{
    auto *box = Child<QComboBox>(m_forms[std::size_t(AdvPage::Tags)], "ComboCustomSettings");
    const QSignalBlocker block(box);
    box->clear();
    m_customItems = markup::CustomTagComboContent(markup::ProgramCustomTagList());
    box->addItems(m_customItems.names);
    box->setCurrentIndex(m_customItems.ItemOf(markup::ProgramCustomTagList().defaultIndex));
}

// An item outside the box's mapping, -1 included, is ignored. The item is mapped to its list index
// before the set is applied with the user's folder, and all three load captions are refreshed
// afterwards.
void TFormVerbariumAdvancedSettings::ApplyCustomTagSet(int item)
{
    if (item < 0 || item >= int(m_customItems.listIndex.size()))
        return;
    const int index = m_customItems.listIndex[std::size_t(item)];
    m_tags->ApplyCustomTagSet(markup::ProgramCustomTagList().Set(index), GetUserReadWriteFolder());
    for (const TagGroup &group : kTagGroups)
        Child<QAbstractButton>(m_forms[0], group.load)->setText(m_tags->Caption(group.kind));
}

// Points the program-wide custom tag list at the user's folder and routes its read failures to the
// warning dialog, when one is set. The loaded flag is cleared first and set again only when the
// default set was found in the box and applied.
void TFormVerbariumAdvancedSettings::AfterTagsSetUp()
{
    markup::TCustomTagList &sets = markup::ProgramCustomTagList();
    sets.setUserFolder(GetUserReadWriteFolder());
    sets.onReadFailure = [](const QString &text) {
        if (ControllerDialogs().warn)
            ControllerDialogs().warn(QString(), text);
    };
    const int defaultIndex = sets.DefaultOfNLoadedCustomTagSets();
    SetCustomLanguageTagsLoaded(false);
    // The stored word lists are reloaded only when at least one custom tag set exists.
    if (sets.Count() > 0) // every stored word list is loaded again
        markup::TWordListsLogic(markup::SettingsBufferWordListEnvironment()).ReloadStoredLists();
    FillCustomTagSets();
    if (defaultIndex >= 0 && m_customItems.ItemOf(defaultIndex) >= 0) {
        ApplyCustomTagSet(m_customItems.ItemOf(defaultIndex));
        SetCustomLanguageTagsLoaded(true);
    }
    ShowSelectionMarks(m_forms[std::size_t(AdvPage::Tags)]);
}

// ---- Index page ----

namespace
{
// The kind of last-used file that names the index.
constexpr int kIndexFileKind = 23;
} // namespace

// Field binds a control straight to a member of the word-list index record; CheckOmitDispersion
// shows and stores the opposite of dispersion.
void TFormVerbariumAdvancedSettings::IndexTable(TSettingsTable &table)
{
    using R = TWordlistIndexSettingsRec;
    table.Rows(GetWordlistIndexSettings, SetWordlistIndexSettings)
        .Field("SpinClusterFrom", &R::cluster_from)
        .Field("SpinClusterTo", &R::cluster_to)
        .Field("SpinIndexMinToShow", &R::min_to_show)
        .Field("SpinClusterMinTexts", &R::cluster_min_texts)
        .Field("SpinClusterMinFreq", &R::cluster_min_frequency)
        .Field("SpinMaxFreqPercent", &R::max_frequency_percent)
        .Field("SpinMaxSecondsPerWord", &R::max_seconds_per_word)
        .Field("CheckOmitPhraseFrames", &R::omit_phrase_frames)
        .Field("CheckSaveOnlyPhraseFrames", &R::save_only_phrase_frames)
        .Field("CheckDontSavePhraseFrames", &R::dont_save_phrase_frames)
        .Row(
            "CheckOmitDispersion", [](const R &r) { return QVariant(!r.dispersion); },
            [](R &r, const QVariant &v) { r.dispersion = !v.toBool(); });
    table.Values()
        .Value(
            "EditIndexFile", [] { return QVariant(GetLastUsedFile(kIndexFileKind)); },
            [](const QVariant &v) {
                // A relative name is stored as typed and no folder is made for it; an empty name
                // is stored empty.
                const QString file = v.toString().trimmed();
                // The index goes into its folder, made when missing.
                if (!file.isEmpty() && QDir::isAbsolutePath(file))
                    QDir().mkpath(QFileInfo(file).absolutePath());
                SetLastUsedFile(kIndexFileKind, file);
            })
        .Value(
            "CheckThoroughConc", [] { return QVariant(!GetConcSaveRec().ignore_conc_text_stats); },
            [](const QVariant &v) { SetConcSaveRecIgnoreConcTextStats(!v.toBool()); })
        .Value(
            "ComboCollocateBlocker",
            [] { return QVariant(int(GetConcSaveRec().collocates_stop_at)); },
            [](const QVariant &v) { SetConcSaveRecCollocatesStopAt(std::max(0, v.toInt())); });
}

// The blocker box gets seven items: 0 for no limits, 1 to 5 from the break text, and 6 for the end
// of text. The table reads and writes these indexes.
void TFormVerbariumAdvancedSettings::WireIndexPage(QWidget *form)
{
    // The collocate blockers, as the relations dialog lists them.
    auto *blocker = Child<QComboBox>(form, "ComboCollocateBlocker");
    blocker->addItem(Msg(Text::VBNoLimits));
    for (int i = 0; i < 5; ++i)
        blocker->addItem(Msg(Text::VBStopAtXBreak));
    blocker->addItem(Msg(Text::VBStopAtEndOfText));
    auto *edit = Child<QLineEdit>(form, "EditIndexFile");
    connect(Child<QAbstractButton>(form, "ButtonBrowseIndex"), &QAbstractButton::clicked, this,
        [this, edit] {
            const QString file
                = QFileDialog::getSaveFileName(this, QStringLiteral("Index"), edit->text(),
                    QStringLiteral("Tallier index files (*.types *.tokens);;All files (*)"));
            if (!file.isEmpty()) {
                edit->setText(file);
                // Setting the text does not emit editingFinished, so it is emitted here by hand:
                // whatever listens for a finished edit sees a browsed name as it would a typed
                // one.
                emit edit->editingFinished();
            }
        });
    connect(Child<QAbstractButton>(form, "ButtonRelationships"), &QAbstractButton::clicked, this,
        [this] {
            // A modal dialog with the default hooks, for tool 0 and no selection; its result is
            // not used here.
            auxiliary::TFormMIChoices dialog(auxiliary::TFormMIChoices::Hooks::Default(), this);
            dialog.setObjectName(QStringLiteral("FormMIChoices"));
            dialog.SetTool(0);
            dialog.TellWhetherSelection(false);
            dialog.exec();
        });
}

// ---- Advanced pages ----

namespace
{
// The tool of each user-filter box.
constexpr std::pair<const char *, int> kFilterBoxes[]
    = { { "CheckFilterContexa", 1 }, { "CheckFilterTallier", 0 }, { "CheckFilterSalient", 2 } };
} // namespace

// One table gathers several records, all edited on the Advanced sub-pages. Each Rows group reads
// its record, edits the bound fields and writes the record back.
void TFormVerbariumAdvancedSettings::AdvancedTable(TSettingsTable &table)
{
    using P = TPlotSettingsRec;
    table.Rows(GetPlotSettings, SetPlotSettings)
        .Field("SpinContextLength", &P::context_length)
        .Field("CheckComputeContexts", &P::include_contexts)
        .Field("CheckUniformPlot", &P::uniform)
        .Field("CheckHoverContexts", &P::hover)
        .Field("SpinMaxEntries", &P::max_contexts);
    using M = TMovingWindowSettingsRec;
    table.Rows(GetMovingWindowSettings, SetMovingWindowSettings)
        .Field("SpinMaxGrammarWords", &M::max_grammar_words)
        .Field("SpinWindowSize", &M::window_size)
        .Field("SpinLowFreqFilter", &M::low_frequency_filter)
        .Field("SpinProcessingRuns", &M::processing_runs);
    using C = TClipboardSettingsRec;
    table.Rows(GetClipboardSettings, SetClipboardSettings)
        .Field("CheckClipPicture", &C::picture)
        .Field("CheckClipEditable", &C::editable_text)
        .Field("CheckClipNumberColumn", &C::number_column)
        .Field("CheckClipHeadingRow", &C::heading_row);
    using T = TTextSettingsRec;
    table.Rows(GetTextSettings, SetTextSettings)
        .Field("CheckRequirePrecomposed", &T::require_precomposed);
    using X = TProxySettingsRec;
    // The use-proxy box shows checked when either the flag is set or a server is stored, but
    // storing writes only the flag. The server is trimmed and cut to 260 characters, and the user
    // name to 80. The password is cut to 80 but not trimmed. A port of 0 or less is stored as an
    // empty string, and an empty port reads back as 0.
    table.Rows(GetProxySettings, SetProxySettings)
        .Row(
            "CheckUseProxy",
            [](const X &r) { return QVariant(r.use_proxy || !FromFixed(r.server).isEmpty()); },
            [](X &r, const QVariant &v) { r.use_proxy = v.toBool(); })
        .Row(
            "EditProxyServer", [](const X &r) { return QVariant(FromFixed(r.server)); },
            [](X &r, const QVariant &v) {
                CopyToFixed(r.server, v.toString().trimmed().left(260));
            })
        .Row(
            "SpinProxyPort", [](const X &r) { return QVariant(FromFixed(r.port).toInt()); },
            [](X &r, const QVariant &v) {
                CopyToFixed(r.port, v.toInt() > 0 ? QString::number(v.toInt()) : QString());
            })
        .Row(
            "EditProxyUser", [](const X &r) { return QVariant(FromFixed(r.username)); },
            [](X &r, const QVariant &v) {
                CopyToFixed(r.username, v.toString().trimmed().left(80));
            })
        .Row(
            "EditProxyPassword", [](const X &r) { return QVariant(FromFixed(r.password)); },
            [](X &r, const QVariant &v) { CopyToFixed(r.password, v.toString().left(80)); });
    auto &values = table.Values();
    // Values without a record; each pair calls the matching global getter and setter.
    values
        .Value(
            "CheckAskToSave", [] { return QVariant(GetAskWhetherToSaveModifiedData()); },
            [](const QVariant &v) { SetAskWhetherToSaveModifiedData(v.toBool()); })
        .Value(
            "CheckAskToSaveRunConc", [] { return QVariant(GetAskWhetherToSaveRunConcData()); },
            [](const QVariant &v) { SetAskWhetherToSaveRunConcData(v.toBool()); })
        .Value(
            "CheckSaveTextFileData", [] { return QVariant(GetPostProcessSaveFilenames()); },
            [](const QVariant &v) { SetPostProcessSaveFilenames(v.toBool()); })
        .Value(
            "CheckAutoSave", [] { return QVariant(GetAutoSave()); },
            [](const QVariant &v) { SetAutoSave(v.toBool()); })
        .Value(
            "SpinAutoSaveMinutes", [] { return QVariant(GetAutoSaveMinutes()); },
            [](const QVariant &v) { SetAutoSaveMinutes(v.toInt()); })
        .Value(
            "CheckUNCChecking", [] { return QVariant(GetUNCNetworkFilesChecking()); },
            [](const QVariant &v) { SetUNCNetworkFilesChecking(v.toBool()); })
        .Value(
            "EditTempZipFolder", [] { return QVariant(GetTempZipFolder()); },
            [](const QVariant &v) { SetTempZipFolder(v.toString().trimmed()); })
        .Value(
            "EditUserDll", [] { return QVariant(GetUserDLLFileName()); },
            [](const QVariant &v) { SetUserDLLFileName(v.toString().trimmed()); })
        .Value(
            "SpinClipCharacters", [] { return QVariant(GetConcCharactersForTextOnly()); },
            [](const QVariant &v) { SetConcCharactersForTextOnly(v.toInt()); })
        .Value(
            "ComboPercentColumns",
            [] { return QVariant(std::clamp(GetDisplayWordsPerMillion() - 2, 0, 2)); },
            [](const QVariant &v) { SetDisplayWordsPerMillion(std::clamp(v.toInt(), 0, 2) + 2); });
    // One bit of the text-conversion options per box, in order.
    static const char *const kConvertBoxes[] = { "CheckConvert0", "CheckConvert1", "CheckConvert2",
        "CheckConvert3", "CheckConvert4", "CheckConvert5" };
    // Box k stands for bit k, so CheckConvert3 uses mask 8. Each write starts from the current
    // bits, so it changes only its own bit.
    for (int bit = 0; bit < 6; ++bit)
        values.Value(
            kConvertBoxes[bit],
            [bit] { return QVariant(bool(GetConvertTextFileOptions() & (1u << bit))); },
            [bit](const QVariant &v) {
                const std::uint8_t bits = GetConvertTextFileOptions();
                SetConvertTextFileOptions(v.toBool() ? std::uint8_t(bits | (1u << bit))
                                                     : std::uint8_t(bits & ~(1u << bit)));
            });
    // Each box reads and writes the user-filter flag of the tool paired with it in kFilterBoxes.
    for (const auto &box : kFilterBoxes)
        values.Value(
            box.first, [tool = box.second] { return QVariant(GetUseUserFilter(tool)); },
            [tool = box.second](const QVariant &v) { SetUseUserFilter(tool, v.toBool()); });
}

// ---- Restore page ----

namespace
{

// Without a confirm hook the answer is no; only a Yes answer confirms.
bool Confirmed(const QString &what, int helpContext)
{
    const auto &confirm = ControllerDialogs().confirm;
    return confirm && confirm(Msgf(Text::OKToDoX, what), helpContext) == DialogAnswer::Yes;
}

// Shows nothing when no notice hook is set.
void Notice(const QString &text)
{
    if (ControllerDialogs().notice)
        ControllerDialogs().notice(text);
}

// Deletes the files of the user's folder matching `pattern`; the number deleted.
int DeleteUserFiles(const QString &pattern)
{
    // Removes matching plain files, hidden ones included, from the user's folder only, with no
    // subfolders. A file that fails to delete is not counted.
    QDir folder(GetUserReadWriteFolder());
    int deleted = 0;
    for (const QString &name : folder.entryList({ pattern }, QDir::Files | QDir::Hidden))
        if (folder.remove(name))
            ++deleted;
    return deleted;
}

} // namespace

// The buttons are looked up in the nested pager, because the Restore sub-page is one of its pages.
void TFormVerbariumAdvancedSettings::WireRestorePage(QWidget *pager)
{
    const auto button = [pager](const char *name) { return Child<QAbstractButton>(pager, name); };
    connect(button("ButtonRestoreDefaults"), &QAbstractButton::clicked, this,
        [this] { RestoreFactoryDefaults(); });
    connect(button("ButtonResetWarnings"), &QAbstractButton::clicked, this, [] {
        // The count is shown even when it is 0.
        Notice(Msgf(Text::NFilesDeleted, DeleteUserFiles(QStringLiteral("*.VBDontTellMeAgain"))));
    });
    connect(button("ButtonRemoveLayouts"), &QAbstractButton::clicked, this, [] {
        Notice(Msgf(Text::NFilesDeleted, DeleteUserFiles(QStringLiteral("* customised.dat"))));
    });
    // After the reset, every shown page is set up again so its controls show the default colours.
    connect(button("ButtonRestoreColours"), &QAbstractButton::clicked, this, [this] {
        if (!Confirmed(QStringLiteral("restore the default colours"), 1260))
            return;
        ResetToDefaultColours();
        ReloadShownPages();
        if (m_hooks.tellTools)
            m_hooks.tellTools(cmd_settings_changed);
    });
}

// Once confirmed, defaults are set in memory before anything is written. With no user folder, or
// when the settings file cannot be written, it returns false with the defaults still in memory and
// no restart. It returns true after the notices even when no restart hook is set.
bool TFormVerbariumAdvancedSettings::RestoreFactoryDefaults()
{
    if (!Confirmed(Msg(Text::VBRestoreFactoryDefaults), 1380))
        return false;
    SetAllDefaults();
    const QString folder = GetUserReadWriteFolder();
    if (folder.isEmpty())
        return false;
    settings::WriteSettingsFolderInfo(folder);
    const QString file = settings::IniFileName(folder);
    if (!settings::ReadWriteIni(file, false))
        return false;
    Notice(Msgf(Text::SavedOK, Msgf(Text::VBDefaultsFile, file)));
    Notice(Msg(Text::ClosingAndRestarting));
    if (m_hooks.restart)
        m_hooks.restart();
    return true;
}

// Sets up every page already shown, self-managing pages included, under the busy flag, so the
// reload stores nothing.
void TFormVerbariumAdvancedSettings::ReloadShownPages()
{
    for (std::size_t i = 0; i < m_shown.size(); ++i)
        if (m_shown[i])
            SetUpPage(AdvPage(i));
}

// ---- Help page ----

QString TFormVerbariumAdvancedSettings::LogFileShown()
{
    // A stored log name is shown as an absolute path; with none stored, the default file in the
    // user's folder is shown.
    const QString stored = GetTheLogFileName();
    if (!stored.isEmpty())
        return QFileInfo(stored).absoluteFilePath();
    return QDir(GetUserReadWriteFolder()).filePath(QStringLiteral("verbarium_log.txt"));
}

// Makes the log file's folder, then points runtime logging and the stored setting at the file. An
// existing file is cleared only when the user answers yes. A new section is then opened and headed
// with the program's command line.
void TFormVerbariumAdvancedSettings::StartLogging()
{
    const QString file = LogFileShown();
    QDir().mkpath(QFileInfo(file).absolutePath());
    runtime::SetLogFilename(file);
    SetTheLogFileName(file);
    if (QFileInfo::exists(file)) {
        const auto &ask = ControllerDialogs().askYesNo;
        if (ask && ask(QString(), Msgf(Text::ClearLogFile, file), 6200))
            ClearLogFileContents();
    }
    runtime::SetLogging(true);
    StartNewLogSection();
    AddToLogFile(QCoreApplication::arguments().join(QLatin1Char(' ')));
}

void TFormVerbariumAdvancedSettings::HelpTable(TSettingsTable &table)
{
    // The log file edit only shows the name; its write stores nothing. Turning logging on starts
    // it through StartLogging, and turning it off stops runtime logging; either way the log view
    // is reread.
    table.Values()
        .Value(
            "EditLogFile", [] { return QVariant(LogFileShown()); }, [](const QVariant &) {})
        .Value(
            "CheckLogging", [] { return QVariant(vbbuf::GetLogging()); },
            [this](const QVariant &v) {
                vbbuf::SetLogging(v.toBool());
                if (v.toBool())
                    StartLogging();
                else
                    runtime::SetLogging(false);
                RefreshLog();
            })
        .Value(
            "RadioHelpWeb", [] { return QVariant(GetVBHelpAccessMode() == 1); },
            [](const QVariant &v) { SetVBHelpAccessMode(v.toBool() ? 1 : 0); })
        .Value(
            "RadioHelpLocal", [] { return QVariant(GetVBHelpAccessMode() != 1); },
            [](const QVariant &v) { SetVBHelpAccessMode(v.toBool() ? 0 : 1); });
}

void TFormVerbariumAdvancedSettings::WireHelpPage(QWidget *form)
{
    connect(Child<QAbstractButton>(form, "ButtonRefreshLog"), &QAbstractButton::clicked, this,
        [this] { RefreshLog(); });
}

// Reads the whole file named in the edit as UTF-8; a file that cannot be opened leaves the view
// empty.
void TFormVerbariumAdvancedSettings::RefreshLog()
{
    QWidget *form = m_forms[std::size_t(AdvPage::Help)];
    QFile file(Child<QLineEdit>(form, "EditLogFile")->text());
    Child<QPlainTextEdit>(form, "MemoLog")
        ->setPlainText(
            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
}

// ---- Text dates page ----

namespace
{
// "Compute timelines" is this procedure flag.
constexpr int kComputeTimelinesFlag = 58;
} // namespace

// The timelines box is procedure flag kComputeTimelinesFlag. The delicacy box index is used as the
// stored base, capped at the last item when read and raised to 0 when written.
void TFormVerbariumAdvancedSettings::TextDatesTable(TSettingsTable &table)
{
    table.Values()
        .Value(
            "CheckComputeTimelines",
            [] { return QVariant(GetCarryoutProcedureTagBoolean(kComputeTimelinesFlag)); },
            [](const QVariant &v) {
                SetCarryoutProcedureTagBoolean(kComputeTimelinesFlag, v.toBool());
            })
        .Value(
            "CheckRoundDates", [] { return QVariant(GetTimeLinePlotBaseRounding()); },
            [](const QVariant &v) { SetTimeLinePlotBaseRounding(v.toBool()); })
        .Value(
            "ComboDelicacy",
            [this] {
                auto *box
                    = Child<QComboBox>(m_forms[std::size_t(AdvPage::TextDates)], "ComboDelicacy");
                return QVariant(std::min(box->count() - 1, GetTimeLinePlotBase()));
            },
            [](const QVariant &v) { SetTimeLinePlotBase(std::max(0, v.toInt())); });
}

void TFormVerbariumAdvancedSettings::WireTextDatesPage(QWidget *form)
{
    // The time-line bases 0 to 11 without 9 and 11, as the date window lists them.
    auto *delicacy = Child<QComboBox>(form, "ComboDelicacy");
    // This fills ten items.
    for (int base = 0; base <= 11; ++base)
        if (base != 9 && base != 11)
            delicacy->addItem(TimeLinePlotbaseStr(base));
    connect(
        Child<QAbstractButton>(form, "ButtonShowFileChooser"), &QAbstractButton::clicked, this, [] {
            // Does nothing when no text chooser is registered.
            if (LaterWindows().chooseTextsCommand)
                LaterWindows().chooseTextsCommand(cmd_choose_texts);
        });
}

// ---- Colours page ----

namespace
{

// A value inside each percentage band, whose colour the band shows.
constexpr int kBandValue[4] = { 10, 40, 80, 90 };

// The index of a colour among the named colours shown by the colour boxes; -1 for a colour
// without a name (kept as it is).
int NamedColourIndex(Colour colour)
{
    // Colours match by name, so the box index follows the order of NamedColourNames, which also
    // fills the colour boxes.
    return NamedColourNames().indexOf(ColourToName(colour));
}

// An index outside the names, such as the -1 of a box with no current item, returns the current
// colour. A colour with no name therefore survives a store.
Colour NamedColourAt(const QVariant &index, Colour current)
{
    const QStringList names = NamedColourNames();
    const int i = index.toInt();
    return i >= 0 && i < names.size() ? NameToWebColour(names[i], current) : current;
}

// The ruler sample: random plot marks, the ruler's divisions and the two edges, drawn as the
// plots draw them.
class RulerSample : public QWidget
{
public:
    // The sample installs itself in a new layout on the holder and fills it; the holder must not
    // already have a layout.
    explicit RulerSample(QWidget *holder)
        : QWidget(holder)
    {
        setObjectName(QStringLiteral("RulerSamplePicture"));
        setAccessibleName(QStringLiteral("Ruler sample"));
        setMinimumSize(200, 24);
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(this);
    }

protected:
    // Repainted from the current settings each time, and an unset colour falls back to the given
    // default.
    void paintEvent(QPaintEvent *) override
    {
        const TRulerPlotWordCloudFeaturesRec f = GetRulerPlotWordCloudFeatures();
        const auto colour = [](Colour c, QColor fallback) {
            return c == kColourUnset ? fallback : ColourToQColor(c);
        };
        QPainter painter(this);
        const Colour base = GetWordHandling4Colour(0, 1);
        painter.fillRect(rect(), colour(base, Qt::white));
        const int w = width();
        painter.setPen(QPen(colour(f.plot_marks, Qt::black), 1));
        for (int i = 0; i < 7; ++i) {
            // Seven random plot marks: x is drawn from 0 to w - 7, for example 0 to 193 on a
            // 200-pixel sample, and marks left of 3 are skipped. So up to seven show, and they
            // move on each repaint.
            const int x = QRandomGenerator::global()->bounded(std::max(1, w - 7 + 1));
            if (x >= 3)
                painter.drawLine(x, 0, x, height());
        }
        // At least two divisions: with w = 200 and four divisions, lines fall at 50, 100 and 150.
        const int n = std::max(2, int(f.ruler_divisions));
        painter.setPen(QPen(colour(f.ruler_marks, Qt::darkGray), 1));
        for (int k = 1; k < n; ++k) {
            const int x = int(std::lround(double(k) * w / n));
            painter.drawLine(x, 0, x, height());
        }
        // The two edges are 2 pixels wide, at 3 and w - 3, over the marks drawn before.
        painter.setPen(QPen(colour(f.margins, Qt::black), 2));
        painter.drawLine(3, 0, 3, height());
        painter.drawLine(w - 3, 0, w - 3, height());
    }
};

} // namespace

// colourRow makes a read and write pair for one Colour member: the box shows the colour's index
// among the named colours, and storing keeps an unnamed colour unless another name is picked.
void TFormVerbariumAdvancedSettings::ColoursTable(TSettingsTable &table)
{
    using F = TRulerPlotWordCloudFeaturesRec;
    const auto colourRow = [](Colour F::*field) {
        return std::pair<TRecordRows<F>::Read, TRecordRows<F>::Write> {
            [field](const F &r) { return QVariant(NamedColourIndex(r.*field)); },
            [field](F &r, const QVariant &v) { r.*field = NamedColourAt(v, r.*field); }
        };
    };
    auto &rows = table.Rows(GetRulerPlotWordCloudFeatures, SetRulerPlotWordCloudFeatures);
    const std::pair<const char *, Colour F::*> colours[] = {
        { "ComboEdgeColour", &F::margins },
        { "ComboPlotColour", &F::plot_marks },
        { "ComboRulerColour", &F::ruler_marks },
        { "ComboCloudShapes", &F::wordcloud_shapes },
        { "ComboCloudWindow", &F::wordcloud_window },
        { "ComboGridMatched", &F::matched },
        { "ComboGridJoined", &F::joined },
        { "ComboGridMarkedHead", &F::marked_head },
        { "ComboGridMarkedMember", &F::marked_member },
    };
    for (const auto &[control, field] : colours) {
        auto [read, write] = colourRow(field);
        rows.Row(control, read, write);
    }
    // Divisions are limited to 2..200. The shape box index is the stored shape minus 1: shape 3
    // shows item 2, and item 2 stores 3. A stored shape of 0 or less shows item 0.
    rows.Field("SpinRulerDivisions", &F::ruler_divisions, TRange { 2, 200, 1 })
        .Field("CheckCloudFrequency", &F::wordcloud_frequency_coloured)
        .Field("CheckCloudFilled", &F::wordcloud_background_filled)
        .Row(
            "ComboCloudShape",
            [](const F &r) { return QVariant(std::max(0, r.wordcloud_shape - 1)); },
            [](F &r, const QVariant &v) {
                r.wordcloud_shape = std::uint8_t(std::max(0, v.toInt()) + 1);
            });
    // The percentage colour box edits the band chosen above it.
    table.Values().Value(
        "ComboPercentColour",
        [this] { return QVariant(NamedColourIndex(GetAPercentageColour(kBandValue[m_band]))); },
        [this](const QVariant &v) {
            TPercentColourRangesRec ranges = GetPercentColourRanges();
            const Colour shown = GetAPercentageColour(kBandValue[m_band]);
            const Colour chosen = NamedColourAt(v, shown);
            if (chosen != shown) {
                ranges.band[m_band] = chosen;
                SetPercentColourRanges(ranges);
            }
        });
}

// Every combo box on the page except the shape box gets the named colours, each with a 16-pixel
// swatch, in NamedColourNames order. The box indexes therefore match NamedColourIndex. The shape
// names replace the form's items only when the list is not empty.
void TFormVerbariumAdvancedSettings::WireColoursPage(QWidget *form)
{
    const QStringList names = NamedColourNames();
    for (QComboBox *box : form->findChildren<QComboBox *>()) {
        if (box->objectName() == QLatin1String("ComboCloudShape"))
            continue;
        for (const QString &name : names) {
            QPixmap swatch(16, 16);
            swatch.fill(ColourToQColor(NameToWebColour(name)));
            box->addItem(QIcon(swatch), name);
        }
    }
    auto *shape = Child<QComboBox>(form, "ComboCloudShape");
    const QStringList shapes = settings::WordCloudShapeNames();
    if (!shapes.isEmpty()) {
        shape->clear();
        shape->addItems(shapes);
    }
    m_rulerSample = new RulerSample(Child<QWidget>(form, "RulerSample"));
    // The radios RadioPercent0 to RadioPercent3 stand for bands 0 to 3, with band 0 checked at
    // first.
    for (int band = 0; band < 4; ++band) {
        auto *radio = Child<QRadioButton>(form, ("RadioPercent" + std::to_string(band)).c_str());
        radio->setChecked(band == 0);
        connect(radio, &QAbstractButton::clicked, this, [this, band] { ChoosePercentBand(band); });
    }
}

// Shows the band's colour in the percentage box under the busy flag, so picking a band stores
// nothing.
void TFormVerbariumAdvancedSettings::ChoosePercentBand(int band)
{
    m_band = std::clamp(band, 0, 3);
    const bool busy = std::exchange(Global_BusySetting_Components, true);
    auto *box = Child<QWidget>(m_forms[std::size_t(AdvPage::Colours)], "ComboPercentColour");
    SetControlValue(box, NamedColourIndex(GetAPercentageColour(kBandValue[m_band])));
    Global_BusySetting_Components = busy;
}

// Each band radio's text takes its band's colour; the ruler sample repaints when it exists. This
// runs when the Colours page is set up and after every Colours store.
void TFormVerbariumAdvancedSettings::ShowColourSamples()
{
    QWidget *form = m_forms[std::size_t(AdvPage::Colours)];
    for (int band = 0; band < 4; ++band) {
        auto *radio = Child<QRadioButton>(form, ("RadioPercent" + std::to_string(band)).c_str());
        QPalette palette = radio->palette();
        palette.setColor(
            QPalette::WindowText, ColourToQColor(GetAPercentageColour(kBandValue[band])));
        palette.setColor(
            QPalette::ButtonText, ColourToQColor(GetAPercentageColour(kBandValue[band])));
        radio->setPalette(palette);
    }
    if (m_rulerSample)
        m_rulerSample->update();
}

// ---- Script page ----

void TFormVerbariumAdvancedSettings::ScriptTable(TSettingsTable &table)
{
    // Every script spin box takes any value from 0 to the largest int.
    const TRange spin { 0, 2147483647, 1 };
    table.Rows(GetCollocateScriptSettings, SetCollocateScriptSettings)
        .Field("SpinWordMaxLength", &TCollocateScriptSettingsRec::WordMaxLength, spin)
        .Field("SpinWordMinLength", &TCollocateScriptSettingsRec::WordMinLength, spin)
        .Field("SpinWordMaxFreq", &TCollocateScriptSettingsRec::WordMaxFreq, spin)
        .Field("SpinWordMinFreq", &TCollocateScriptSettingsRec::WordMinFreq, spin)
        .Field("SpinMaxNFiles", &TCollocateScriptSettingsRec::MaxNFiles, spin)
        .Field("SpinMinNFiles", &TCollocateScriptSettingsRec::MinNFiles, spin)
        .Field("SpinMaxInTotalCol", &TCollocateScriptSettingsRec::MaxInTotalCol, spin)
        .Field("SpinMinInTotalCol", &TCollocateScriptSettingsRec::MinInTotalCol, spin)
        .Field("SpinMaxCollocList", &TCollocateScriptSettingsRec::MaxCollocList, spin)
        .Field("SpinMinCollocList", &TCollocateScriptSettingsRec::MinCollocList, spin);
}

void TFormVerbariumAdvancedSettings::WireDownloadButtons(QWidget *cacheForm)
{
    connect(Child<QAbstractButton>(cacheForm, "ButtonVersionCheck"), &QAbstractButton::clicked,
        this, [this] {
            if (m_hooks.checkForUpdates)
                m_hooks.checkForUpdates();
        });
    connect(Child<QAbstractButton>(cacheForm, "ButtonClearDownloads"), &QAbstractButton::clicked,
        this, [this] { ClearDownloads(); });
}

// Returns false when the list file is missing, no confirm hook is set, or the answer is not Yes;
// otherwise returns whether the removal succeeded.
bool TFormVerbariumAdvancedSettings::ClearDownloads()
{
    const QString file
        = QDir(GetUserReadWriteFolder()).filePath(QStringLiteral("downloaded_media_files.txt"));
    const auto &confirm = ControllerDialogs().confirm;
    if (!QFileInfo(file).isFile() || !confirm
        || confirm(Msgf(Text::OKtoDelete, file), 0) != DialogAnswer::Yes)
        return false;
    return QFile::remove(file);
}

void TFormVerbariumAdvancedSettings::WireScriptPage(QWidget *form)
{
    connect(Child<QAbstractButton>(form, "AdvGlowButtonMovingWindow"), &QAbstractButton::clicked,
        this, [this] {
            if (m_hooks.openPlot)
                m_hooks.openPlot();
        });
    // Results lines are not wrapped; the bar counts in percent, 0 to 100.
    m_scriptLog = Child<QPlainTextEdit>(form, "MemoScriptResults");
    m_scriptLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_scriptBar = Child<QProgressBar>(form, "PCProgressBarScript");
    m_scriptBar->setRange(0, 100);
    auto *edit = Child<QLineEdit>(form, "AdvFileNameEditScript");
    connect(Child<QAbstractButton>(form, "AdvGlowButtonRunScript"), &QAbstractButton::clicked, this,
        [this] { RunScript(); });
    connect(Child<QAbstractButton>(form, "AdvGlowButtonScriptStop"), &QAbstractButton::clicked,
        this, [this] { StopScript(); });
    connect(Child<QAbstractButton>(form, "AdvGlowButtonScriptEdit"), &QAbstractButton::clicked,
        this, [this, edit] {
            // The script path is passed trimmed and as typed, not joined to the user's folder.
            if (m_hooks.edit && !edit->text().trimmed().isEmpty())
                m_hooks.edit(edit->text().trimmed());
        });
    connect(Child<QAbstractButton>(form, "ButtonBrowseScript"), &QAbstractButton::clicked, this,
        [this, edit] {
            const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Script"),
                GetUserReadWriteFolder(), QStringLiteral("Text files (*.txt);;All files (*)"));
            if (!file.isEmpty())
                edit->setText(file);
        });
}

// The progress bar restarts at 0, and the last script run is shown when one was recorded in the
// user's folder.
void TFormVerbariumAdvancedSettings::AfterScriptSetUp()
{
    m_scriptBar->setValue(0);
    const QString last = batch::ReadLastScriptFile(GetUserReadWriteFolder()).trimmed();
    if (!last.isEmpty())
        Child<QLineEdit>(m_forms[std::size_t(AdvPage::Script)], "AdvFileNameEditScript")
            ->setText(last);
}

void TFormVerbariumAdvancedSettings::AppendScriptLog(const QString &line)
{
    m_scriptLog->appendPlainText(line);
}

// Pending events are handled before the bar moves, so Stop and Close reach the run between steps.
void TFormVerbariumAdvancedSettings::SetScriptPosition(int position)
{
    MyYieldProcess();
    if (m_scriptBar->value() != position)
        m_scriptBar->setValue(position);
}

// A second Run while one is under way returns at once, since m_runner is set. An empty name or one
// that is not a file resets the bar and does nothing else. Otherwise the file is recorded as the
// last script, the first tab of the scripting pager is shown, the results are cleared and Run is
// disabled until the run returns.
void TFormVerbariumAdvancedSettings::RunScript()
{
    if (m_runner)
        return;
    QWidget *form = m_forms[std::size_t(AdvPage::Script)];
    const QString file = Child<QLineEdit>(form, "AdvFileNameEditScript")->text().trimmed();
    m_scriptBar->setValue(0);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    batch::WriteLastScriptFile(GetUserReadWriteFolder(), file);
    Child<QTabWidget>(form, "AdvOfficePagerScripting")->setCurrentIndex(0);
    m_scriptLog->clear();
    auto *run = Child<QAbstractButton>(form, "AdvGlowButtonRunScript");
    run->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The run keeps the window answering: the runner's callbacks process pending events, so
    // that Stop (and closing) reach it between steps.
    engine::Library library;
    batch::ScriptRunner runner(library);
    // m_runner points at this stack object only for the length of the run, which lets Stop and the
    // destructor reach it.
    m_runner = &runner;
    // The window can be deleted while the run handles events, so the callbacks and the code after
    // the run check this guarded pointer first.
    QPointer<TFormVerbariumAdvancedSettings> self(this);
    runner.RunBatchScript(
        file,
        [self](const QString &line) {
            if (self)
                self->AppendScriptLog(line);
        },
        [self](int position) {
            if (self)
                self->SetScriptPosition(position);
        });
    QApplication::restoreOverrideCursor();
    // If the window went away during the run, its members are gone; only the cursor has been
    // restored.
    if (!self)
        return;
    m_runner = nullptr;
    run->setEnabled(true);
}

// Without a run nothing happens. Stop leaves m_runner set; RunScript clears it when the run
// returns. The cursor is restored here, at once.
void TFormVerbariumAdvancedSettings::StopScript()
{
    if (!m_runner)
        return;
    m_runner->Stop();
    QApplication::restoreOverrideCursor();
    AppendScriptLog(Msg(Text::VBStopped));
}

// done and total come from the global pair. A total of 0 or less counts as 1, and qint64 keeps
// done * 100 from overflowing. For example, 37 of 50 gives 74, 60 of 50 gives 120 shown as 100,
// and a negative count shows 0.
void TFormVerbariumAdvancedSettings::ScriptProgressReported()
{
    const auto [done, total] = GetTemp2Longint();
    // A pair the bar cannot show (more done than in total) shows as full.
    const int position
        = int(std::clamp<qint64>(qint64(done) * 100 / std::max<qint64>(1, total), 0, 100));
    if (m_scriptBar->value() != position)
        m_scriptBar->setValue(position);
    MyYieldProcess();
}

TFormVerbariumAdvancedSettings *AdvancedSettingsWindow()
{
    return advancedWindow().data();
}

// The QPointer reads null after the delete; with no window, deleting null does nothing.
void DestroyAdvancedSettingsWindow()
{
    delete advancedWindow().data();
}

// Progress reports are dropped when no window exists.
void AdvancedSettingsScriptProgress()
{
    if (auto *window = AdvancedSettingsWindow())
        window->ScriptProgressReported();
}

} // namespace vb::controller
