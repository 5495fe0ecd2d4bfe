#pragma once

// The two lists of the choose-texts window as table models that supply rows on demand: the
// items of a folder or archive level (left) and the entries of a chosen set (right). Neither
// copies its data; the window tells them when the list or set underneath changed.
#include "textselection/file_listing.h"
#include "textselection/vb_file_details.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>

namespace vb::textselection
{

class ShellListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ShellListModel(QObject *parent = nullptr);

    // The list shown (not owned); null shows nothing.
    void SetList(const TVBFileStringlist *list);
    // The list underneath changed (listed again, sorted, shuffled).
    void Refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

private:
    QIcon Icon(int32_t image_index) const;

    const TVBFileStringlist *m_list = nullptr;
    mutable QHash<int32_t, QIcon> m_icons;
};

class StoredListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit StoredListModel(QObject *parent = nullptr);

    // The set shown (not owned); null shows nothing.
    void SetSet(TVBFileDetails *set);
    void Refresh();
    void SetTimeLineBase(int base) { m_time_line_base = base; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
        const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
        const QModelIndex &parent) override;

signals:
    // Items of the left list dropped here (their rows in that list).
    void shellItemsDropped();
    // Files dropped from a file manager (local paths).
    void filesDropped(const QStringList &paths);

private:
    TVBFileDetails *m_set = nullptr;
    int m_time_line_base = 0;
};

// The MIME type of items dragged from the left list.
inline constexpr const char *kShellItemsMime = "application/x-verbarium-shell-items";

} // namespace vb::textselection
