// SPDX-License-Identifier: MIT
#include "platform/listbox.h"

#include "platform/namelistmodel.h"

#include <QKeyEvent>

// Turns a double-click on a row and Enter on the current row into the same dblClick signal, and
// every move of the current row into highlightChanged. The row is read and set as a plain number,
// with -1 standing for no row.
ListBox::ListBox(QWidget *parent) : QListView(parent)
{
    SetUpUniformListView(this);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit dblClick();
    });
}

int ListBox::listIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ListBox::setListIndex(int index)
{
    // Without a model, or with an index outside 0 to rowCount - 1, the invalid index clears the
    // current row: for 3 rows, both -1 and 3 do so.
    const bool inRange = model() && index >= 0 && index < model()->rowCount();
    setCurrentIndex(inRange ? model()->index(index, 0) : QModelIndex());
}

void ListBox::enterPressed()
{
    if (currentIndex().isValid())
        emit dblClick();
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    if (IsEnterKey(event)) {
        // Taken here, so it never reaches the window's default button.
        event->accept();
        enterPressed();
        return;
    }
    QListView::keyPressEvent(event);
}

void ListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    emit highlightChanged();
}

bool IsEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}
