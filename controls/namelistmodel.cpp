// SPDX-License-Identifier: MIT
#include "controls/namelistmodel.h"

#include "system/names/filenames.h"
#include "system/names/nameorder.h"
#include "system/threads/workercrew.h"

#include <algorithm>
#include <utility>

// Keeps a list of names as a run of non-empty blocks, with the row at which each block starts and
// the total count held beside them. Setting the list replaces the blocks inside a model reset,
// while a single name is placed or taken out by a binary search over the blocks' last names and
// then one within a block. Each change ends by renumbering, since row lookups rely on those
// starting rows. Nothing here sorts a list that is set whole: the searches by name count on it
// arriving in NameLessThan order.
void NameListModel::AppendName(Blocks &blocks, const QString &name)
{
    if (blocks.empty() || blocks.back().size() >= BlockSize)
        blocks.emplace_back();
    blocks.back().append(name);
}

void NameListModel::setNames(QStringList names)
{
    if (names.size() <= BlockSize) {
        setNames(names.isEmpty() ? Blocks() : Blocks{std::move(names)});
        return;
    }
    Blocks blocks;
    for (qsizetype at = 0; at < names.size(); at += BlockSize)
        blocks.push_back(names.mid(at, BlockSize));
    setNames(std::move(blocks));
}

void NameListModel::setNames(Blocks blocks)
{
    // An empty block would break sortedPlace(), which reads each block's last name, and would
    // share its first row with the next block.
    std::erase_if(blocks, [](const QStringList &b) { return b.isEmpty(); });
    beginResetModel();
    ReleaseBeside(m_blocks, m_count);
    m_firstRows.clear();
    m_count = 0;
    m_blocks = std::move(blocks);
    renumberFrom(0);
    endResetModel();
}

// With blocks [a, c] and [f, h], "d" gives block 1, place 0, and "z" gives block 1, place 2, one
// past its end. An empty list gives {0, 0}, though there is no block 0 yet, so callers check both
// numbers before reading.
std::pair<size_t, qsizetype> NameListModel::sortedPlace(const QString &name) const
{
    // The first block whose last name does not sort before it; past the
    // last block, the end of the last.
    const auto block = std::lower_bound(
        m_blocks.cbegin(), m_blocks.cend(), name,
        [](const QStringList &b, const QString &n) { return NameLessThan(b.constLast(), n); });
    if (block == m_blocks.cend())
        return m_blocks.empty() ? std::pair<size_t, qsizetype>{0, 0}
                                : std::pair{m_blocks.size() - 1, m_blocks.back().size()};
    return {size_t(block - m_blocks.cbegin()), SortedPlace(*block, name)};
}

bool NameListModel::placeName(const QString &name, bool listed)
{
    const auto [block, at] = sortedPlace(name);
    const bool there =
        block < m_blocks.size() && at < m_blocks[block].size() && m_blocks[block].at(at) == name;
    // Already as asked: leaves before any row signal, so a name is not listed twice.
    if (there == listed)
        return false;
    const int row = (block < m_firstRows.size() ? m_firstRows[block] : 0) + int(at);
    if (listed) {
        beginInsertRows({}, row, row);
        if (m_blocks.empty())
            m_blocks.emplace_back();
        QStringList &b = m_blocks[block];
        b.insert(at, name);
        // At 4097 names the block keeps 2048 and the new one after it takes 2049. The insert can
        // move the blocks in memory, so `b` must not be used after it.
        if (b.size() > 2 * BlockSize) {
            QStringList second = b.sliced(BlockSize);
            b.resize(BlockSize);
            m_blocks.insert(m_blocks.begin() + qsizetype(block) + 1, std::move(second));
        }
        renumberFrom(block);
        endInsertRows();
    } else {
        beginRemoveRows({}, row, row);
        m_blocks[block].remove(at);
        if (m_blocks[block].isEmpty())
            m_blocks.erase(m_blocks.begin() + qsizetype(block));
        renumberFrom(block);
        endRemoveRows();
    }
    return true;
}

void NameListModel::renumberFrom(size_t from)
{
    // The blocks before `from` are as they were, and so are their rows.
    m_firstRows.resize(m_blocks.size());
    from = std::min(from, m_blocks.size());
    int row = from == 0 ? 0 : m_firstRows[from - 1] + int(m_blocks[from - 1].size());
    for (size_t i = from; i < m_blocks.size(); ++i) {
        m_firstRows[i] = row;
        row += int(m_blocks[i].size());
    }
    m_count = row;
}

size_t NameListModel::blockOfRow(int row) const
{
    // The last block starting at or before `row`: with first rows 0, 2048 and 4096, row 2048 gives
    // 2 - 1 = 1. The row must be in range, as name() checks first; with no blocks the subtraction
    // would wrap.
    return size_t(std::upper_bound(m_firstRows.cbegin(), m_firstRows.cend(), row) -
                  m_firstRows.cbegin()) -
           1;
}

void NameListModel::clear()
{
    setNames(Blocks());
}

QString NameListModel::name(int row) const
{
    if (row < 0 || row >= m_count)
        return {};
    const size_t block = blockOfRow(row);
    return m_blocks[block].at(row - m_firstRows[block]);
}

int NameListModel::rowOfName(const QString &name) const
{
    const auto [block, at] = sortedPlace(name);
    if (block < m_blocks.size() && at < m_blocks[block].size() && m_blocks[block].at(at) == name)
        return m_firstRows[block] + int(at);
    return -1;
}

QStringList NameListModel::names() const
{
    QStringList all;
    all.reserve(m_count);
    for (const QStringList &b : m_blocks)
        all.append(b);
    return all;
}

int NameListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant NameListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != NameRole)
        return {};
    // An invalid index has row -1, for which name() gives an empty string, so it ends in the empty
    // answer below.
    const QString row = name(index.row());
    if (row.isEmpty())
        return {};
    return role == Qt::DisplayRole ? QVariant(OneLineFileName(row)) : QVariant(row);
}
