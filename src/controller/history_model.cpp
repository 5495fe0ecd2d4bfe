/*
 * Presents one category of a THistoryList as a two-column table of path and date, reading the list
 * directly on each request. The model takes over the list's onChanged callback and resets itself
 * after a change to any category. Sorting and switching categories also go through full model
 * resets.
 */
#include "controller/history_model.h"

#include "runtime/texts.h"

#include <QLocale>

namespace vb::controller
{

THistoryModel::THistoryModel(THistoryList &history, QObject *parent)
    : QAbstractTableModel(parent)
    , m_history(history)
{
    // Replaces any callback already set, so one list feeds at most one model; the whole model is
    // reset whatever category changed.
    m_history.onChanged = [this](int) {
        beginResetModel();
        endResetModel();
    };
}

THistoryModel::~THistoryModel()
{
    // Clearing the callback keeps the list from calling into a destroyed model.
    m_history.onChanged = nullptr;
}

int THistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_history.Category(m_category).Count();
}

int THistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant THistoryModel::data(const QModelIndex &index, int role) const
{
    const auto &list = m_history.Category(m_category);
    if (!index.isValid() || index.row() >= list.Count())
        return {};
    const auto &entry = list.at(index.row());
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? QVariant(entry.text)
                                   : QVariant(QLocale().toString(entry.date, QLocale::ShortFormat));
    if (role == Qt::ToolTipRole && index.column() == 0)
        return entry.text;
    // UserRole gives the raw date in column 1 for comparisons, where DisplayRole gives it in the
    // locale's short format.
    if (role == Qt::UserRole)
        return index.column() == 0 ? QVariant(entry.text) : QVariant(entry.date);
    return {};
}

QVariant THistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == 0 ? runtime::Msg(runtime::Text::VBFilename)
                        : runtime::Msg(runtime::Text::VBDate);
}

// The requested order is ignored: both columns always sort descending.
void THistoryModel::sort(int column, Qt::SortOrder)
{
    beginResetModel();
    if (column == 1)
        m_history.Category(m_category).SortByDateDescending();
    else
        m_history.Category(m_category).SortByTextDescending();
    endResetModel();
}

void THistoryModel::ShowCategory(int category)
{
    if (category < 0 || category >= THistoryList::kCategoryCount)
        return;
    beginResetModel();
    m_category = category;
    endResetModel();
}

void THistoryModel::ShowLoadedHistory()
{
    ShowCategory(0);
    sort(0);
}

QString THistoryModel::PathAt(int row) const
{
    const auto &list = m_history.Category(m_category);
    return row >= 0 && row < list.Count() ? list.at(row).text : QString();
}

} // namespace vb::controller
