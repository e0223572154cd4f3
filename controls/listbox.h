// SPDX-License-Identifier: MIT
#pragma once

#include <QListView>

#include <functional>

class QKeyEvent;

/// A list box of the program: rows of one height, one highlighted row,
/// Enter as a double-click on it (never the window's default button), and
/// a signal whenever the highlight moves.
class ListBox : public QListView
{
    Q_OBJECT
public:
    explicit ListBox(QWidget *parent = nullptr);

    /// The highlighted row, -1 when none.
    int listIndex() const;
    void setListIndex(int index);

signals:
    void highlightChanged();
    /// A double-click on a row, or Enter with a row highlighted.
    void dblClick();

protected:
    /// Enter on the list: by default, what a double-click on the highlighted row does.
    virtual void enterPressed();

    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
};

/// True for the Return and Enter keys.
bool IsEnterKey(const QKeyEvent *event);

// What every list box does, whichever view it is built on.
/// The highlighted row, -1 when none.
int HighlightedRow(const QAbstractItemView *view);
/// Highlights row `index`; an index out of range highlights nothing.
void HighlightRow(QAbstractItemView *view, int index);
/// Calls `action` at each double-click on a row (not on the empty space below).
void OnRowDoubleClick(QAbstractItemView *view, std::function<void()> action);
/// Enter on a list box: taken there, so that it never reaches the window's
/// default button, and answered by `enterPressed`. False for any other key.
bool TakeEnterKey(QKeyEvent *event, const std::function<void()> &enterPressed);
/// Enter's answer in every list box: a double-click on the highlighted row,
/// when one is highlighted.
void DoubleClickHighlighted(const QAbstractItemView *view, const std::function<void()> &dblClick);
