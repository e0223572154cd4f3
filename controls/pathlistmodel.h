// SPDX-License-Identifier: MIT
#pragma once

#include "system/filepath.h"
#include "system/listing.h"

#include <QAbstractListModel>
#include <QList>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

/// A list of full paths that grows by batches: each row is a directory and
/// a name, each directory is stored once, and the names lie end to end in
/// blocks of a megabyte, so a million rows cost tens of megabytes, not
/// hundreds; and as it grows nothing is copied to a larger place, so its
/// peak is what it holds, not twice that.
///
/// Names are kept as the bytes the listing read (one byte a character for
/// most names) and decoded only for the rows a view asks for. The blocks
/// hold at most 4 GB, far beyond a list of a million names of at most 255
/// bytes each.
///
/// Rows are staged first and become visible, with one insert signal, at
/// commit(): a view then lays out and paints a batch at a time.
class PathListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    /// Stages `count` names of one directory from `from` on (all of them
    /// from there when `count` is negative), in their order, below every row
    /// staged or committed before.
    void stage(const FilePath &directory, const NameList &names, qsizetype from = 0,
               qsizetype count = -1);
    /// Makes every staged row visible.
    void commit();
    /// Removes every row, staged ones included.
    void clear();

    /// Committed and staged rows together.
    qsizetype size() const { return qsizetype(m_directoryOf.size()); }
    /// The full path of a committed row; empty when out of range.
    FilePath filePath(int row) const;
    /// The same as the text the lists hold.
    QString path(int row) const { return filePath(row).text(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    static constexpr uint32_t BlockBytes = 1 << 20;
    QList<FilePath> m_directories;
    std::vector<std::unique_ptr<char[]>> m_blocks; // the names' bytes, end to end
    uint32_t m_blockUsed = BlockBytes;             // of the last block
    std::deque<uint32_t> m_nameAt;                 // each row's name: block * BlockBytes + offset
    std::deque<uint16_t> m_nameLength;             // and its length
    std::deque<uint32_t> m_directoryOf;            // each row's index into m_directories
    int m_committed = 0;
};
