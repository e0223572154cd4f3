// SPDX-License-Identifier: MIT
#pragma once

#include <QTableView>

/// A list box for lists that grow long (the full search's million entries):
/// one column of rows of one height on a table view, whose layout does not
/// visit every row again when rows are appended (a list view's does, which
/// costs seconds at a million rows). Otherwise a list box as the others:
/// one highlighted row, Enter as a double-click on it (never the window's
/// default button), and a signal whenever the highlight moves. A screen
/// reader meets it as a list whose items are its rows, not as a table with
/// headers and cells.
class LongListBox : public QTableView
{
    Q_OBJECT
public:
    explicit LongListBox(QWidget *parent = nullptr);

    /// The highlighted row, -1 when none.
    int listIndex() const;
    void setListIndex(int index);

signals:
    void highlightChanged();
    /// A double-click on a row, or Enter with a row highlighted.
    void dblClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
};
