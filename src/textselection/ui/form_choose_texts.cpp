/*
 * Runs the choose-texts window. The user browses a folder or archive in the left list and stores
 * items into one of ten per-tool sets shown in the right list; OK saves the current tool's set to
 * a temp file. Folder listings run on a background thread and come back through a queued call
 * tagged with a generation number, so stale results are dropped. Archive levels are listed
 * synchronously from m_unzipper. The m_storing flag blocks most actions while a store, format test
 * or auto-dating runs. Every dialog and outside action goes through ChooseTextsHooks.
 */
#include "textselection/ui/form_choose_texts.h"

#include "textselection/textselection_support.h"
#include "textselection/ui/choose_texts_models.h"
#include "textselection/ui/form_text_file_date_and_time.h"
#include "ui_form_choose_texts.h"

#include "platform/process_start.h"
#include "runtime/globals.h"
#include "runtime/julian.h"
#include "runtime/logging.h"
#include "runtime/texts.h"
#include "runtime/tools.h"
#include "runtime/zip_utils.h"
#include "vbbuf/vbbuf.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>

namespace vb::textselection
{

using runtime::Msg;
using runtime::Msgf;
using runtime::Text;

namespace
{

// Status panels by their functions.
enum : int {
    // Indices into m_panels. Only Files, Folders, Selected and Long get labels; Help and Stop are
    // buttons. SetPanel ignores any panel that has no label.
    kPanelFiles = 0,
    kPanelHelp = 1,
    kPanelFolders = 2,
    kPanelSelected = 3,
    kPanelStop = 8,
    kPanelLong = 10
};
constexpr int kHelpContext = 1240;
// View starts at most this many viewer processes per call.
constexpr int kMostViewed = 10;
// After a header click, the right list re-selects by file name only in sets smaller than this,
// because the search is linear.
constexpr int kSelectionRestoreLimit = 2000;

// The order of tools in the combo. Index 0 holds tool 1, which matches the tool set in the
// constructor.
const int kToolOrder[] = { 1, 0, 2, 3 };

// Turns CR LF and lone CR into LF for message boxes: "a\r\nb\rc" gives "a\nb\nc". CR LF is
// replaced first; the other order would leave two line breaks.
QString Plain(const QString &text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

// A wait cursor for one scope, restored on every return path. It cannot be copied, so each set is
// matched by exactly one restore.
class OverrideCursor
{
public:
    OverrideCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
    OverrideCursor(const OverrideCursor &) = delete;
    OverrideCursor &operator=(const OverrideCursor &) = delete;
};

} // namespace

ChooseTextsHooks ChooseTextsHooks::Default()
{
    ChooseTextsHooks h;
    h.anyToolOpen = [] {
        // Counts tools 0 to 15, except 14, as possibly open.
        for (int tool = 0; tool < 16; ++tool)
            if (tool != 14 && vbbuf::GetToolsOpen(tool) > 0)
                return true;
        return false;
    };
    h.toolTakesTexts = [](int) {};
    // Returns 1 for Yes and 0 otherwise; AskForWhichTool goes on only for 1.
    h.choosingTextsFor = [](const QString &q) {
        return QMessageBox::question(nullptr, QStringLiteral("Choose Texts"), Plain(q))
                == QMessageBox::Yes
            ? 1
            : 0;
    };
    h.okCancel = [](const QString &q) {
        return QMessageBox::question(nullptr, QStringLiteral("Choose Texts"), Plain(q),
                   QMessageBox::Ok | QMessageBox::Cancel)
            == QMessageBox::Ok;
    };
    h.yesNo = [](const QString &q, int) {
        return QMessageBox::question(nullptr, QStringLiteral("Choose Texts"), Plain(q))
            == QMessageBox::Yes;
    };
    h.notice = [](const QString &t) {
        QMessageBox::information(nullptr, QStringLiteral("Choose Texts"), Plain(t));
    };
    h.error = [](const QString &t) {
        QMessageBox::warning(nullptr, QStringLiteral("Choose Texts"), Plain(t));
    };
    h.input = [](const QString &caption, const QString &prompt,
                  const QString &value) -> std::optional<QString> {
        bool ok = false;
        const QString s
            = QInputDialog::getText(nullptr, caption, prompt, QLineEdit::Normal, value, &ok);
        if (!ok)
            return std::nullopt;
        return s;
    };
    h.chooseFolder = [](const QString &caption, const QString &start) {
        return QFileDialog::getExistingDirectory(nullptr, caption, start);
    };
    h.openFile = [](const QString &proposed, const QStringList &filters, int &filter) {
        // filter is 1-based. An out-of-range value preselects nothing. On return it holds the
        // chosen filter's position plus one, or 0 if none matched: filter 2 preselects the .txt
        // filter, and picking the first filter sets it to 1.
        QString selected = filters.value(filter - 1);
        const QString name = QFileDialog::getOpenFileName(
            nullptr, QString(), proposed, filters.join(QStringLiteral(";;")), &selected);
        filter = int(filters.indexOf(selected)) + 1;
        return name;
    };
    h.saveFile = [](const QString &proposed, const QStringList &filters, int &filter) {
        QString selected = filters.value(filter - 1);
        const QString name = QFileDialog::getSaveFileName(
            nullptr, QString(), proposed, filters.join(QStringLiteral(";;")), &selected);
        filter = int(filters.indexOf(selected)) + 1;
        return name;
    };
    h.edit = [](const QString &file) { return platform::TryToEdit(file); };
    h.startTool = [](int tool, const QString &file) {
        const QString program = runtime::GetFullToolFilename(tool);
        // False when no program is registered for the tool or the process fails to start.
        return !program.isEmpty() && platform::StartDetached(program, { file });
    };
    h.help = [](int) {};
    h.summaryChanged = [](const QString &) {};
    h.print = [](TVBFileDetails &set, const QFont &font, int tool) {
        return set.Print(font, uint8_t(tool));
    };
    h.progressStart = [](const QString &) {};
    h.progressPercent = [](int) {};
    h.progressEnd = [] {};
    // Milliseconds since the first call, from one clock that every copy of these hooks shares.
    h.now = [] {
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    };
    return h;
}

// ---- creation --------------------------------------------------------------------------------

TFormChooseTexts::TFormChooseTexts(ChooseTextsHooks hooks, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , ui(std::make_unique<Ui::TFormChooseTexts>())
    , m_hooks(std::move(hooks))
    , m_random(std::random_device {}())
{
    runtime::AddToLogFile(QStringLiteral("creating text choose form 1"));
    ui->setupUi(this);
    m_shell_model = new ShellListModel(this);
    m_stored_model = new StoredListModel(this);
    m_shell_model->SetList(&m_list);
    ui->ListView_Shell->setModel(m_shell_model);
    ui->ListView_ShellIcons->setModel(m_shell_model);
    // The icon view shares the table's selection model. A selection in either view is the same
    // selection, and SelectedShellRows, which reads the table, covers both.
    ui->ListView_ShellIcons->setSelectionModel(ui->ListView_Shell->selectionModel());
    ui->ListViewStored->setModel(m_stored_model);
    for (QAbstractItemView *view : { static_cast<QAbstractItemView *>(ui->ListView_Shell),
             static_cast<QAbstractItemView *>(ui->ListView_ShellIcons),
             static_cast<QAbstractItemView *>(ui->ListViewStored) }) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // The filter watches focus (which list View acts on) and the Enter and Delete keys.
        view->installEventFilter(this);
    }
    for (QTableView *table : { ui->ListView_Shell, ui->ListViewStored }) {
        table->verticalHeader()->hide();
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
        table->setShowGrid(false);
        table->setWordWrap(false);
        table->horizontalHeader()->setSectionsClickable(true);
        table->horizontalHeader()->setSortIndicatorShown(true);
        // Column -1 means no column shows as sorted at first.
        table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        table->horizontalHeader()->setStretchLastSection(true);
    }
    ui->ListView_Shell->setColumnWidth(0, 220);
    ui->ListViewStored->setColumnWidth(0, 200);
    ui->ListViewStored->setColumnWidth(1, 160);
    // Dragging from the left list onto the right one stores; files from a file manager too.
    for (QAbstractItemView *view : { static_cast<QAbstractItemView *>(ui->ListView_Shell),
             static_cast<QAbstractItemView *>(ui->ListView_ShellIcons) }) {
        view->setDragEnabled(true);
        // The left views only drag, and the right view only takes drops. Its model turns the drops
        // into signals.
        view->setDragDropMode(QAbstractItemView::DragOnly);
        view->setDefaultDropAction(Qt::CopyAction);
    }
    // The notepad target takes drops from the files-available list: the dragged (selected)
    // items are viewed.
    ui->btnNotepad->setAcceptDrops(true);
    ui->btnNotepad->installEventFilter(this);
    ui->ListViewStored->setAcceptDrops(true);
    ui->ListViewStored->setDragDropMode(QAbstractItemView::DropOnly);
    ui->ListViewStored->setDropIndicatorShown(true);
    ui->SplitterLists->setStretchFactor(0, 1);
    ui->SplitterLists->setStretchFactor(1, 1);
    ui->SplitterRight->setStretchFactor(0, 4);
    ui->SplitterRight->setStretchFactor(1, 1);
    ui->StackShell->setCurrentWidget(ui->ListView_Shell);
    ui->LayoutMain->setStretchFactor(ui->SplitterLists, 1);

    // Every slot is reset, then tools 0 to 9 get fresh sets. Set() clamps to that range and
    // dereferences, so all ten must exist.
    for (auto &set : m_sets)
        set.reset();
    for (int tool = 0; tool < 10; ++tool)
        NewSet(tool);
    BuildStatusBar();
    BuildMenus();
    m_texts_chosen_for = 16;
    // Tool 1 matches combo index 0 (kToolOrder[0]).
    runtime::current_tool_var = 1;
    for (int tool : kToolOrder)
        ui->AdvOfficeComboBoxTool->addItem(runtime::Tool_Name(tool), tool);
    ui->AdvOfficeComboBoxTool->setCurrentIndex(0);
    ui->AdvOfficeComboBoxFileSpecs->addItems({ QStringLiteral("*.txt"),
        QStringLiteral("*.htm;*.html"), QStringLiteral("*.xml"), QStringLiteral("*.*") });
    const QString default_specs = vbbuf::GetDefaultTextSpecs();
    if (!default_specs.isEmpty() && default_specs != u"*.*")
        ui->AdvOfficeComboBoxFileSpecs->addItem(default_specs);
    // The last spec entry is selected: the default specs if they were added, else "*.*".
    // ConnectControls runs after filling, and m_ready is still false, so this triggers no listing.
    ui->AdvOfficeComboBoxFileSpecs->setCurrentIndex(ui->AdvOfficeComboBoxFileSpecs->count() - 1);
    ui->PanelAdvanced->setVisible(false);
    ConnectControls();
    m_ready = true;
    QString folder = vbbuf::GetDefaultTextFolder();
    // Falls back to the home folder when the stored default is empty or not a directory.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // OpenFolder starts the first background listing. ClearAll then gives the current tool a fresh
    // set and attaches the right model to it.
    OpenFolder(folder);
    ClearAll();
    runtime::AddToLogFile(QStringLiteral("creating text choose form done"));
}

TFormChooseTexts::~TFormChooseTexts()
{
    // Waits for a running listing thread, which captured this, before the members it uses go away.
    if (m_lister.joinable())
        m_lister.join();
}

void TFormChooseTexts::NewSet(int tool)
{
    // Replaces the tool's set with a new empty one and drops every entry of the old set. The
    // callbacks send progress to the status panels and call Stop once the global panic state is
    // raised.
    auto set = std::make_unique<TVBFileDetails>(vbbuf::GetRestrictTo3LetterExtensions(),
        uint8_t(tool), [this](int) { SetPanel(kPanelLong, Msg(Text::TextFilenameHandlingError)); });
    // The stop chosen in the progress window for the Controller's own task stops it too.
    set->on_yield = [this](int n) {
        SetPanel(kPanelLong, runtime::IntToDecStr(n));
        if (runtime::global_panic_state > 0)
            Stop();
    };
    set->on_progress = [this](int32_t percent) {
        SetPanel(kPanelSelected, QString::number(percent) + u'%');
        m_hooks.progressPercent(percent);
        if (runtime::global_panic_state > 0)
            Stop();
    };
    set->on_folder = [this](const QString &folder) { SetPanel(kPanelLong, folder); };
    m_sets[size_t(tool)] = std::move(set);
}

void TFormChooseTexts::BuildStatusBar()
{
    auto *bar = ui->StatusBar;
    // Only these four panels get labels. The message panel takes all the spare width.
    const struct {
        int panel;
        const char *name;
        int stretch;
    } panels[] = { { kPanelFiles, "Files listed", 0 }, { kPanelFolders, "Folders listed", 0 },
        { kPanelSelected, "Items selected", 0 }, { kPanelLong, "Message", 1 } };
    for (const auto &p : panels) {
        auto *label = new QLabel(bar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(p.panel));
        label->setAccessibleName(QString::fromLatin1(p.name));
        label->setMinimumWidth(60);
        bar->addWidget(label, p.stretch);
        m_panels[size_t(p.panel)] = label;
    }
    m_stop_button = new QToolButton(bar);
    m_stop_button->setObjectName(QStringLiteral("StatusPanelStop"));
    m_stop_button->setText(QStringLiteral("Stop"));
    m_stop_button->setAccessibleName(QStringLiteral("Stop"));
    m_stop_button->setToolTip(QStringLiteral("stop the work in progress (Esc)"));
    m_stop_button->hide();
    bar->addPermanentWidget(m_stop_button);
    m_help_button = new QToolButton(bar);
    m_help_button->setObjectName(QStringLiteral("StatusPanelHelp"));
    m_help_button->setText(QStringLiteral("?"));
    m_help_button->setAccessibleName(QStringLiteral("Help"));
    m_help_button->setToolTip(QStringLiteral("help on choosing texts"));
    bar->addPermanentWidget(m_help_button);
    connect(m_stop_button, &QToolButton::clicked, this, &TFormChooseTexts::Stop);
    connect(m_help_button, &QToolButton::clicked, this, [this] { m_hooks.help(kHelpContext); });
}

void TFormChooseTexts::BuildMenus()
{
    m_shell_menu = new QMenu(this);
    m_shell_menu->setObjectName(QStringLiteral("PopupMenuShell"));
    m_shell_menu->addAction(QStringLiteral("store"), this, [this] { StoreSelected(); });
    m_shell_menu->addAction(QStringLiteral("view (Notepad)"), this, [this] { View(0); });
    m_shell_menu->addAction(QStringLiteral("refresh"), this, &TFormChooseTexts::Refresh);
    m_shell_menu->addSeparator();
    m_shell_menu->addAction(
        QStringLiteral("Context help"), this, [this] { m_hooks.help(kHelpContext); });

    m_stored_menu = new QMenu(this);
    m_stored_menu->setObjectName(QStringLiteral("PopupMenuStored"));
    m_stored_menu->addAction(
        QStringLiteral("clear selected from list"), this, &TFormChooseTexts::ClearSelected);
    m_stored_menu->addAction(QStringLiteral("clear all"), this, &TFormChooseTexts::ClearAll);
    m_stored_menu->addAction(QStringLiteral("view (File Viewer)"), this, [this] { View(1); });
    m_stored_menu->addAction(QStringLiteral("view (Viewer)"), this, [this] { View(2); });
    m_stored_menu->addAction(QStringLiteral("view (Notepad)"), this, [this] { View(0); });
    m_random_selection_action = m_stored_menu->addAction(
        QStringLiteral("random selection"), this, &TFormChooseTexts::RandomSelection);
    m_stored_menu->addAction(QStringLiteral("print"), this, &TFormChooseTexts::PrintSet);
    m_stored_menu->addAction(
        QStringLiteral("save as text"), this, [this] { SaveFavourites(true); });
    m_stored_menu->addSeparator();
    m_stored_menu->addAction(
        QStringLiteral("Context help"), this, [this] { m_hooks.help(kHelpContext); });

    auto *display = new QMenu(this);
    display->setObjectName(QStringLiteral("PopupMenuDisplay"));
    // Indices 0 to 3 match the styles of SetDisplayStyle.
    const char *styles[] = { "large icons", "small icons", "list", "report" };
    for (int style = 0; style < 4; ++style)
        display->addAction(
            QString::fromLatin1(styles[style]), this, [this, style] { SetDisplayStyle(style); });
    ui->btnDisplay->setMenu(display);
}

void TFormChooseTexts::ConnectControls()
{
    // activated fires only on a user choice, so setCurrentIndex inside SelectTool does not come
    // back here.
    connect(ui->AdvOfficeComboBoxTool, &QComboBox::activated, this, [this](int index) {
        SelectTool(ui->AdvOfficeComboBoxTool, ui->AdvOfficeComboBoxTool->itemData(index).toInt());
    });
    connect(ui->AdvOfficeComboBoxFileSpecs, &QComboBox::currentTextChanged, this, [this] {
        // Inside an archive a change of specs relists nothing.
        if (m_ready && !InsideArchive())
            RebuildList();
    });
    connect(ui->LMDShellComboBox1, &QComboBox::activated, this,
        [this](int index) { OpenFolder(ui->LMDShellComboBox1->itemText(index)); });
    connect(ui->LMDShellComboBox1->lineEdit(), &QLineEdit::returnPressed, this,
        [this] { OpenFolder(ui->LMDShellComboBox1->currentText()); });
    connect(ui->btnBack, &QPushButton::clicked, this, &TFormChooseTexts::Back);
    connect(ui->btnBrowse, &QPushButton::clicked, this, &TFormChooseTexts::Browse);
    connect(ui->btnOK, &QPushButton::clicked, this, &TFormChooseTexts::Ok);
    connect(ui->btnHighlight, &QPushButton::clicked, this, &TFormChooseTexts::Highlight);
    connect(ui->btnAdvanced, &QPushButton::clicked, this, &TFormChooseTexts::ToggleAdvanced);
    connect(ui->btnClear, &QPushButton::clicked, this, &TFormChooseTexts::ClearSelected);
    connect(ui->btnGet, &QPushButton::clicked, this, &TFormChooseTexts::GetFavourites);
    connect(ui->btnSave, &QPushButton::clicked, this, [this] { SaveFavourites(false); });
    connect(ui->btnTest, &QPushButton::clicked, this, &TFormChooseTexts::TestFormat);
    connect(ui->btnDateTime, &QPushButton::clicked, this, &TFormChooseTexts::DateAndTime);
    connect(
        ui->btnCheckFilesExist, &QPushButton::clicked, this, &TFormChooseTexts::CheckFilesExist);
    connect(ui->btnNotepad, &QPushButton::clicked, this, [this] { View(0); });
    connect(ui->btnRandom, &QPushButton::clicked, this, &TFormChooseTexts::RandomOrder);
    connect(ui->btnSaveList, &QPushButton::clicked, this, &TFormChooseTexts::SaveList);
    // A click on the sub-folders box also checks that the chosen files exist.
    connect(ui->CheckBoxSubFolders, &QCheckBox::clicked, this, &TFormChooseTexts::CheckFilesExist);

    for (QAbstractItemView *view : { static_cast<QAbstractItemView *>(ui->ListView_Shell),
             static_cast<QAbstractItemView *>(ui->ListView_ShellIcons) }) {
        connect(view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &) { OpenSelectedItem(); });
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &p) {
            // Records which list the menu was opened on, because View takes its files from that
            // list.
            m_current_list_is_shell = true;
            m_shell_menu->popup(view->viewport()->mapToGlobal(p));
        });
    }
    connect(
        ui->ListViewStored, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
            m_current_list_is_shell = false;
            m_random_selection_action->setVisible(true);
            m_stored_menu->popup(ui->ListViewStored->viewport()->mapToGlobal(p));
        });
    connect(
        ui->ListView_Shell->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            m_current_list_is_shell = true;
            SetPanel(kPanelSelected, runtime::IntToDecStr(qsizetype(SelectedShellRows().size())));
        });
    connect(ui->ListView_Shell->horizontalHeader(), &QHeaderView::sectionClicked, this,
        &TFormChooseTexts::ShellHeaderClicked);
    connect(ui->ListViewStored->horizontalHeader(), &QHeaderView::sectionClicked, this,
        &TFormChooseTexts::StoredHeaderClicked);
    connect(
        ui->ListViewStored, &QAbstractItemView::clicked, this, &TFormChooseTexts::StoredRowClicked);
    connect(
        m_stored_model, &StoredListModel::shellItemsDropped, this, [this] { StoreSelected(); },
        Qt::QueuedConnection);
    connect(m_stored_model, &StoredListModel::filesDropped, this,
        &TFormChooseTexts::AddDroppedFiles, Qt::QueuedConnection);

    const struct {
        QKeySequence keys;
        std::function<void()> run;
    } shortcuts[] = {
        { QKeySequence(Qt::CTRL | Qt::Key_A), [this] { Highlight(); } },
        { QKeySequence(Qt::Key_F5), [this] { Refresh(); } },
        { QKeySequence(Qt::Key_Backspace), [this] { Back(); } },
        { QKeySequence(Qt::Key_Escape), [this] { Stop(); } },
    };
    for (const auto &s : shortcuts) {
        auto *shortcut = new QShortcut(s.keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        // Every shortcut is skipped while the spec combo or its editor has focus. Backspace then
        // edits the specs instead of going Back.
        connect(shortcut, &QShortcut::activated, this, [this, run = s.run] {
            // Keys go to the folder list while it is dropped down, and to the specifications.
            if (ui->AdvOfficeComboBoxFileSpecs->hasFocus()
                || ui->AdvOfficeComboBoxFileSpecs->lineEdit()->hasFocus())
                return;
            run();
        });
    }
}

// ---- showing and tools ----------------------------------------------------------------------

int TFormChooseTexts::CurrentTool() const
{
    // Values of the global above 9 count as tool 0.
    return runtime::current_tool_var > 9 ? 0 : runtime::current_tool_var;
}

TVBFileDetails &TFormChooseTexts::Set(int tool)
{
    // Out-of-range tools use set 0.
    return *m_sets[size_t(tool < 0 || tool > 9 ? 0 : tool)];
}

void TFormChooseTexts::ShowForCurrentTool()
{
    show();
    SelectTool(this, CurrentTool());
    // Clears the minimised state and brings the window to the front.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

void TFormChooseTexts::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Report style comes first; a dialog option of 1 to 4 then picks style 0 to 3. The advanced
    // panel, hidden in the constructor, is toggled visible on the first show only.
    SetDisplayStyle(3);
    const int option = vbbuf::GetOpenAndSaveDialogOption();
    if (option >= 1 && option <= 4)
        SetDisplayStyle(option - 1);
    ui->LMDShellComboBox1->setFocus();
    if (!m_form_shown_yet) {
        m_form_shown_yet = true;
        ToggleAdvanced();
    }
}

// sender tells the combo apart from other callers. Choosing a tool replaces that tool's set with
// an empty one. The first-run sample file may then be added to it.
void TFormChooseTexts::SelectTool(QObject *sender, int tool)
{
    if (m_storing)
        return; // the set being stored stays the one shown
    if (tool < 0 || tool > 9)
        tool = 0;
    auto *combo = ui->AdvOfficeComboBoxTool;
    if (sender != combo) {
        // When the combo already shows the current tool, the set is kept and only the right list
        // is refreshed.
        if (combo->currentData().toInt() == CurrentTool()) {
            RefreshStored(); // the list already shows the current tool: its choice stays
            return;
        }
        const int index = combo->findData(tool);
        if (index >= 0)
            combo->setCurrentIndex(index);
    }
    const int previous = CurrentTool();
    // Read before NewSet, which may replace this very set when the tool is unchanged.
    const bool previous_empty = Set(previous).Count() == 0;
    NewSet(tool);
    runtime::current_tool_var = uint8_t(tool);
    // The sample is added only while vbbuf's has-used flag is false. The system language picks the
    // German or English sample, which must exist in the default text folder.
    if ((previous == tool || previous_empty) && !vbbuf::GetUserHasUsedVerbar()) {
        const bool german = QLocale::system().language() == QLocale::German;
        const QString sample = QDir(vbbuf::GetDefaultTextFolder())
                                   .filePath(german ? QStringLiteral("sample_german.txt")
                                                    : QStringLiteral("sample_english.txt"));
        const QFileInfo info(sample);
        if (info.isFile()) {
            // The record is filled the same way StoreFile fills it, with its date taken from the
            // file's modification time.
            TChosenFile_BaseRec rec = TChosenFile_BaseRec::Zero();
            rec.folder_index = -1;
            rec.file_time = FileDateTimeFromQDateTime(info.lastModified());
            rec.text_date = runtime::DateTimeToJulianAddingConst(rec.file_time);
            rec.byte_size = info.size();
            rec.word_count = -1;
            rec.filename = info.fileName();
            Set(tool).AddIfNotInAlready(rec, info.absolutePath());
            QString notes = Msgf(Text::p_VBAutomaticallyLoaded, info.fileName());
            if (german)
                notes += u'\n' + Msg(Text::p_VBToChooseTheRightLanguage) + u'\n'
                    + Msg(Text::p_VBSettingsTextAndLanguages);
            ui->MemoNotes->setPlainText(notes);
        }
    }
    RefreshStored();
}

// ---- the left list ---------------------------------------------------------------------------

QString TFormChooseTexts::Specs() const
{
    const QString s = ui->AdvOfficeComboBoxFileSpecs->currentText().trimmed();
    // Empty specs mean every file.
    return s.isEmpty() ? QStringLiteral("*.*") : s;
}

bool TFormChooseTexts::InsideArchive() const
{
    // Archive mode follows the type of the item opened last: an archive or a folder inside one.
    const auto t = m_selected_shell_item.item.ItemType;
    return t == tf_zip_file || t == tf_folder_in_zip;
}

void TFormChooseTexts::OpenFolder(const QString &folder)
{
    // A relative path is resolved against the current folder, or the home folder if there is none,
    // and then cleaned: ".." from "/data" gives "/".
    const QString path = QDir::cleanPath(
        QDir(m_folder.isEmpty() ? QDir::homePath() : m_folder).absoluteFilePath(folder));
    // An invalid path only shows a message; the folder and list stay as they were.
    if (!QFileInfo(path).isDir()) {
        SetPanel(kPanelLong, QStringLiteral("%1: no such folder").arg(folder));
        return;
    }
    m_selected_shell_item = {};
    m_unzipper.Clear();
    m_folder = path;
    auto *combo = ui->LMDShellComboBox1;
    // A new path goes to the top of the folder history once. Later visits reuse its entry.
    if (combo->findText(path) < 0)
        combo->insertItem(0, path);
    combo->setCurrentIndex(combo->findText(path));
    RebuildList();
}

void TFormChooseTexts::RebuildList()
{
    // Archive levels are listed at once from m_unzipper. Folders go to the background lister.
    if (InsideArchive()) {
        ListAZipLevel(m_selected_shell_item.zippath_items, m_selected_shell_item.ziplevel,
            m_unzipper, &m_list);
        m_list.ReSort(ShellSortColumn(m_shell_sort_column), m_down_sort_shell);
        m_shell_model->Refresh();
        ShowListCounts();
        // The combo shows the archive name followed by the path inside it, joined with '/'.
        const QString shown = m_unzipper.ArchiveName()
            + (m_selected_shell_item.zippath_items.isEmpty()
                    ? QString()
                    : u'/' + m_selected_shell_item.zippath_items.join(u'/'));
        ui->LMDShellComboBox1->setEditText(shown);
        return;
    }
    StartListing();
}

void TFormChooseTexts::StartListing()
{
    // Each request gets a new generation. If a listing is running, only the newest request is
    // remembered, and ListingArrived restarts it.
    ++m_listing_generation;
    if (m_listing) {
        m_listing_again = true; // the newest request is listed when this one is done
        return;
    }
    // One lister thread at a time; the finished previous thread is joined before a new one starts.
    if (m_lister.joinable())
        m_lister.join();
    m_listing = true;
    m_listing_again = false;
    SetPanel(kPanelFiles, QStringLiteral("listing..."));
    const quint64 generation = m_listing_generation;
    // Copies of every input, so the thread reads no member of the window.
    const QString folder = m_folder, specs = Specs();
    const auto column = ShellSortColumn(m_shell_sort_column);
    const bool descending = m_down_sort_shell;
    m_lister = std::thread([this, generation, folder, specs, column, descending] {
        auto list = std::make_shared<TVBFileStringlist>();
        ListAFolder(folder, specs, lk_files | lk_folders | lk_hidden, list.get(), column,
            descending, false);
        // Queued to this object, so ListingArrived runs on the GUI thread. The list travels in a
        // shared_ptr.
        QMetaObject::invokeMethod(
            this, [this, generation, list] { ListingArrived(generation, list); },
            Qt::QueuedConnection);
    });
}

void TFormChooseTexts::ListingArrived(quint64 generation, std::shared_ptr<TVBFileStringlist> list)
{
    m_listing = false;
    // Drops a stale result. Generation 5 is running when a spec change makes 6 and sets
    // m_listing_again; when 5 arrives it is discarded and StartListing runs generation 7, whose
    // result is kept. Results are also dropped once an archive has been entered.
    if (m_listing_again || generation != m_listing_generation || InsideArchive()) {
        if (m_listing_again && !InsideArchive())
            StartListing();
        return;
    }
    if (m_storing) {
        // The list is not replaced under a running store; it is listed again afterwards.
        m_listing_again = true;
        return;
    }
    // The model points at m_list, so moving the new list in and calling Refresh is enough.
    m_list = std::move(*list);
    m_shell_model->Refresh();
    ui->ListView_Shell->clearSelection();
    ui->ListView_Shell->scrollToTop();
    ShowListCounts();
}

void TFormChooseTexts::ShowListCounts()
{
    // The files count is all items minus folders.
    SetPanel(kPanelFiles, CountText(m_list.Count() - m_list.folders, false));
    SetPanel(kPanelFolders, CountText(m_list.folders, true));
    // Re-selects the first row whose short name equals the caption ShellHeaderClicked saved, then
    // forgets the caption.
    if (!m_reselect_caption.isEmpty()) {
        for (int i = 0; i < m_list.Count(); ++i)
            if (m_list.ItemRef(i).Shortname == m_reselect_caption) {
                ui->ListView_Shell->selectRow(i);
                break;
            }
        m_reselect_caption.clear();
    }
}

void TFormChooseTexts::ShellHeaderClicked(int column)
{
    // Clicking the sorted column again reverses the order. A new column keeps the current
    // direction.
    if (column == m_shell_sort_column)
        m_down_sort_shell = !m_down_sort_shell;
    m_shell_sort_column = column;
    const QModelIndex current = ui->ListView_Shell->currentIndex();
    // The caption is taken before the resort moves the rows.
    const QString caption = current.isValid() ? m_list.ItemRef(current.row()).Shortname : QString();
    m_list.ReSort(ShellSortColumn(column), m_down_sort_shell);
    m_shell_model->Refresh();
    ui->ListView_Shell->horizontalHeader()->setSortIndicator(
        column, m_down_sort_shell ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_reselect_caption = caption;
    ShowListCounts();
}

std::vector<int> TFormChooseTexts::SelectedShellRows() const
{
    std::vector<int> rows;
    // selectedRows returns only fully selected rows, one index each. The result is sorted
    // ascending.
    for (const QModelIndex &i : ui->ListView_Shell->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<int> TFormChooseTexts::SelectedStoredRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &i : ui->ListViewStored->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFormChooseTexts::OpenSelectedItem()
{
    if (m_storing)
        return;
    // Uses the current index first, else the lowest selected row.
    QModelIndex index = ui->ListView_Shell->currentIndex();
    if (!index.isValid()) {
        const auto rows = SelectedShellRows();
        if (rows.empty())
            return;
        index = m_shell_model->index(rows.front(), 0);
    }
    // A copy, because OpenFolder and RebuildList replace m_list.
    const TVBFileItemRec item = m_list.Item(index.row());
    switch (item.ItemType) {
    case tf_folder:
        OpenFolder(QDir(m_folder).filePath(item.Shortname));
        break;
    case tf_zip_file: {
        m_selected_shell_item = {};
        m_selected_shell_item.item = item;
        m_selected_shell_item.item.ZipRec.ParentFile = item.Shortname;
        m_unzipper.Clear();
        OverrideCursor wait;
        // If the archive cannot be read, its error is shown and archive mode is left; the folder
        // list stays.
        if (!m_unzipper.BuildZipTree(QDir(m_folder).filePath(item.Shortname))) {
            SetPanel(kPanelLong, m_unzipper.ErrorText());
            m_selected_shell_item = {};
            return;
        }
        RebuildList();
        break;
    }
    case tf_folder_in_zip:
        // The path and the level grow together; Back undoes both.
        m_selected_shell_item.zippath_items << item.Shortname;
        m_selected_shell_item.ziplevel++;
        RebuildList();
        break;
    // Ordinary files do nothing when opened here.
    default:
        return;
    }
    ui->ListView_Shell->clearSelection();
    UpdateStatus();
}

void TFormChooseTexts::Back()
{
    if (m_storing)
        return;
    // Goes up one level inside an archive. At the archive's top it leaves the archive and shows
    // the folder again. Otherwise it opens the parent folder; at a root cdUp fails and nothing
    // happens.
    if (InsideArchive() && m_selected_shell_item.ziplevel > 0) {
        m_selected_shell_item.zippath_items.removeLast();
        m_selected_shell_item.ziplevel--;
        RebuildList();
    } else if (InsideArchive()) {
        m_selected_shell_item = {};
        m_unzipper.Clear();
        ui->LMDShellComboBox1->setEditText(m_folder);
        RebuildList();
    } else {
        QDir dir(m_folder);
        if (dir.cdUp())
            OpenFolder(dir.absolutePath());
    }
}

void TFormChooseTexts::Refresh()
{
    if (!m_storing)
        RebuildList();
}

void TFormChooseTexts::Browse()
{
    const QString chosen = m_hooks.chooseFolder(
        Msg(Text::p_VBSelect) + QStringLiteral(": ") + Msg(Text::p_VBSelectFolder), m_folder);
    if (!chosen.isEmpty())
        OpenFolder(chosen);
}

void TFormChooseTexts::Highlight()
{
    if (m_list.Count() == 0)
        return;
    // Toggles. When on, it selects every non-folder row. The loop runs one step past the end so
    // that a run of files reaching the last row is closed too. With folders at rows 0, 1 and 4 and
    // files at 2, 3 and 5, it selects 2–3 and 5–5.
    m_highlight_pressed = !m_highlight_pressed;
    ui->btnHighlight->setChecked(m_highlight_pressed);
    auto *selection = ui->ListView_Shell->selectionModel();
    selection->clearSelection();
    if (m_highlight_pressed) {
        QItemSelection all;
        int start = -1;
        for (int i = 0; i <= m_list.Count(); ++i) {
            const bool file = i < m_list.Count() && !IsFolderItem(m_list.ItemRef(i).ItemType);
            if (file && start < 0)
                start = i;
            if (!file && start >= 0) {
                all.select(m_shell_model->index(start, 0),
                    m_shell_model->index(i - 1, m_shell_model->columnCount() - 1));
                start = -1;
            }
        }
        selection->select(all, QItemSelectionModel::Select);
    }
    UpdateStatus();
}

void TFormChooseTexts::SetDisplayStyle(int style)
{
    if (style < 0 || style > 3)
        return;
    m_display_style = style;
    // Style 3 is the report table; styles 0 to 2 use the icon view, with 48-pixel icons only in
    // style 0.
    if (style == 3) {
        ui->StackShell->setCurrentWidget(ui->ListView_Shell);
    } else {
        auto *icons = ui->ListView_ShellIcons;
        icons->setViewMode(style == 2 ? QListView::ListMode : QListView::IconMode);
        icons->setFlow(style == 2 ? QListView::TopToBottom : QListView::LeftToRight);
        icons->setWrapping(true);
        icons->setResizeMode(QListView::Adjust);
        icons->setUniformItemSizes(true);
        const int size = style == 0 ? 48 : 16;
        icons->setIconSize(QSize(size, size));
        // List style uses no fixed grid.
        icons->setGridSize(style == 0 ? QSize(96, 80) : (style == 1 ? QSize(120, 40) : QSize()));
        ui->StackShell->setCurrentWidget(icons);
    }
    const char *names[] = { "large icons", "small icons", "list", "report" };
    ui->btnDisplay->setText(QString::fromLatin1(names[style]));
}

void TFormChooseTexts::ToggleAdvanced()
{
    ui->PanelAdvanced->setVisible(!ui->PanelAdvanced->isVisible());
    ui->btnAdvanced->setChecked(ui->PanelAdvanced->isVisible());
}

// ---- storing ---------------------------------------------------------------------------------

bool TFormChooseTexts::AskForWhichTool()
{
    // The question is skipped when any tool is open or once it has been asked. After any answer
    // but 1, the tool combo opens and the caller stops.
    if (m_hooks.anyToolOpen() || m_no_tools_open_warning)
        return true;
    const int answer = m_hooks.choosingTextsFor(
        Msgf(Text::ChoosingTextFilesForOK, runtime::Tool_Name(CurrentTool())));
    m_no_tools_open_warning = true;
    if (answer != 1) {
        ui->AdvOfficeComboBoxTool->showPopup();
        return false;
    }
    return true;
}

QString TFormChooseTexts::ItemFullName(const TVBFileItemRec &item) const
{
    // Joins the short name to the current folder.
    return QDir(m_folder).filePath(item.Shortname);
}

bool TFormChooseTexts::StoreSelected()
{
    if (m_storing || !m_ready)
        return false;
    // The items are copied before any dialog runs, because a dialog's message loop can deliver a
    // listing that replaces m_list.
    const QString folder = StoreFolderOf(m_folder);
    const auto rows = SelectedShellRows();
    std::vector<TVBFileItemRec> items;
    items.reserve(rows.size());
    for (int row : rows)
        items.push_back(m_list.Item(row));
    if (!AskForWhichTool())
        return false;
    const QString specs = Specs();
    // When StoreQuestion returns a question, storing goes on only after OK.
    if (const auto question
        = StoreQuestion(items, folder, specs, ui->CheckBoxSubFolders->isChecked(), m_warnings)) {
        ShowStopPanel(true);
        const bool go = m_hooks.okCancel(*question);
        ShowStopPanel(false);
        if (!go)
            return false;
    }
    // From here to the end, m_storing blocks other actions and the panic state is reset. Tool,
    // Clear and OK stay disabled until RefreshStored runs.
    m_storing = true;
    m_stop_requested = false;
    runtime::global_panic_state = 0;
    ui->btnClear->setEnabled(false);
    ui->btnOK->setEnabled(false);
    ui->AdvOfficeComboBoxTool->setEnabled(false);
    ShowStopPanel(true);
    const qint64 start = m_hooks.now();
    vbbuf::SetDefaultTextFolder(folder);
    m_hooks.progressStart(folder);
    OverrideCursor wait;
    TVBFileDetails &set = Set(CurrentTool());
    const int before = set.Count();
    m_path_contents_added = 0;
    // Detached so that the view reads no rows while the set grows. RefreshStored attaches it
    // again.
    m_stored_model->SetSet(nullptr);
    for (const TVBFileItemRec &item : items) {
        // Stop or a panic ends the loop between items; the forced yield below lets the click or
        // Esc key arrive.
        if (m_stop_requested || runtime::global_panic_state > 0)
            break;
        StoreItem(set, item, folder);
        YieldToMessageLoop(true);
    }
    if (set.ExtraCount() > 0)
        set.CheckDuplicates();
    m_storing = false;
    ShowStopPanel(false);
    m_hooks.progressEnd();
    ui->AdvOfficeComboBoxTool->setEnabled(true);
    RefreshStored();
    // Whole seconds. The timing note appears only after more than 5.
    const qint64 seconds = (m_hooks.now() - start) / 1000;
    if (seconds > 5)
        SetPanel(kPanelLong, u'(' + Msgf(Text::p_VBTookNSeconds, seconds) + u')');
    // A store with specific specs that added nothing tells the user.
    if (set.Count() == before && specs != u"*.*")
        m_hooks.notice(
            Msgf(Text::ReportedAFact, Msgf(Text::p_VBMarkerNotFoundInMarkup, specs, folder)));
    // Runs a listing that ListingArrived put off during the store.
    if (m_listing_again && !InsideArchive())
        StartListing();
    return true;
}

void TFormChooseTexts::StoreItem(
    TVBFileDetails &set, const TVBFileItemRec &item, const QString &folder)
{
    const QString specs = Specs();
    switch (item.ItemType) {
    case tf_folder:
        m_hooks.progressStart(QDir(folder).filePath(item.Shortname));
        m_path_contents_added += set.AddedFolderContents(QDir(folder).filePath(item.Shortname),
            specs, ui->CheckBoxSubFolders->isChecked(), ui->CheckBoxZipFiles->isChecked());
        break;
    case tf_zip_file: {
        // The zip question is asked until the user says yes once. A no skips only this archive.
        if (!m_warnings.zips
            && !m_hooks.yesNo(
                Msgf(Text::AreYouSureYouWantTo, Msg(Text::p_VBIncludeZipFiles).toLower()),
                kHelpContext))
            return;
        m_warnings.zips = true;
        TVBUnzipper archive;
        if (!archive.BuildZipTree(QDir(folder).filePath(item.Shortname))) {
            SetPanel(kPanelLong, archive.ErrorText());
            return;
        }
        TFileItemPlusLevel whole;
        whole.item = item;
        whole.item.ZipRec.ParentFile = item.Shortname;
        const runtime::TMaskSet mask = FileSpecsMask(specs);
        // A whole archive is filtered by the specs. A folder or member inside an open archive is
        // added without a mask.
        AddZipMembers(set, folder, whole, archive, &mask);
        break;
    }
    case tf_folder_in_zip:
    case tf_file_in_zip: {
        // A folder of the archive adds the members below it; a member adds itself.
        TFileItemPlusLevel below = m_selected_shell_item;
        below.zippath_items << item.Shortname;
        AddZipMembers(set, folder, below, m_unzipper);
        break;
    }
    // Archives nested inside archives are skipped.
    case tf_zip_in_zip:
        break;
    default:
        StoreFile(set, item, folder);
        break;
    }
}

void TFormChooseTexts::StoreFile(
    TVBFileDetails &set, const TVBFileItemRec &item, const QString &folder)
{
    // The document question is asked for each document file; no answer is remembered.
    if ((item.PDFDoc || item.WordDoc)
        && !m_hooks.yesNo(
            Msgf(Text::AreYouSureYouWantTo, Msg(Text::p_VBIncludeDocs)), kHelpContext))
        return;
    TChosenFile_BaseRec rec = TChosenFile_BaseRec::Zero();
    rec.folder_index = -1;
    // The member's number inside its archive is kept; ordinary files carry theirs too.
    rec.zip_number = item.ZipRec.indexnum;
    rec.file_time = item.ModDate;
    rec.text_date = runtime::DateTimeToJulianAddingConst(item.ModDate);
    rec.byte_size = item.Size;
    rec.word_count = -1;
    rec.filename = item.Shortname;
    set.AddIfNotInAlready(std::move(rec), folder);
}

void TFormChooseTexts::AddDroppedFiles(const QStringList &paths)
{
    // Folders are added with the current spec and sub-folder options and files one by one;
    // anything else is skipped.
    if (m_storing)
        return;
    TVBFileDetails &set = Set(CurrentTool());
    OverrideCursor wait;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir())
            set.AddedFolderContents(info.absoluteFilePath(), Specs(),
                ui->CheckBoxSubFolders->isChecked(), ui->CheckBoxZipFiles->isChecked());
        else if (info.isFile())
            set.ToolAddAFile(info.absoluteFilePath());
    }
    RefreshStored();
}

void TFormChooseTexts::Stop()
{
    m_stop_requested = true;
    // Besides the flag the store loop reads, the set is told to stop collecting, which ends long
    // set operations in the middle.
    Set(CurrentTool()).StopCollecting();
}

void TFormChooseTexts::ShowStopPanel(bool visible)
{
    m_stop_button->setVisible(visible);
}

// ---- the right list --------------------------------------------------------------------------

void TFormChooseTexts::RefreshStored()
{
    // Re-attaching resets the right view to the current tool's set and re-reads the time-line base
    // for the date column.
    m_stored_model->SetSet(&Set(CurrentTool()));
    m_stored_model->SetTimeLineBase(vbbuf::GetTimeLinePlotBase());
    UpdateStatus();
    EnableAfterChange();
}

void TFormChooseTexts::EnableAfterChange()
{
    const bool any = Set(CurrentTool()).Count() > 0;
    // Clear needs entries and no running store; OK needs only that no store is running.
    ui->btnClear->setEnabled(any && !m_storing);
    ui->btnOK->setEnabled(!m_storing);
}

void TFormChooseTexts::UpdateStatus()
{
    TVBFileDetails &set = Set(CurrentTool());
    SetPanel(kPanelSelected, runtime::IntToDecStr(qsizetype(SelectedShellRows().size())));
    SetPanel(kPanelLong, TotalSizeText(set.TotalBytes()));
    SetPanel(kPanelLong, Msgf(Text::p_VBNStored, set.Count()));
    m_summary = SummaryText(runtime::Tool_Name(CurrentTool()), set);
    m_hooks.summaryChanged(m_summary);
}

void TFormChooseTexts::SetPanel(int panel, const QString &text)
{
    // Panels that are out of range or have no label are ignored.
    if (panel >= 0 && panel < int(m_panels.size()) && m_panels[size_t(panel)])
        m_panels[size_t(panel)]->setText(text);
}

QString TFormChooseTexts::StatusText(int panel) const
{
    return panel >= 0 && panel < int(m_panels.size()) && m_panels[size_t(panel)]
        ? m_panels[size_t(panel)]->text()
        : QString();
}

void TFormChooseTexts::StoredHeaderClicked(int column)
{
    TVBFileDetails &set = Set(CurrentTool());
    const auto rows = SelectedStoredRows();
    // The first selected row's full name is remembered so the same entry can be selected again
    // after sorting.
    const QString selected = rows.empty() ? QString() : set.FullFilename(rows.front());
    ClickStoredColumn(set, column, m_down_sort_chosen);
    ui->ListViewStored->horizontalHeader()->setSortIndicator(
        column, m_down_sort_chosen ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_stored_model->Refresh();
    // Large sets, or no earlier selection, just clear the selection.
    if (!selected.isEmpty() && set.Count() < kSelectionRestoreLimit) {
        for (int i = 0; i < set.Count(); ++i)
            if (set.FullFilename(i) == selected) {
                ui->ListViewStored->selectRow(i);
                break;
            }
    } else {
        ui->ListViewStored->clearSelection();
    }
}

void TFormChooseTexts::StoredRowClicked(const QModelIndex &index)
{
    m_current_list_is_shell = false;
    SetPanel(kPanelLong, RowStatusText(index.row(), Set(CurrentTool())));
}

void TFormChooseTexts::ClearSelected()
{
    if (m_storing)
        return;
    TVBFileDetails &set = Set(CurrentTool());
    const RemoveResult result = RemoveRows(set, SelectedStoredRows());
    // When every row is removed, the set is replaced instead of emptied.
    if (result.cleared_all) {
        ClearAll();
        return;
    }
    RefreshStored();
    if (result.select_row >= 0)
        ui->ListViewStored->selectRow(result.select_row);
}

void TFormChooseTexts::ClearAll()
{
    if (m_storing)
        return;
    // Replaces the current tool's set with a new empty one.
    NewSet(CurrentTool());
    RefreshStored();
}

// ---- OK and closing --------------------------------------------------------------------------

void TFormChooseTexts::Ok()
{
    if (m_storing)
        return;
    const int tool = CurrentTool();
    TVBFileDetails &set = Set(tool);
    // The whole memo goes in as one string.
    set.Notes() = QStringList { ui->MemoNotes->toPlainText() };
    // The tool's chosen-texts file is cleared first, so if the save fails the tool is left with no
    // file registered.
    vbbuf::SetChosenTextsFile(tool, QString(), 0);
    {
        OverrideCursor wait;
        if (!set.SavedToTempFile())
            m_hooks.error(Msgf(Text::FailedToSave, set.TempFilename()));
        else
            vbbuf::SetChosenTextsFile(tool, set.TempFilename(), set.Count());
    }
    // close() goes through closeEvent, which only hides the window.
    close();
}

void TFormChooseTexts::closeEvent(QCloseEvent *event)
{
    if (m_storing)
        Stop();
    // The close is ignored, so the window and its sets live on. A running store is asked to stop,
    // and the hook then hands the current tool's texts over.
    hide();
    event->ignore();
    m_hooks.toolTakesTexts(CurrentTool());
}

void TFormChooseTexts::ReloadChosenFiles(int tool)
{
    // Reloads a tool's set from its temp file; the right list is refreshed only when that tool is
    // shown.
    if (tool < 0 || tool > 9 || m_storing)
        return;
    Set(tool).LoadedChosenFromTempFile();
    if (tool == CurrentTool())
        RefreshStored();
}

void TFormChooseTexts::UpdateFonts()
{
    const vbbuf::TLangDetailsRec details = vbbuf::GetLangDetails();
    // An empty font name keeps the current family.
    const QString face = QString::fromUtf16(details.font_name);
    QFont font = this->font();
    if (!face.isEmpty())
        font.setFamily(face);
    for (QWidget *w : { static_cast<QWidget *>(ui->StatusBar),
             static_cast<QWidget *>(ui->MemoNotes), static_cast<QWidget *>(ui->ListView_Shell),
             static_cast<QWidget *>(ui->ListView_ShellIcons),
             static_cast<QWidget *>(ui->ListViewStored) })
        w->setFont(font);
}

// ---- keys ------------------------------------------------------------------------------------

bool TFormChooseTexts::eventFilter(QObject *watched, QEvent *event)
{
    // The notepad button takes only left-list drags. DragEnter must be accepted for a Drop to
    // arrive. On the drop, the selected left-list items open in the editor.
    if (watched == ui->btnNotepad
        && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
        // Only items dragged from the files-available list (their own data type) are taken.
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasFormat(QString::fromLatin1(kShellItemsMime)))
            return false;
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop) {
            m_current_list_is_shell = true;
            View(0);
        }
        return true;
    }
    // Focus decides which list View and the menus act on.
    if (event->type() == QEvent::FocusIn) {
        if (watched == ui->ListViewStored) {
            m_current_list_is_shell = false;
            m_random_selection_action->setVisible(true);
        } else if (watched == ui->ListView_Shell || watched == ui->ListView_ShellIcons) {
            m_current_list_is_shell = true;
            m_random_selection_action->setVisible(false);
        }
    }
    // Enter opens the left list's item and Delete removes stored rows. Returning true keeps the
    // view from handling the key too.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (watched == ui->ListView_Shell || watched == ui->ListView_ShellIcons)) {
            OpenSelectedItem();
            return true;
        }
        if (key->key() == Qt::Key_Delete && watched == ui->ListViewStored) {
            ClearSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- favourites and lists --------------------------------------------------------------------

QString TFormChooseTexts::ProposedFavouritesName() const
{
    // Suggests a file in the user's read-write folder, named after the tool plus
    // "_favourite_text_files".
    return QDir(vbbuf::GetUserReadWriteFolder())
        .filePath(runtime::Tool_Name(CurrentTool()) + QStringLiteral("_favourite_text_files"));
}

void TFormChooseTexts::GetFavourites()
{
    if (m_storing || !AskForWhichTool())
        return;
    // Filter 1 is the .dat format.
    int filter = 1;
    const QString file = m_hooks.openFile(ProposedFavouritesName() + QStringLiteral(".dat"),
        { QStringLiteral("Favourite text files (*.dat)"),
            QStringLiteral("self-edited Text file (*.txt)") },
        filter);
    if (file.isEmpty())
        return;
    TVBFileDetails &set = Set(CurrentTool());
    int result = 0;
    {
        m_hooks.progressStart(file);
        OverrideCursor wait;
        result = set.ReadChosenFromFile(file);
        m_hooks.progressEnd();
    }
    // A non-zero result means the file was read; its notes then fill the memo.
    if (result != 0) {
        vbbuf::SetUserHasUsedVerbar(true);
        ui->MemoNotes->setPlainText(set.Notes().join(u'\n'));
    } else {
        m_hooks.error(Msgf(Text::IsntACurrentVerbarFile, file));
    }
    RefreshStored();
    if (result != 0)
        m_hooks.notice(Msgf(Text::NFilesLoaded, set.Count()));
}

void TFormChooseTexts::SaveFavourites(bool as_text)
{
    if (m_storing)
        return;
    TVBFileDetails &set = Set(CurrentTool());
    if (set.Count() == 0) {
        m_hooks.notice(Msg(Text::NoFilesSelected));
        return;
    }
    // "save as text" preselects the .txt filter.
    int filter = as_text ? 2 : 1;
    const QString file = m_hooks.saveFile(ProposedFavouritesName(),
        { QStringLiteral("Favourite text files (*.dat)"),
            QStringLiteral("self-edited Text file (*.txt)") },
        filter);
    if (file.isEmpty())
        return;
    // Missing entries are deleted from the set itself, not only from the file. The loop runs from
    // the end so indices still to be visited stay valid.
    for (int i = set.Count() - 1; i >= 0; --i)
        if (set.Entry(i).wanted_state == ws_missing)
            set.Delete(i);
    set.Notes() = QStringList { ui->MemoNotes->toPlainText() };
    QString name = file;
    // A name without a suffix gets the one for the filter picked in the dialog: "list" with filter
    // 2 becomes "list.txt".
    if (QFileInfo(name).suffix().isEmpty())
        name += filter == 2 ? QStringLiteral(".txt") : QStringLiteral(".dat");
    const bool saved
        = filter == 2 ? set.WriteAllChosenToFileAsPlainText(name) : set.SaveAllChosenToFile(name);
    if (saved)
        m_hooks.notice(Msgf(Text::NFilesSaved, set.Count()));
    else
        m_hooks.error(Msgf(Text::FailedToSave, name));
    RefreshStored();
}

void TFormChooseTexts::SaveList()
{
    TVBFileDetails &set = Set(CurrentTool());
    if (set.Count() == 0) {
        m_hooks.notice(Msg(Text::FirstChooseTexts));
        return;
    }
    int filter = 1;
    const QString file = m_hooks.saveFile(ProposedFavouritesName() + QStringLiteral(".txt"),
        { QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)") }, filter);
    if (file.isEmpty())
        return;
    QString text;
    const int n = set.Count();
    for (int i = 0; i < n; ++i) {
        // Percent is worked out in 64 bits so that i * 100 cannot overflow an int.
        SetPanel(kPanelSelected, QString::number(int(int64_t(i) * 100 / n)) + u'%');
        QString folder = set.FolderName(i);
        if (!folder.endsWith(u'/'))
            folder += u'/';
        // One line per entry: folder, '/', file name, CR LF. "C:/texts" and "a.txt" give
        // "C:/texts/a.txt\r\n".
        text += folder + set.Entry(i).filename + QStringLiteral("\r\n");
    }
    SetPanel(kPanelSelected, QStringLiteral("100%"));
    // Writes the FF FE mark, then the string's UTF-16 units byte for byte as they sit in memory.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any old file unchanged.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        m_hooks.error(Msgf(Text::FailedToSave, file));
}

void TFormChooseTexts::PrintSet()
{
    m_hooks.print(Set(CurrentTool()), ui->ListViewStored->font(), CurrentTool());
}

// ---- random choices, checks, tests -----------------------------------------------------------

void TFormChooseTexts::RandomOrder()
{
    if (m_storing)
        return;
    TVBFileDetails &set = Set(CurrentTool());
    // The set's seed and the shuffle both come from m_random, which is seeded once. The set and
    // the left list are shuffled together, and both views are reset.
    set.SetRandomSeed(m_random());
    ShuffleSetAndList(set, m_list, m_random);
    m_shell_model->Refresh();
    RefreshStored();
}

void TFormChooseTexts::RandomSelection()
{
    if (m_storing)
        return;
    TVBFileDetails &set = Set(CurrentTool());
    const auto answer = m_hooks.input(
        Msg(Text::p_VBRandomSelection), Msg(Text::p_VBHowMany), QString::number(set.Count()));
    if (!answer)
        return;
    set.SetRandomSeed(m_random());
    // KeepRandomSelection reads the typed count; a false result leaves the lists unrefreshed.
    if (!KeepRandomSelection(set, *answer, m_down_sort_chosen))
        return;
    RefreshStored();
    SetPanel(kPanelLong, Msgf(Text::p_VBNRandomlySortedFiles, set.Count()));
}

void TFormChooseTexts::CheckFilesExist()
{
    if (m_storing)
        return;
    TVBFileDetails &set = Set(CurrentTool());
    if (set.Count() == 0)
        return;
    const int before = set.Count();
    int remaining = 0;
    {
        OverrideCursor wait;
        ShowStopPanel(true);
        remaining = set.CheckFilesExist();
        ShowStopPanel(false);
    }
    RefreshStored();
    // Reports the entries still present against the count before the check.
    m_hooks.notice(Msgf(Text::NFilesPresentOnDisk, remaining, before));
}

void TFormChooseTexts::TestFormat()
{
    if (m_storing)
        return;
    TVBFileDetails &set = Set(CurrentTool());
    if (set.Count() == 0)
        return;
    // Yes means a quick check; No means a thorough one that reads whole files.
    const bool thorough = !m_hooks.yesNo(Msg(Text::DoQuickTextFormatCheck), kHelpContext);
    UnicodeCheckResult result;
    {
        m_hooks.progressStart(Msg(Text::DoQuickTextFormatCheck));
        OverrideCursor wait;
        ShowStopPanel(true);
        // m_storing is set while the check yields, so nothing else changes the set meanwhile.
        m_storing = true;
        runtime::global_panic_state = 0;
        result = set.CheckForUnicode(thorough);
        m_storing = false;
        ShowStopPanel(false);
        m_hooks.progressEnd();
    }
    RefreshStored();
    // Conversion is offered only when the check found mixed kinds or any UTF-8.
    if ((result.mixed_kinds || result.any_utf8)
        && m_hooks.yesNo(Msg(Text::ConvertMixedFormatsToUNicode), kHelpContext)) {
        OverrideCursor wait;
        m_storing = true;
        set.ConvertUTF8sToUnicode();
        m_storing = false;
        RefreshStored();
    }
}

void TFormChooseTexts::View(int how)
{
    QStringList files;
    // From the left list, ordinary files are taken by full path. Archive members are taken only
    // for the editor (how 0), extracted to a temp folder first.
    if (m_current_list_is_shell) {
        for (int row : SelectedShellRows()) {
            const TVBFileItemRec &item = m_list.ItemRef(row);
            if (item.ItemType == tf_ordinary_file)
                files << ItemFullName(item);
            else if (item.ItemType == tf_file_in_zip && how == 0)
                files << runtime::OpenedAZipFileToTempDir(
                    m_unzipper.ArchiveName() + u'/' + item.ZipRec.DisplayNames.join(u'/'),
                    item.ZipRec.indexnum);
        }
    } else {
        TVBFileDetails &set = Set(CurrentTool());
        for (int row : SelectedStoredRows()) {
            // For the editor, stored archive entries are extracted to a temp file; other uses take
            // the full name.
            const QString name = how == 0 && set.ZipNumber(row) > 0 ? set.TempFilewithZipOpened(row)
                                                                    : set.FullFilename(row);
            if (!name.isEmpty())
                files << name;
        }
    }
    // Drops the empty names that failed extractions leave.
    files.removeAll(QString());
    if (files.isEmpty())
        return;
    if (how == 0) {
        m_hooks.edit(files.front()); // the editor shows the first selected file
        return;
    }
    // how 1 starts the files viewer, anything else the viewer, for at most kMostViewed files.
    const int tool = how == 1 ? runtime::tool_filesviewer : runtime::tool_viewer;
    for (int i = 0; i < files.size() && i < kMostViewed; ++i)
        m_hooks.startTool(tool, files[i]);
}

// ---- dates -----------------------------------------------------------------------------------

void TFormChooseTexts::DateAndTime()
{
    // The date window is created once and owned by this window. Its callbacks are set again on
    // each opening.
    if (!m_date_window) {
        m_date_window = new TFormTextFileDateAndTime(this);
        m_date_window->setObjectName(QStringLiteral("FormTextFileDateAndTime"));
    }
    m_date_window->OnChangeNotify = [this](double julian) { ChangeDates(julian); };
    m_date_window->OnAutoDate = [this](const QString &file) { AutoDate(file); };
    m_date_window->show();
    m_date_window->raise();
    m_date_window->activateWindow();
}

void TFormChooseTexts::ChangeDates(double julian)
{
    TVBFileDetails &set = Set(CurrentTool());
    const auto rows = SelectedStoredRows();
    if (rows.empty())
        return;
    // The chosen date is given to each selected row. The reset below clears the selection, so the
    // rows are selected again afterwards.
    for (int row : rows)
        set.SetTextDate(row, julian);
    m_stored_model->SetTimeLineBase(vbbuf::GetTimeLinePlotBase());
    m_stored_model->Refresh();
    for (int row : rows)
        ui->ListViewStored->selectionModel()->select(
            m_stored_model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TFormChooseTexts::AutoDate(const QString &file)
{
    if (m_storing)
        return;
    TVBFileDetails &set = Set(CurrentTool());
    {
        OverrideCursor wait;
        m_storing = true;
        // Auto-dates the set from the lines of the chosen file. m_storing blocks other actions
        // while it runs, and progress shows in the selected panel.
        ApplyAutoDates(set, ReadAutoDateLines(file),
            [this](int percent) { SetPanel(kPanelSelected, QString::number(percent) + u'%'); });
        m_storing = false;
    }
    RefreshStored();
}

} // namespace vb::textselection
