// SPDX-License-Identifier: MIT
#include "controls/namelistmodel.h"

#include "system/filenames.h"
#include "system/nameorder.h"

#include <QListView>

#include <utility>

void NameListModel::setNames(QStringList names)
{
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
}

void NameListModel::appendNames(const QStringList &batch)
{
    if (batch.isEmpty())
        return;
    const int first = int(m_names.size());
    beginInsertRows({}, first, first + int(batch.size()) - 1);
    m_names.append(batch);
    endInsertRows();
}

bool NameListModel::placeName(const QString &name, bool listed)
{
    const int row = int(SortedPlace(m_names, name));
    const bool there = row < m_names.size() && m_names.at(row) == name;
    if (there == listed)
        return false;
    if (listed) {
        beginInsertRows({}, row, row);
        m_names.insert(row, name);
        endInsertRows();
    } else {
        beginRemoveRows({}, row, row);
        m_names.remove(row);
        endRemoveRows();
    }
    return true;
}

void NameListModel::clear()
{
    setNames({});
}

QString NameListModel::name(int row) const
{
    return row >= 0 && row < m_names.size() ? m_names.at(row) : QString();
}

int NameListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant NameListModel::data(const QModelIndex &index, int role) const
{
    if (index.row() < 0 || index.row() >= m_names.size())
        return {};
    if (role == Qt::DisplayRole)
        return DisplayFileName(m_names.at(index.row()));
    if (role == NameRole)
        return m_names.at(index.row());
    return {};
}

void SetUpUniformListView(QListView *view)
{
    view->setUniformItemSizes(true); // one row height: no per-row layout pass
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A row at a time: the lists keep their place by rows (PathListBox::followDisk).
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}
