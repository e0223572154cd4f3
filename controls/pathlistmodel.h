// SPDX-License-Identifier: MIT
#pragma once

#include "system/filepath.h"
#include "system/listing.h"

#include <QAbstractListModel>
#include <QList>

#include <cstdint>
#include <vector>

/// A list of full paths that grows by batches: each row is a directory and
/// a name, each directory is stored once, and the names lie end to end in
/// one block, so a million rows cost tens of megabytes, not hundreds.
///
/// Names are kept as the bytes the listing read (one byte a character for
/// most names) and decoded only for the rows a view asks for. The block is limited to 4 GB,
/// far beyond a list of a million names of at most 255 bytes each.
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
    QList<FilePath> m_directories;
    std::vector<char> m_names;           // every name's bytes, end to end
    std::vector<uint32_t> m_nameEnds;    // where each row's name ends in m_names
    std::vector<uint32_t> m_directoryOf; // each row's index into m_directories
    int m_committed = 0;
};
