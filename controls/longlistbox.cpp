// SPDX-License-Identifier: MIT
#include "controls/longlistbox.h"

#include "controls/listbox.h"

#include <QHeaderView>
#include <QKeyEvent>

LongListBox::LongListBox(QWidget *parent) : QTableView(parent)
{
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    // Rows of one fixed height: no row is ever measured.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);      // Tab leaves the list, as in every list box
    setTextElideMode(Qt::ElideLeft); // a long path keeps its file name in sight
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OnRowDoubleClick(this, [this] { emit dblClick(); });
}

int LongListBox::listIndex() const
{
    return HighlightedRow(this);
}

void LongListBox::setListIndex(int index)
{
    HighlightRow(this, index);
}

void LongListBox::keyPressEvent(QKeyEvent *event)
{
    // Home and End go to the first and the last row, as in every list box
    // (in a table they would go to the first and last column).
    if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) && model() &&
        model()->rowCount() > 0) {
        setListIndex(event->key() == Qt::Key_Home ? 0 : model()->rowCount() - 1);
        scrollTo(currentIndex());
        event->accept();
        return;
    }
    auto enterPressed = [this] { DoubleClickHighlighted(this, [this] { emit dblClick(); }); };
    if (!TakeEnterKey(event, enterPressed))
        QTableView::keyPressEvent(event);
}

void LongListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    emit highlightChanged();
}
