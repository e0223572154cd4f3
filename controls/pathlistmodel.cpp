// SPDX-License-Identifier: MIT
#include "controls/pathlistmodel.h"

#include <cstring>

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
    for (qsizetype i = from; i < from + count; ++i) {
        const QByteArrayView name = names.bytes(i);
        const auto length = uint32_t(name.size());
        if (m_blockUsed + length > BlockBytes) {
            // A name never straddles two blocks: the next one starts here.
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(BlockBytes));
            m_blockUsed = 0;
        }
        std::memcpy(m_blocks.back().get() + m_blockUsed, name.data(), length);
        m_nameAt.push_back(uint32_t(m_blocks.size() - 1) * BlockBytes + m_blockUsed);
        m_nameLength.push_back(uint16_t(length));
        m_blockUsed += length;
    }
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
    std::vector<std::unique_ptr<char[]>>().swap(m_blocks);
    m_blockUsed = BlockBytes;
    std::deque<uint32_t>().swap(m_nameAt);
    std::deque<uint16_t>().swap(m_nameLength);
    std::deque<uint32_t>().swap(m_directoryOf);
    m_committed = 0;
    endResetModel();
}

FilePath PathListModel::filePath(int row) const
{
    if (row < 0 || row >= m_committed)
        return {};
    const uint32_t at = m_nameAt[size_t(row)];
    const char *name = m_blocks[at / BlockBytes].get() + at % BlockBytes;
    return m_directories.at(m_directoryOf[size_t(row)])
        .child(QByteArrayView(name, m_nameLength[size_t(row)]));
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
