// SPDX-License-Identifier: MIT
#include "controls/pathlistbox.h"

#include "system/volumes.h"

#include <QDir>

#include "system/listing.h"

PathListBox::PathListBox(QWidget *parent) : ListBox(parent) {}

QString PathListBox::directoryToShow(const QString &path)
{
    if (path.trimmed().isEmpty())
        return {};
    // Text operations only: the names' bytes stay as they are.
    const QString absolute =
        path.startsWith(u'/') ? path : JoinPath(ProgramCurrentDirectory().text(), path);
    return QDir::cleanPath(absolute);
}

bool PathListBox::takePath(const QString &clean)
{
    const bool changed = clean != m_path;
    m_path = clean;
    return changed;
}
