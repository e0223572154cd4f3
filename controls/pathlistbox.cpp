// SPDX-License-Identifier: MIT
#include "controls/pathlistbox.h"

#include "controls/namelistmodel.h"
#include "system/folderwatch.h"
#include "system/volumes.h"

#include <QElapsedTimer>
#include <QScrollBar>

#include <QDir>

#include "system/listing.h"

PathListBox::PathListBox(QWidget *parent) : ListBox(parent), m_watch(new FolderWatch(this))
{
    connect(m_watch, &FolderWatch::changed, this, &PathListBox::followDisk);
    connect(m_watch, &FolderWatch::gone, this, &PathListBox::folderGone);
}

PathListBox::~PathListBox() = default;

void PathListBox::followDisk()
{
    QElapsedTimer took;
    took.start();
    if (!m_watch->watching())
        m_watch->watch(FilePath::fromText(m_path)); // the limit may have room again
    // Found again by its exact name: shown texts can be alike.
    const QString highlighted = currentIndex().data(NameRole).toString();
    const int highlightedRow = currentIndex().row();
    const int scrolled = verticalScrollBar()->value();
    if (!reread()) {
        folderGone();
        return;
    }
    // The same entry highlighted again: at its old row when it is still
    // there (the common case), else wherever it is now.
    QModelIndex again;
    if (!highlighted.isEmpty()) {
        const QModelIndex same = model()->index(highlightedRow, 0);
        if (same.isValid() && same.data(NameRole).toString() == highlighted) {
            again = same;
        } else {
            const QModelIndexList found =
                model()->match(model()->index(0, 0), NameRole, highlighted, 1,
                               Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (!found.isEmpty())
                again = found.first();
        }
    }
    if (again.isValid())
        setCurrentIndex(again);
    executeDelayedItemsLayout(); // the scroll range of the new rows, before it is set
    verticalScrollBar()->setValue(scrolled);
    m_watch->reacted(int(took.elapsed()));
}

void PathListBox::setFollowsDisk(bool on)
{
    m_watch->setPaused(!on);
}

bool PathListBox::watchingDisk() const
{
    return m_watch->watching();
}

void PathListBox::folderGone()
{
    // The nearest directory above that is still there; "/" always is.
    for (FilePath up = FilePath::fromText(m_path).parent(); !up.isEmpty(); up = up.parent()) {
        if (showPath(up.text()) == 0)
            return;
        if (up.isRoot())
            break;
    }
    reread();
}

QString PathListBox::directoryToShow(const QString &path)
{
    if (path.trimmed().isEmpty())
        return {};
    // Text operations only: the names' bytes stay as they are.
    const QString absolute =
        path.startsWith(u'/') ? path : ProgramCurrentDirectory().child(path).text();
    return QDir::cleanPath(absolute);
}

bool PathListBox::takePath(const QString &clean)
{
    const bool changed = clean != m_path;
    m_path = clean;
    if (changed || !m_watch->watching())
        m_watch->watch(FilePath::fromText(clean));
    return changed;
}
