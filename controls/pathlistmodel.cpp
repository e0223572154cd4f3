// SPDX-License-Identifier: MIT
#include "controls/pathlistmodel.h"

void PathListModel::stage(const FilePath &directory, const NameList &names, qsizetype from,
                          qsizetype count)
{
    if (count < 0)
        count = names.size() - from;
    if (count <= 0)
        return;
    if (m_directories.isEmpty() || m_directories.constLast() != directory)
        m_directories.append(directory);
    const auto directoryIndex = uint32_t(m_directories.size() - 1);
    // The names' bytes are copied as one block; only their ends move.
    const QByteArrayView block = names.block(from, count);
    const uint32_t shift = uint32_t(m_names.size()) - (from == 0 ? 0 : names.end(from - 1));
    m_names.insert(m_names.end(), block.begin(), block.end());
    for (qsizetype i = from; i < from + count; ++i)
        m_nameEnds.push_back(names.end(i) + shift);
    m_directoryOf.insert(m_directoryOf.end(), size_t(count), directoryIndex);
}

void PathListModel::commit()
{
    const int total = int(m_directoryOf.size());
    if (total == m_committed)
        return;
    beginInsertRows({}, m_committed, total - 1);
    m_committed = total;
    endInsertRows();
}

void PathListModel::clear()
{
    beginResetModel();
    m_directories.clear();
    // Swapped with empty ones, so a million rows give their memory back.
    std::vector<char>().swap(m_names);
    std::vector<uint32_t>().swap(m_nameEnds);
    std::vector<uint32_t>().swap(m_directoryOf);
    m_committed = 0;
    endResetModel();
}

FilePath PathListModel::filePath(int row) const
{
    if (row < 0 || row >= m_committed)
        return {};
    const uint32_t begin = row == 0 ? 0 : m_nameEnds[size_t(row) - 1];
    const uint32_t end = m_nameEnds[size_t(row)];
    return m_directories.at(m_directoryOf[size_t(row)])
        .child(QByteArrayView(m_names.data() + begin, qsizetype(end - begin)));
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
