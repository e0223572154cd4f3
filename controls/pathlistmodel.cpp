// SPDX-License-Identifier: MIT
#include "controls/pathlistmodel.h"

#include "system/limits.h"
#include "system/workercrew.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {
std::atomic<int> releasesUnderWay{0};
} // namespace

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
    ++releasesUnderWay;
    WorkerCrew::instance().run([runs = std::exchange(m_runs, {}),
                                directories = std::exchange(m_directories, {})]() mutable {
        runs.clear();
        directories.clear();
        GiveBackFreedMemory(); // a million rows need not stay with the process
        --releasesUnderWay;
    });
    m_size = 0;
    m_committed = 0;
    endResetModel();
}

int PathListModel::ReleasesUnderWay()
{
    return releasesUnderWay;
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
        return filePath(index.row()).displayText();
    return {};
}
