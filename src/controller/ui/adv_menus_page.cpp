/*
 * Builds the menus page: a list of every customisable command with its shortcut, a list of
 * shortcut choices and a grid of right-click menu entries. TMenusPageLogic, over a
 * TDataModuleVerbarium catalogue and a shared menu settings store, holds the data, and the widgets
 * are refilled from it after each change. Dragging a command onto the grid adds it to the
 * right-click menu; dragging a shortcut onto a command or a grid row gives that command the
 * shortcut. The page filters its views' events to handle drags, drops and the Delete key itself.
 * After each change it calls the menu hooks and tells the tools the settings changed.
 */
#include "controller/ui/adv_menus_page.h"

#include "controller/controller_dialogs.h"
#include "controller/menu_catalogue.h"
#include "controller/menus_page_logic.h"
#include "runtime/messages.h"
#include "runtime/texts.h"
#include "settings/settings_image.h"

#include "ui_adv_menus_page.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace vb::controller
{

namespace
{

// The role of a command line's shortcut text.
constexpr int kShortcutRole = Qt::UserRole + 1;
// The role holding a command's tag, on command lines and on the grid's action cells.
constexpr int kTagRole = Qt::UserRole + 2;

// The menu images: the desktop theme's icon for the commands that have one.
QIcon MenuImage(int tag)
{
    // Looked up by linear search; a tag not listed gets an empty icon.
    static const std::pair<int, const char *> images[] = { { 0, "document-new" },
        { 1, "document-save" }, { 2, "document-save-as" }, { 3, "document-open" },
        { 4, "window-close" }, { 5, "document-print" }, { 6, "document-print-preview" },
        { 12, "edit-delete" }, { 17, "edit-cut" }, { 18, "edit-paste" }, { 19, "edit-select-all" },
        { 20, "edit-find" }, { 22, "edit-copy" }, { 23, "edit-find-replace" }, { 44, "zoom-in" },
        { 45, "zoom-out" }, { 46, "view-refresh" }, { 47, "view-fullscreen" }, { 82, "edit-undo" },
        { 83, "edit-redo" }, { 91, "application-exit" }, { 103, "help-contextual" },
        { 141, "help-contents" }, { 145, "help-about" } };
    for (const auto &[t, name] : images)
        if (t == tag)
            return QIcon::fromTheme(QLatin1String(name));
    return {};
}

// A command line: its image and text as usual, its shortcut right-aligned 10 pixels in from
// the right edge.
class TCommandLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        // The base class paints image and text; the shortcut is drawn over them, in the
        // highlighted-text colour on a selected line so it stays readable.
        QStyledItemDelegate::paint(painter, option, index);
        const QString shortcut = index.data(kShortcutRole).toString();
        if (shortcut.isEmpty())
            return;
        painter->save();
        painter->setPen(option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // The rect loses 10 pixels on the right, so the right-aligned text ends 10 pixels in from
        // the edge.
        painter->drawText(
            option.rect.adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter, shortcut);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString shortcut = index.data(kShortcutRole).toString();
        // Widens the line by the shortcut's width plus 20: a shortcut 40 pixels wide adds 60, room
        // for the 10-pixel margin and a gap after the command text.
        if (!shortcut.isEmpty())
            size.rwidth() += option.fontMetrics.horizontalAdvance(shortcut) + 20;
        return size;
    }
};

// The grid's shortcut column: right-aligned, 5 pixels in from the right edge.
class TRightMarginDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        // Changes only a copy of the option; the caller's option stays as it was.
        QStyleOptionViewItem inset = option;
        inset.rect.adjust(0, 0, -5, 0);
        inset.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        QStyledItemDelegate::paint(painter, inset, index);
    }
};

QString CommandText(const TMyMenuItemHolder &holder)
{
    // A caption "Copy" under a parent "Edit" shows as "(Edit) Copy"; with no parent caption, just
    // "Copy".
    return holder.ParentCaption().isEmpty()
        ? holder.Caption()
        : QStringLiteral("(%1) %2").arg(holder.ParentCaption(), holder.Caption());
}

QString ShortcutTextOf(const TMyMenuItemHolder &holder)
{
    // A holder without an item gets empty shortcut text, so its line shows no shortcut.
    return holder.item() ? ShortCutToText(holder.item()->shortcut) : QString();
}

} // namespace

TAdvMenusPage::TAdvMenusPage(const TAdvancedSettingsHooks &hooks, QWidget *parent)
    : TAdvancedSelfPage(parent)
    , m_hooks(hooks)
    , m_ui(std::make_unique<Ui::FormAdvMenus>())
    , m_store(MakeSharedMenuSettingsStore())
{
    setObjectName(QStringLiteral("FormAdvMenus"));
    m_ui->setupUi(this);
    // The catalogue's messages go to the notice dialog when one is installed.
    m_catalogue = std::make_unique<TDataModuleVerbarium>(*m_store, [](const QString &text) {
        if (ControllerDialogs().notice)
            ControllerDialogs().notice(DisplayText(text));
    });
    // The logic is built over both the catalogue and the store, so both are made first.
    m_logic = std::make_unique<TMenusPageLogic>(*m_catalogue, *m_store);

    QListWidget *commands = m_ui->ListBoxCommands;
    commands->setItemDelegate(new TCommandLineDelegate(commands));
    commands->setDragEnabled(true);
    // As DragOnly the view takes no drops itself; the viewport still accepts them so drag events
    // reach eventFilter, which handles shortcut drops onto commands.
    commands->setDragDropMode(QAbstractItemView::DragOnly);
    commands->setDefaultDropAction(Qt::CopyAction);
    commands->viewport()->setAcceptDrops(true);
    commands->viewport()->installEventFilter(this);

    QListWidget *shortcuts = m_ui->ListBoxShortcuts;
    shortcuts->setDragEnabled(true);
    shortcuts->setDragDropMode(QAbstractItemView::DragOnly);
    shortcuts->setDefaultDropAction(Qt::CopyAction);

    QTableWidget *table = m_ui->GridRightClick;
    table->setHorizontalHeaderLabels(
        { runtime::Msg(runtime::Text::VBAction), runtime::Msg(runtime::Text::VBShortcut) });
    table->verticalHeader()->hide();
    // Rows are the font's height plus 6 pixels.
    table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->setItemDelegateForColumn(1, new TRightMarginDelegate(table));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setDragDropMode(QAbstractItemView::DropOnly);
    table->viewport()->setAcceptDrops(true);
    // The filter on the viewport handles drags and drops; the one on the table itself handles the
    // Delete key.
    table->viewport()->installEventFilter(this);
    table->installEventFilter(this);

    connect(m_ui->ButtonUp, &QAbstractButton::clicked, this, [this] { MoveSelectedRow(true); });
    connect(m_ui->ButtonDown, &QAbstractButton::clicked, this, [this] { MoveSelectedRow(false); });
    connect(m_ui->ButtonRestoreDefaults, &QAbstractButton::clicked, this,
        [this] { RestoreDefaults(); });
}

TAdvMenusPage::~TAdvMenusPage() = default;

QListWidget *TAdvMenusPage::commandList() const
{
    return m_ui->ListBoxCommands;
}

QTableWidget *TAdvMenusPage::grid() const
{
    return m_ui->GridRightClick;
}

QListWidget *TAdvMenusPage::shortcutList() const
{
    return m_ui->ListBoxShortcuts;
}

void TAdvMenusPage::SetUp()
{
    m_catalogue->UpdateAllMenuShortCutsFromTextbuf();
    m_logic->RebuildCustomMenuList();
    FillCommands();
    FillGrid();
    shortcutList()->clear();
    shortcutList()->addItems(ShortcutChoices());
}

void TAdvMenusPage::FillCommands()
{
    QListWidget *list = commandList();
    // The selected row is restored after the refill when it is still in range.
    const int current = list->currentRow();
    list->clear();
    const TCustomisableMenuItemsList &commands = m_logic->Commands();
    for (int i = 0; i < commands.Count(); ++i) {
        const TMyMenuItemHolder &holder = commands.at(i);
        auto *line = new QListWidgetItem(MenuImage(holder.Tag()), CommandText(holder), list);
        const QString shortcut = ShortcutTextOf(holder);
        line->setData(kShortcutRole, shortcut);
        line->setData(kTagRole, holder.Tag());
        line->setData(Qt::AccessibleTextRole,
            shortcut.isEmpty() ? line->text() : line->text() + QStringLiteral(", ") + shortcut);
    }
    if (current >= 0 && current < list->count())
        list->setCurrentRow(current);
}

void TAdvMenusPage::FillGrid(int selectRow)
{
    QTableWidget *table = grid();
    // A negative selectRow keeps the grid's current row.
    if (selectRow < 0)
        selectRow = table->currentRow();
    const TCustomisableMenuItemsList &entries = m_logic->CustomMenuList();
    table->clearContents();
    table->setRowCount(entries.Count());
    for (int row = 0; row < entries.Count(); ++row) {
        const TMyMenuItemHolder &holder = entries.at(row);
        auto *action = new QTableWidgetItem(MenuImage(holder.Tag()), holder.Caption());
        action->setData(kTagRole, holder.Tag());
        table->setItem(row, 0, action);
        auto *shortcut = new QTableWidgetItem(ShortcutTextOf(holder));
        shortcut->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, 1, shortcut);
    }
    if (selectRow >= 0 && selectRow < entries.Count())
        table->selectRow(selectRow);
}

void TAdvMenusPage::Redraw()
{
    FillCommands();
    FillGrid();
}

bool TAdvMenusPage::AcceptDrag(const QWidget *source, const QWidget *target)
{
    // Both flags are set on every call and read by DropOn. Command list to grid adds an entry;
    // shortcut list to grid or command list gives a shortcut; any other pair clears both and is
    // refused.
    adding_menuitem_to_popups = source == commandList() && target == grid();
    editing_shortcut = source == shortcutList() && (target == grid() || target == commandList());
    return adding_menuitem_to_popups || editing_shortcut;
}

bool TAdvMenusPage::DropOn(
    const QWidget *source, int sourceRow, const QWidget *target, int targetRow)
{
    // sourceRow is the source view's current row at drop time.
    if (!AcceptDrag(source, target) || sourceRow < 0)
        return false;
    if (adding_menuitem_to_popups) {
        if (!m_logic->AddToRightClickMenu(sourceRow))
            return false;
        FillGrid();
        RightClickMenuChanged();
        return true;
    }
    if (sourceRow >= shortcutList()->count())
        return false;
    int tag = -1;
    if (target == commandList()) {
        // A drop below the last command, where targetRow is -1, falls back to the selected
        // command.
        const int row = targetRow >= 0 ? targetRow : commandList()->currentRow();
        if (row >= 0 && row < m_logic->Commands().Count())
            tag = m_logic->Commands().at(row).Tag();
    } else if (targetRow >= 0 && targetRow < m_logic->CustomMenuList().Count()) {
        tag = m_logic->CustomMenuList().at(targetRow).Tag();
    }
    if (tag < 0)
        return false;
    const bool given = m_logic->GiveShortcut(tag, shortcutList()->item(sourceRow)->text());
    // Redraws even when no shortcut was given, so both views show what the logic now holds.
    Redraw();
    if (given)
        ShortcutsChanged();
    return given;
}

void TAdvMenusPage::DeleteSelectedRow()
{
    const int row = grid()->currentRow();
    if (!m_logic->RemoveFromRightClickMenu(row))
        return;
    // Reselects the same row or the new last one: removing row 4 of 5 entries leaves 4 and selects
    // min(4, 3) = 3; an emptied grid gets -1 and no selection.
    FillGrid(std::min(row, m_logic->CustomMenuList().Count() - 1));
    RightClickMenuChanged();
}

void TAdvMenusPage::MoveSelectedRow(bool up)
{
    const int row = grid()->currentRow();
    if (row < 0)
        return;
    // The returned row equal to the old one means no move, at an end of the list, so nothing is
    // redrawn or applied.
    const int moved = up ? m_logic->MoveUp(row) : m_logic->MoveDown(row);
    if (moved == row)
        return;
    FillGrid(moved);
    RightClickMenuChanged();
}

void TAdvMenusPage::RestoreDefaults()
{
    m_logic->RestoreDefaultShortcuts();
    Redraw();
    ShortcutsChanged();
}

void TAdvMenusPage::RightClickMenuChanged()
{
    const auto &apply = settings::GetMenuHooks().applyRightClickActions;
    if (apply) {
        QStringList captions;
        for (int i = 0; i < m_logic->CustomMenuList().Count(); ++i)
            captions << m_logic->CustomMenuList().at(i).Caption();
        // The hook gets the captions joined by commas, in grid order.
        apply(captions.join(QLatin1Char(',')));
    }
    // The shortcut reload and tool notice follow every right-click menu change too.
    ShortcutsChanged();
}

void TAdvMenusPage::ShortcutsChanged()
{
    if (const auto &reload = settings::GetMenuHooks().reloadMenuShortcuts)
        reload();
    if (m_hooks.tellTools)
        m_hooks.tellTools(runtime::cmd_settings_changed);
}

bool TAdvMenusPage::eventFilter(QObject *watched, QEvent *event)
{
    // Delete on the grid removes the selected entry and is consumed.
    if (watched == grid() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        DeleteSelectedRow();
        return true;
    }
    const bool onGrid = watched == grid()->viewport();
    const bool onCommands = watched == commandList()->viewport();
    if (!onGrid && !onCommands)
        return TAdvancedSelfPage::eventFilter(watched, event);
    QWidget *target = onGrid ? static_cast<QWidget *>(grid()) : commandList();
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        // Only allowed source and target pairs are accepted; returning true keeps the view's own
        // drag handling out.
        if (AcceptDrag(qobject_cast<QWidget *>(drag->source()), target)) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // A drop whose source is not an item view changes nothing but is still accepted.
        auto *source = qobject_cast<QAbstractItemView *>(drop->source());
        const QPoint at = drop->position().toPoint();
        // The row under the drop point, or -1 over empty space.
        const int targetRow = onGrid ? grid()->indexAt(at).row() : commandList()->indexAt(at).row();
        if (source)
            DropOn(source, source->currentIndex().row(), target, targetRow);
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    default:
        return TAdvancedSelfPage::eventFilter(watched, event);
    }
}

} // namespace vb::controller
