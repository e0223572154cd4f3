// SPDX-License-Identifier: MIT
#include "controls/listbox.h"

#include "controls/spokenlistbox.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimerEvent>

#include <algorithm>

// Places, hit-tests, paints and scrolls rows by arithmetic: a row's top is its distance from the
// scroll bar's value times one cached row height. That height comes from the first row's delegate
// and is dropped when the font, style, icon size or model changes. Model changes reach the scroll
// bar through a delayed items layout, or through a zero timer when rows come below those in sight;
// scrollTo() settles both before it moves. Several overrides call QAbstractItemView directly, to
// pass over the list view's own layout. The free functions at the end carry the Enter, highlight
// and double-click behaviour for any item view, and the list box itself is built on them.
ListBox::ListBox(QWidget *parent) : QListView(parent)
{
    // A static's initializer runs once, so the factory is installed once however many list boxes
    // are made; the comma expression only gives it a value to hold.
    static const bool spoken = (QAccessible::installFactory(SpokenListBox), true);
    Q_UNUSED(spoken);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A row at a time: the lists keep their place by rows (PathListBox::followDisk).
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    OnRowDoubleClick(this, [this] { emit dblClick(); });
    // The delegate's size hint depends on the icon size, so the cached height no longer holds.
    connect(this, &QAbstractItemView::iconSizeChanged, this, [this] { m_rowHeight = 0; });
}

int ListBox::listIndex() const
{
    return HighlightedRow(this);
}

void ListBox::setListIndex(int index)
{
    HighlightRow(this, index);
}

void ListBox::enterPressed()
{
    DoubleClickHighlighted(this, [this] { emit dblClick(); });
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    if (!TakeEnterKey(event, [this] { enterPressed(); }))
        QListView::keyPressEvent(event);
}

void ListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The item view's own handling; the list view's numbers the row by its
    // own layout, which this list box does not make. It scrolls the row
    // into sight, among the rows a screen reader is offered.
    QAbstractItemView::currentChanged(current, previous);
    // Without this test, a highlight moved by the program in a list without the focus would be
    // announced as the focus going there.
    if (hasFocus())
        tellScreenReaderOfRow(QAccessible::Focus, current);
    emit highlightChanged();
}

void ListBox::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    // With single selection there is at most one row on either side. An empty side gives an
    // invalid index from value(0), which tellScreenReaderOfRow() ignores.
    tellScreenReaderOfRow(QAccessible::SelectionAdd, selected.indexes().value(0));
    tellScreenReaderOfRow(QAccessible::SelectionRemove, deselected.indexes().value(0));
}

int ListBox::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QModelIndex ListBox::rowIndex(int row) const
{
    return model() ? model()->index(row, modelColumn(), rootIndex()) : QModelIndex();
}

int ListBox::topRow() const
{
    return verticalScrollBar()->value();
}

int ListBox::rowHeight() const
{
    // Measured once and kept. An empty list answers with the font's height but does not store it,
    // so the first real row is still measured when it comes. The result is at least 1, as other
    // methods divide by it.
    if (m_rowHeight > 0)
        return m_rowHeight;
    const QModelIndex first = rowIndex(0);
    QAbstractItemDelegate *delegate = first.isValid() ? itemDelegateForIndex(first) : nullptr;
    if (!delegate)
        return std::max(1, fontMetrics().height()); // nothing to measure yet
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    m_rowHeight = std::max(1, delegate->sizeHint(option, first).height());
    return m_rowHeight;
}

ListBox::RowRange ListBox::rowsOnScreen() const
{
    const int first = topRow();
    const int h = rowHeight();
    // Rounds up to count the row cut off at the foot: 100 pixels of 16-pixel rows give (100 + 15)
    // / 16 = 7, where rowsInSight() gives 6.
    const int shown = (viewport()->height() + h - 1) / h;
    return {first, std::clamp(rowCount() - first, 0, std::max(shown, 1))};
}

void ListBox::tellScreenReaderOfRow(QAccessible::Event what, const QModelIndex &index)
{
    if (!QAccessible::isActive() || !index.isValid())
        return;
    const RowRange sight = rowsOnScreen();
    if (!sight.contains(index.row()))
        return;
    QAccessibleEvent event(this, what);
    // Children are numbered from the first row on screen: with row 10 at the top, row 12 is child
    // 2.
    event.setChild(index.row() - sight.first);
    QAccessible::updateAccessibility(&event);
}

int ListBox::rowsInSight() const
{
    return std::max(1, viewport()->height() / rowHeight());
}

int ListBox::rowAtY(int y) const
{
    const int h = rowHeight();
    // Integer division rounds towards zero, which would put a point just above the view in the top
    // row. With 16-pixel rows, y = -1 gives (-1 - 15) / 16 = -1, the row above, and y = -17 gives
    // -2.
    return topRow() + (y >= 0 ? y / h : (y - h + 1) / h);
}

QRect ListBox::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn())
        return {};
    const int h = rowHeight();
    // A row scrolled out of sight still gets a rectangle, above or below the viewport; only an
    // index that is not one of this list's rows gets an empty one.
    return {0, (index.row() - topRow()) * h, viewport()->width(), h};
}

QModelIndex ListBox::indexAt(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width() || point.y() < 0)
        return {};
    const int row = rowAtY(point.y());
    return row < rowCount() ? rowIndex(row) : QModelIndex();
}

void ListBox::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn())
        return;
    // The scroll bar clamps its value to its range, so with an outdated range a row just added at
    // the end could not be reached.
    settleScrollRange();
    const int row = index.row();
    const int top = topRow();
    const int sight = rowsInSight();
    int to = top;
    switch (hint) {
    case EnsureVisible:
        // Moves no further than needed. With top 10 and 6 whole rows in sight, row 9 scrolls to 9,
        // and row 16 to 11, which makes it the last whole row; rows 10 to 15 leave the view where
        // it is.
        if (row < top)
            to = row;
        else if (row >= top + sight)
            to = row - sight + 1;
        break;
    case PositionAtTop:
        to = row;
        break;
    case PositionAtBottom:
        to = row - sight + 1;
        break;
    case PositionAtCenter:
        to = row - (sight - 1) / 2;
        break;
    }
    // The target may be negative or past the end here; setValue() brings it into the range.
    verticalScrollBar()->setValue(to);
    // When nothing scrolled, the row is redrawn by itself, for its changed highlight.
    if (topRow() == top)
        viewport()->update(visualRect(index));
}

void ListBox::doItemsLayout()
{
    // The item view's own: the list view's would lay every row out again.
    QAbstractItemView::doItemsLayout();
}

void ListBox::setModel(QAbstractItemModel *model)
{
    // Cleared before the base call, because attaching a model resets the view, and reset() already
    // asks for the row height.
    m_rowHeight = 0;
    ++m_rowsRenumbered;
    QListView::setModel(model);
}

bool ListBox::event(QEvent *event)
{
    // What the rows' height comes from: measured again when next asked for.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_rowHeight = 0;
    return QListView::event(event);
}

void ListBox::setScrollRange(int rows)
{
    const int sight = rowsInSight();
    // The greatest value puts the last row at the foot: 100 rows with 6 in sight scroll from 0 to
    // 94. A list that fits gets the range 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, rows - sight));
    verticalScrollBar()->setPageStep(sight);
    verticalScrollBar()->setSingleStep(1);
}

void ListBox::updateGeometries()
{
    // The item view's layout ends in this call, so a scheduled layout also brings the scroll range
    // up to date.
    setScrollRange(rowCount());
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

// The scroll range and the rows drawn again once a turn, however many rows
// come: a scroll bar whose range changes lays out its area again. Rows that
// come below the last one in sight (a search's, nearly all of them) change
// the range alone: the rows in sight are not drawn again for them.
void ListBox::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // The model already counts the new rows. Two rows appended to ten have end 11 and a count of
    // 12, so no old row changed its number; put in at the top, they have end 1 and every old row
    // moved.
    if (parent == rootIndex() && end + 1 < rowCount())
        ++m_rowsRenumbered; // not only added at the end
    if (parent == rootIndex() && start > rowAtY(viewport()->height() - 1)) {
        // Later batches in the same turn find the timer running and add no work of their own.
        if (!m_rangeTimer.isActive())
            m_rangeTimer.start(0, this);
    } else {
        scheduleDelayedItemsLayout();
    }
    QAbstractItemView::rowsInserted(parent, start, end);
}

void ListBox::timerEvent(QTimerEvent *event)
{
    // The base classes run timers of their own, which must still reach them.
    if (event->timerId() != m_rangeTimer.timerId()) {
        QListView::timerEvent(event);
        return;
    }
    // A basic timer repeats until it is stopped.
    m_rangeTimer.stop();
    setScrollRange(rowCount());
}

void ListBox::settleScrollRange()
{
    executeDelayedItemsLayout();
    if (m_rangeTimer.isActive()) {
        m_rangeTimer.stop();
        setScrollRange(rowCount());
    }
}

void ListBox::reset()
{
    ++m_rowsRenumbered;
    QListView::reset();
    setScrollRange(rowCount());
}

void ListBox::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // Counted even for rows at the end, unlike an insertion. The rows are still in the model at
    // this point, so the range is left to the delayed layout, which reads the count after they
    // have gone.
    ++m_rowsRenumbered;
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    scheduleDelayedItemsLayout();
}

void ListBox::resizeEvent(QResizeEvent *event)
{
    // The item view's own: the list view's would lay its rows out again.
    QAbstractItemView::resizeEvent(event);
}

void ListBox::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    // The scroll bar counts rows, so dy comes in rows and is turned into pixels: from value 10 to
    // 13 with 16-pixel rows, -3 becomes -48.
    QAbstractItemView::scrollContentsBy(0, dy * rowHeight());
}

int ListBox::horizontalOffset() const
{
    return 0;
}

int ListBox::verticalOffset() const
{
    return topRow() * rowHeight();
}

QModelIndex ListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int count = rowCount();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return rowIndex(0);
    const int row = current.row();
    // A page is one row less than the view holds, so that one row stays in sight as a landmark: 6
    // rows in sight make a step of 5.
    const int page = std::max(1, rowsInSight() - 1);
    int to = row;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        to = row - 1;
        break;
    case MoveDown:
    case MoveNext:
        to = row + 1;
        break;
    case MovePageUp:
        to = row - page;
        break;
    case MovePageDown:
        to = row + page;
        break;
    case MoveHome:
        to = 0;
        break;
    case MoveEnd:
        to = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    // Steps past either end stop at the first or last row. Left and Right leave the row as it was.
    return rowIndex(std::clamp(to, 0, count - 1));
}

void ListBox::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const QRect area = rect.normalized();
    QItemSelection selection;
    // Rows span the whole width, so only a rectangle wholly to one side misses them. The selection
    // is then empty but still applied, so that a command that clears takes effect.
    if (area.right() >= 0 && area.left() < viewport()->width()) {
        const int first = std::max(0, rowAtY(area.top()));
        const int last = std::min(rowCount() - 1, rowAtY(area.bottom()));
        if (first <= last)
            selection.select(rowIndex(first), rowIndex(last));
    }
    selectionModel()->select(selection, command);
}

QRegion ListBox::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const int top = topRow();
    const int bottom = top + rowsInSight(); // the row shown in part below the whole ones
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.parent() != rootIndex() || modelColumn() < range.left() ||
            modelColumn() > range.right())
            continue;
        // Cut to the rows in sight, so a range of a million rows costs no more than a screenful.
        // The rows are contiguous, so uniting the first and last rectangles covers those between.
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last)
            region += visualRect(rowIndex(first)).united(visualRect(rowIndex(last)));
    }
    return region;
}

void ListBox::paintEvent(QPaintEvent *event)
{
    const QRect area = event->rect();
    // Only rows touching the area are painted: with top row 10 and 16-pixel rows, an area from y =
    // 40 to 70 paints rows 12 to 14.
    const int first = std::max(0, rowAtY(area.top()));
    const int last = std::min(rowCount() - 1, rowAtY(area.bottom()));
    if (first > last)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QModelIndex hover = viewport()->underMouse()
                                  ? indexAt(viewport()->mapFromGlobal(QCursor::pos()))
                                  : QModelIndex();
    const QItemSelectionModel *selections = selectionModel();
    QPainter painter(viewport());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = rowIndex(row);
        option.rect = visualRect(index);
        // Each row starts from the view's own state; otherwise one selected row would leave its
        // flag on all rows painted after it.
        option.state = state;
        if (selections && selections->isSelected(index))
            option.state |= QStyle::State_Selected;
        // In a disabled list the rows keep the view's disabled state. In an enabled one both flag
        // and colour group are set for every row, as the option is reused.
        if (enabled) {
            const bool rowEnabled = model()->flags(index) & Qt::ItemIsEnabled;
            option.state.setFlag(QStyle::State_Enabled, rowEnabled);
            option.palette.setCurrentColorGroup(rowEnabled ? QPalette::Normal : QPalette::Disabled);
        }
        option.state.setFlag(QStyle::State_HasFocus, focus && index == current);
        option.state.setFlag(QStyle::State_MouseOver, index == hover);
        if (QAbstractItemDelegate *delegate = itemDelegateForIndex(index))
            delegate->paint(&painter, option, index);
    }
}

bool IsEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool ClickButtonOnEnter(QWidget *window, const QKeyEvent *event, QPushButton *otherwise)
{
    if (!IsEnterKey(event))
        return false;
    auto *button = qobject_cast<QPushButton *>(window->focusWidget());
    if (!button)
        button = otherwise;
    // A focused widget that is not a push button counts as none, so the fallback is clicked.
    if (!button)
        return false;
    button->click();
    return true;
}

int HighlightedRow(const QAbstractItemView *view)
{
    const QModelIndex current = view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void HighlightRow(QAbstractItemView *view, int index)
{
    QAbstractItemModel *model = view->model();
    const bool inRange = model && index >= 0 && index < model->rowCount();
    // An invalid index clears the highlight, so the -1 that HighlightedRow() gives for none can be
    // passed back here.
    view->setCurrentIndex(inRange ? model->index(index, 0) : QModelIndex());
}

bool TakeEnterKey(QKeyEvent *event, const std::function<void()> &enterPressed)
{
    if (!IsEnterKey(event))
        return false;
    event->accept();
    enterPressed();
    return true;
}

void DoubleClickHighlighted(const QAbstractItemView *view, const std::function<void()> &dblClick)
{
    if (view->currentIndex().isValid())
        dblClick();
}

void OnRowDoubleClick(QAbstractItemView *view, std::function<void()> action)
{
    // The view is also the connection's context, so the stored action goes when the view does.
    QObject::connect(view, &QAbstractItemView::doubleClicked, view,
                     [action = std::move(action)](const QModelIndex &index) {
                         if (index.isValid())
                             action();
                     });
}
