// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <QStringList>

class QListView;

/// The role under which every list of names gives a row's exact name (the
/// text form that gives its bytes back), beside the shown text, in which
/// two names that differ only in bytes that are not UTF-8 look the same.
inline constexpr int NameRole = Qt::UserRole;

/// A list of names for a list view: set whole, or grown by batches of rows
/// (one insert signal a batch, so a view lays out only what it shows).
class NameListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setNames(QStringList names);
    void appendNames(const QStringList &batch);
    void clear();
    /// Lists `name` in its sorted place, or takes it out: a row inserted or
    /// removed, never a reset, so views keep their rows. True when it changed.
    bool placeName(const QString &name, bool listed);

    const QStringList &names() const { return m_names; }
    /// The name of `row`; empty when out of range.
    QString name(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QStringList m_names;
};

/// The set-up every list of the program shares: rows of one height (so a
/// growing list is never laid out row by row), one highlighted row, no editing,
/// scrolled a row at a time.
void SetUpUniformListView(QListView *view);
