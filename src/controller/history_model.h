#pragma once

#include "controller/history_list.h"

#include <QAbstractTableModel>

namespace vb::controller
{

// The history grid: the entries of one category, path and date, rows supplied on demand.
class THistoryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit THistoryModel(THistoryList &history, QObject *parent = nullptr);
    ~THistoryModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Sorts the shown category, descending: column 0 by name, column 1 by date.
    void sort(int column, Qt::SortOrder order = Qt::DescendingOrder) override;

    void ShowCategory(int category);
    // After loading: the first category, sorted by the first column.
    void ShowLoadedHistory();
    int CurrentCategory() const { return m_category; }
    // The path of a row (what a double click opens), empty outside the rows.
    QString PathAt(int row) const;
    // Relative widths of the two columns.
    static int ColumnWidthPercent(int column) { return column == 0 ? 70 : 30; }

private:
    THistoryList &m_history;
    int m_category = 0;
};

} // namespace vb::controller
