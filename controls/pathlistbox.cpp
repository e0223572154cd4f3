// SPDX-License-Identifier: MIT
#include "controls/pathlistbox.h"

#include "system/volumes.h"

#include <QDir>

PathListBox::PathListBox(QWidget *parent) : ListBox(parent) {}

QString PathListBox::directoryToShow(const QString &path)
{
    if (path.trimmed().isEmpty())
        return {};
    return QDir::cleanPath(QDir(ProgramCurrentDirectory()).absoluteFilePath(path));
}

bool PathListBox::takePath(const QString &clean)
{
    const bool changed = clean != m_path;
    m_path = clean;
    return changed;
}
