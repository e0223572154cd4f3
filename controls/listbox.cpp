// SPDX-License-Identifier: MIT
#include "controls/listbox.h"

#include "controls/namelistmodel.h"

#include <QKeyEvent>

ListBox::ListBox(QWidget *parent) : QListView(parent)
{
    SetUpUniformListView(this);
    OnRowDoubleClick(this, [this] { emit dblClick(); });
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
    QListView::currentChanged(current, previous);
    emit highlightChanged();
}

bool IsEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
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
    QObject::connect(view, &QAbstractItemView::doubleClicked, view,
                     [action = std::move(action)](const QModelIndex &index) {
                         if (index.isValid())
                             action();
                     });
}
