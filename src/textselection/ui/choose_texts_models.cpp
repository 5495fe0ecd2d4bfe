/*
 * Supplies the two table models of the choose-texts window. Each reads rows straight from a list
 * or set that the window owns and keeps no copy, so the window must call Refresh, SetList or
 * SetSet after every change underneath. Dragging rows from the left list only marks the drag with
 * a private MIME type. Dropping it on the right model emits shellItemsDropped, and the window
 * stores its current left-list selection. File-manager drops emit filesDropped with local paths
 * instead.
 */
#include "textselection/ui/choose_texts_models.h"

#include "textselection/choose_texts_logic.h"

#include "runtime/texts.h"

#include <QApplication>
#include <QFont>
#include <QMimeData>
#include <QPalette>
#include <QUrl>

namespace vb::textselection
{

namespace
{

// The order of these headers matches the column numbers in ShellListModel::data.
const char *const kShellHeaders[] = { "Name", "Size", "Type", "Modified", "Attributes" };
const char *const kStoredHeaders[]
    = { "Folder", "Filename", "Size", "Words", "Unicode", "Date", "Wanted" };

// Only the Size column (1) is right-aligned in the left list.
bool RightAligned(int shell_column)
{
    return shell_column == 1;
}

} // namespace

// ---- the left list ---------------------------------------------------------------------------

ShellListModel::ShellListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ShellListModel::SetList(const TVBFileStringlist *list)
{
    beginResetModel();
    m_list = list;
    endResetModel();
}

void ShellListModel::Refresh()
{
    beginResetModel();
    endResetModel();
}

int ShellListModel::rowCount(const QModelIndex &parent) const
{
    // A null list shows no rows, and the flat table has no children under any parent.
    return parent.isValid() || !m_list ? 0 : m_list->Count();
}

int ShellListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

// Builds each icon once per image index and caches it in the mutable hash, so const data() can
// fill the cache. Entries are never removed.
QIcon ShellListModel::Icon(int32_t image_index) const
{
    auto it = m_icons.constFind(image_index);
    if (it == m_icons.constEnd())
        it = m_icons.insert(image_index, IconForImageIndex(image_index));
    return *it;
}

QVariant ShellListModel::data(const QModelIndex &index, int role) const
{
    // The row bound check covers a list that shrank before the view's reset arrived.
    if (!m_list || !index.isValid() || index.row() >= m_list->Count())
        return {};
    const TVBFileItemRec &item = m_list->ItemRef(index.row());
    const bool document = item.PDFDoc || item.WordDoc;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case 0:
            return item.Shortname;
        case 1:
            return ShellSizeText(item);
        case 2:
            return item.TypeName;
        case 3:
            return ShellModifiedText(item.ModDate);
        case 4:
            return ShellAttributesText(item);
        }
        return {};
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(Icon(item.ImageIndex)) : QVariant();
    case Qt::ForegroundRole:
        // Archives are tested first, so a read-only archive stays red rather than grey.
        if (IsArchiveKind(item.ItemType))
            return QColor(Qt::red);
        if (document || (item.Attributes & (fa_readonly | fa_hidden | fa_system)))
            return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::FontRole:
        if (document) {
            // Documents are shown as cut: dimmed and slanted.
            QFont f;
            f.setItalic(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        return RightAligned(index.column()) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                            : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ShellListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 4)
        return {};
    return QString::fromLatin1(kShellHeaders[section]);
}

Qt::ItemFlags ShellListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList ShellListModel::mimeTypes() const
{
    return { QString::fromLatin1(kShellItemsMime) };
}

// Only column-0 indexes count, since a selected row yields one index per column. Rows 2 and 5 give
// the bytes "2 5 ". dropMimeData never reads them; the window uses the live selection.
QMimeData *ShellListModel::mimeData(const QModelIndexList &indexes) const
{
    auto *data = new QMimeData;
    QByteArray rows;
    for (const QModelIndex &i : indexes)
        if (i.column() == 0)
            rows += QByteArray::number(i.row()) + ' ';
    data->setData(QString::fromLatin1(kShellItemsMime), rows);
    return data;
}

// ---- the right list --------------------------------------------------------------------------

StoredListModel::StoredListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void StoredListModel::SetSet(TVBFileDetails *set)
{
    beginResetModel();
    m_set = set;
    endResetModel();
}

void StoredListModel::Refresh()
{
    beginResetModel();
    endResetModel();
}

int StoredListModel::rowCount(const QModelIndex &parent) const
{
    // No rows are supplied while the set is being sorted.
    return parent.isValid() || !m_set || m_set->sorting_now ? 0 : m_set->Count();
}

int StoredListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kStoredColumns;
}

QVariant StoredListModel::data(const QModelIndex &index, int role) const
{
    if (!m_set || !index.isValid() || index.row() >= m_set->Count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return StoredCellText(*m_set, index.row(), index.column(), m_time_line_base);
    case Qt::TextAlignmentRole:
        // Size and Words (columns 2 and 3) are right-aligned.
        return index.column() == 2 || index.column() == 3 ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                          : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // Entries marked missing are shown in red.
        if (m_set->Entry(index.row()).wanted_state == ws_missing)
            return QColor(Qt::red);
        return {};
    default:
        return {};
    }
}

QVariant StoredListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= kStoredColumns)
        return {};
    return QString::fromLatin1(kStoredHeaders[section]);
}

Qt::ItemFlags StoredListModel::flags(const QModelIndex &index) const
{
    // Only the empty area (the invalid root index) reports drop-enabled; rows do not.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList StoredListModel::mimeTypes() const
{
    return { QString::fromLatin1(kShellItemsMime), QStringLiteral("text/uri-list") };
}

Qt::DropActions StoredListModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

bool StoredListModel::canDropMimeData(
    const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    // Accepts left-list rows or any URLs; non-local URLs are filtered out later in dropMimeData.
    return data && (data->hasFormat(QString::fromLatin1(kShellItemsMime)) || data->hasUrls());
}

bool StoredListModel::dropMimeData(
    const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &)
{
    if (!data)
        return false;
    // When a drag carries both formats, the left-list rows win.
    if (data->hasFormat(QString::fromLatin1(kShellItemsMime))) {
        emit shellItemsDropped();
        return true;
    }
    QStringList paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // A drop with no local file among its URLs is refused.
    if (paths.isEmpty())
        return false;
    emit filesDropped(paths);
    // The window adds the files; nothing is moved here.
    return false;
}

} // namespace vb::textselection
