// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessible>
#include <QBasicTimer>
#include <QListView>

#include <functional>

class QKeyEvent;

/// A list box of the program: rows of one height, one highlighted row,
/// Enter as a double-click on it (never the window's default button), and
/// a signal whenever the highlight moves.
///
/// Its rows are placed by arithmetic on that one height, with the scroll
/// bar counting rows: a row inserted, removed or painted costs the same in a
/// list of ten rows as in one of a million. (The list view's own layout
/// visits every row again after each change, which a million rows make long.)
class ListBox : public QListView
{
    Q_OBJECT
public:
    explicit ListBox(QWidget *parent = nullptr);

    /// The highlighted row, -1 when none.
    int listIndex() const;
    void setListIndex(int index);

    /// Rows from `first`, `count` of them.
    struct RowRange
    {
        int first = 0;
        int count = 0;
        bool contains(int row) const { return row >= first && row < first + count; }
    };
    /// The rows in sight, a row cut off at the foot included: the rows a
    /// screen reader is offered.
    RowRange rowsOnScreen() const;
    /// Counts the times a row number came to mean another row (the list
    /// was filled anew, a row was removed, or put in above others): a
    /// screen reader's items for the rows are then made anew, so that the
    /// row highlighted in a new folder is a new item to it, and is read.
    quint64 rowsRenumbered() const { return m_rowsRenumbered; }

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void doItemsLayout() override;
    void reset() override;
    void setModel(QAbstractItemModel *model) override;

signals:
    void highlightChanged();
    /// A double-click on a row, or Enter with a row highlighted.
    void dblClick();

protected:
    /// Enter on the list: by default, what a double-click on the highlighted row does.
    virtual void enterPressed();
    /// Gives the scroll bar the range of the rows placed this turn, now
    /// rather than when the turn ends: before the view is scrolled to a row.
    void settleScrollRange();

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;

    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;

private:
    int rowCount() const;
    QModelIndex rowIndex(int row) const;
    /// The first row in sight: the scroll bar's value.
    int topRow() const;
    /// The height of every row, as the item delegate sizes the first.
    int rowHeight() const;
    /// Whole rows the view holds, at least one.
    int rowsInSight() const;
    /// Tells a screen reader of `what` happening to `index`'s row, numbered
    /// by its place among the rows in sight; nothing for a row out of sight.
    void tellScreenReaderOfRow(QAccessible::Event what, const QModelIndex &index);
    /// Scrolls over `rows` rows, a row a step.
    void setScrollRange(int rows);
    /// The row at `y` in the view, out of range above and below the rows.
    int rowAtY(int y) const;

    mutable int m_rowHeight = 0; // 0: measured when next asked for
    quint64 m_rowsRenumbered = 0;
    QBasicTimer m_rangeTimer; // rows came below those in sight this turn
};

/// True for the Return and Enter keys.
bool IsEnterKey(const QKeyEvent *event);
class QPushButton;
/// Enter in a window that is no dialog: clicks the button that has the
/// focus, or else `otherwise` (none: nothing). True when it was Enter and a
/// button was clicked.
bool ClickButtonOnEnter(QWidget *window, const QKeyEvent *event, QPushButton *otherwise = nullptr);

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
