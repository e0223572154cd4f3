// SPDX-License-Identifier: MIT
#include "platform/pathlistbox.h"

#include "platform/namelistmodel.h"
#include "platform/volumes.h"

#include <QDir>
#include <QKeyEvent>

// Keeps the path of the shown directory and passes Enter and highlight moves on as enterPressed
// and highlightChanged; a derived list decides what Enter does.
PathListBox::PathListBox(QWidget *parent) : QListView(parent)
{
    SetUpUniformListView(this);
}

QString PathListBox::directoryToShow(const QString &path)
{
    if (path.trimmed().isEmpty())
        return {};
    // A relative path is taken from ProgramCurrentDirectory and then tidied as text: with /a as
    // that directory, "b/../c" becomes /a/c.
    return QDir::cleanPath(QDir(ProgramCurrentDirectory()).absoluteFilePath(path));
}

bool PathListBox::takePath(const QString &clean)
{
    const bool changed = clean != m_path;
    m_path = clean;
    return changed;
}

void PathListBox::keyPressEvent(QKeyEvent *event)
{
    if (IsEnterKey(event)) {
        enterPressed();
        return;
    }
    QListView::keyPressEvent(event);
}

void PathListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    emit highlightChanged();
}

bool IsEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}
