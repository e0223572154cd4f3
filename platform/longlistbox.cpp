// SPDX-License-Identifier: MIT
#include "platform/longlistbox.h"

#include "platform/listbox.h"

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
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit dblClick();
    });
}

int LongListBox::listIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void LongListBox::setListIndex(int index)
{
    const bool inRange = model() && index >= 0 && index < model()->rowCount();
    setCurrentIndex(inRange ? model()->index(index, 0) : QModelIndex());
}

void LongListBox::keyPressEvent(QKeyEvent *event)
{
    if (IsEnterKey(event)) {
        // Taken here, so it never reaches the window's default button.
        event->accept();
        if (currentIndex().isValid())
            emit dblClick();
        return;
    }
    QTableView::keyPressEvent(event);
}

void LongListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    emit highlightChanged();
}
