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
    auto enterPressed = [this] { DoubleClickHighlighted(this, [this] { emit dblClick(); }); };
    if (!TakeEnterKey(event, enterPressed))
        QTableView::keyPressEvent(event);
}

void LongListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    emit highlightChanged();
}
