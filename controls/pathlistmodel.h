// SPDX-License-Identifier: MIT
#pragma once

#include "system/folders/listing.h"
#include "system/names/filepath.h"

#include <QAbstractListModel>
#include <QList>

#include <deque>
#include <memory>

/// A list of full paths that grows by batches: each row is a directory and
/// a name, each directory is stored once, and the names are the listings'
/// own, shared and never copied (a folder's names lie end to end in one
/// block), so a million rows cost tens of megabytes, not hundreds; and as it
/// grows nothing is copied to a larger place, so its peak is what it holds,
/// not twice that.
///
/// Names are kept as the bytes the listing read (one byte a character for
/// most names) and decoded only for the rows a view asks for.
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
    /// staged or committed before. The names are kept, not copied.
    void stage(const FilePath &directory, std::shared_ptr<const NameList> names, qsizetype from = 0,
               qsizetype count = -1);
    /// Makes every staged row visible.
    void commit();
    /// Removes every row, staged ones included. The rows are let go of, and
    /// the memory given back to the system, on a thread of the crew
    /// (ReleaseBeside): a huge list would stall the window.
    void clear();

    /// Committed and staged rows together.
    qsizetype size() const { return m_size; }
    /// The full path of a committed row; empty when out of range.
    FilePath filePath(int row) const;
    /// The same as the text the lists hold.
    QString path(int row) const { return filePath(row).text(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    // Rows that follow one another in one listing's names.
    struct Run
    {
        std::shared_ptr<const NameList> names;
        qsizetype from;      // the index among `names` of the run's first row
        qsizetype firstRow;  // that row's number
        qsizetype directory; // into m_directories
    };

    std::deque<FilePath> m_directories;
    std::deque<Run> m_runs;
    qsizetype m_size = 0;
    int m_committed = 0;
};
