// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <utility>
#include <vector>

/// The role under which every list of names gives a row's exact name (the
/// text form that gives its bytes back), beside the shown text, in which
/// two names that differ only in bytes that are not UTF-8 look the same.
inline constexpr int NameRole = Qt::UserRole;

/// A list of names for a list view: set whole, or changed a name at a time
/// in its sorted place. The names are kept in blocks of at most a few
/// thousand, so that a name inserted or removed in a list of a million moves
/// a block's worth, not half the list.
class NameListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    /// Names cut into the model's blocks, which any thread may make (a
    /// million rows are cut beside the window) and setNames() takes whole.
    using Blocks = std::vector<QStringList>;
    /// Adds `name` to the end of `blocks`.
    static void AppendName(Blocks &blocks, const QString &name);

    void setNames(QStringList names);
    void setNames(Blocks blocks);
    void clear();
    /// Lists `name` in its sorted place, or takes it out: a row inserted or
    /// removed, never a reset, so views keep their rows. True when it changed.
    bool placeName(const QString &name, bool listed);

    /// The name of `row`; empty when out of range.
    QString name(int row) const;
    /// The row of `name` (the list being sorted), -1 when it is not listed.
    int rowOfName(const QString &name) const;
    /// Every name, in order.
    QStringList names() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    /// Past twice this many names a block is split in two.
    static constexpr qsizetype BlockSize = 2048;

private:
    /// Where `name` is or would go: its block, and its place in the block.
    std::pair<size_t, qsizetype> sortedPlace(const QString &name) const;
    /// The block that holds `row`.
    size_t blockOfRow(int row) const;
    /// Counts the rows before each block again, from block `from` on.
    void renumberFrom(size_t from);

    std::vector<QStringList> m_blocks; // none empty
    std::vector<int> m_firstRows;      // of each block
    int m_count = 0;
};
