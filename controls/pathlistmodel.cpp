// SPDX-License-Identifier: MIT
#include "controls/pathlistmodel.h"

#include "system/names/filenames.h"
#include "system/threads/workercrew.h"

#include <algorithm>
#include <utility>

void PathListModel::stage(const FilePath &directory, std::shared_ptr<const NameList> names,
                          qsizetype from, qsizetype count)
{
    if (count < 0)
        count = names->size() - from;
    if (count <= 0)
        return;
    if (m_directories.empty() || m_directories.back() != directory)
        m_directories.push_back(directory);
    m_runs.push_back({std::move(names), from, m_size, qsizetype(m_directories.size()) - 1});
    m_size += count;
}

void PathListModel::commit()
{
    const int total = int(m_size);
    if (total == m_committed)
        return;
    beginInsertRows({}, m_committed, total - 1);
    m_committed = total;
    endInsertRows();
}

void PathListModel::clear()
{
    beginResetModel();
    // Always beside, with the memory given back: a search's Reset is where a
    // process that has read a whole disk shrinks again, however few of the
    // files it read were found.
    std::pair held{std::exchange(m_runs, {}), std::exchange(m_directories, {})};
    ReleaseBeside(held, AlwaysBeside);
    m_size = 0;
    m_committed = 0;
    endResetModel();
}

FilePath PathListModel::filePath(int row) const
{
    if (row < 0 || row >= m_committed)
        return {};
    // The last run that starts at or before the row.
    const auto run = std::prev(
        std::upper_bound(m_runs.cbegin(), m_runs.cend(), qsizetype(row),
                         [](qsizetype r, const Run &candidate) { return r < candidate.firstRow; }));
    return m_directories[size_t(run->directory)].child(
        run->names->bytes(run->from + row - run->firstRow));
}

int PathListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_committed;
}

QVariant PathListModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole)
        return OneLineFileName(filePath(index.row()).text());
    return {};
}
