// SPDX-License-Identifier: MIT
#include "controls/pathlistbox.h"

#include "controls/namelistmodel.h"
#include "system/folderwatch.h"
#include "system/volumes.h"

#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QScrollBar>

#include <QDir>

#include <algorithm>

#include "system/listing.h"

PathListBox::PathListBox(QWidget *parent) : ListBox(parent), m_watch(new FolderWatch(this))
{
    connect(m_watch, &FolderWatch::changed, this, &PathListBox::diskChanged);
    connect(m_watch, &FolderWatch::gone, this, &PathListBox::folderGone);
}

PathListBox::~PathListBox() = default;

void PathListBox::followDisk()
{
    if (!m_watch->watching())
        m_watch->watch(FilePath::fromText(m_path)); // the limit may have room again
    // A whole read covers whatever was named.
    m_watch->takeChanges();
    m_toPlace.clear();
    keepingPlace([this] { return reread(); });
}

void PathListBox::diskChanged()
{
    FolderWatch::Changes changes = m_watch->takeChanges();
    if (changes.whole) {
        followDisk();
        return;
    }
    const bool started = !m_toPlace.isEmpty();
    if (m_toPlace.size() + changes.names.size() > FolderWatch::MostNamedChanges) {
        // Changes come faster than they can be placed: reading the folder
        // again costs less than falling further behind.
        followDisk();
        return;
    }
    m_toPlace.append(std::move(changes.names));
    if (!started)
        placeSomeEntries();
}

void PathListBox::loaded()
{
    placeSomeEntries();
}

void PathListBox::placeSomeEntries()
{
    if (m_toPlace.isEmpty() || loading())
        return;
    // A turn's worth at a time: a thousand names changed at once must not
    // keep a click waiting (in a list of a million rows each insert moves
    // megabytes), and each turn keeps the view's place as a whole read would.
    constexpr qsizetype Slice = 16;
    constexpr int TurnMilliseconds = 4;
    keepingPlace([&] {
        QElapsedTimer turn;
        turn.start();
        do {
            const QList<QByteArray> slice = m_toPlace.first(std::min(Slice, m_toPlace.size()));
            m_toPlace.remove(0, slice.size());
            placeEntries(slice);
        } while (!m_toPlace.isEmpty() && turn.elapsed() < TurnMilliseconds);
        return true;
    });
    if (!m_toPlace.isEmpty())
        QMetaObject::invokeMethod(this, &PathListBox::placeSomeEntries, Qt::QueuedConnection);
}

void PathListBox::keepingPlace(const std::function<bool()> &update)
{
    QElapsedTimer took;
    took.start();
    // Found again by its exact name: shown texts can be alike. The view keeps
    // its place by a row of it, not by a row number: the highlighted row
    // where it is on screen when it is in sight, else the top row.
    const QString highlighted = currentIndex().data(NameRole).toString();
    const int highlightedRow = currentIndex().row();
    const int top = verticalScrollBar()->value();
    const QModelIndex topRow = indexAt(QPoint(0, 0));
    const bool highlightInSight =
        currentIndex().isValid() && viewport()->rect().intersects(visualRect(currentIndex()));
    const QModelIndex anchor = highlightInSight ? currentIndex() : topRow;
    const QString anchorName = anchor.data(NameRole).toString();
    const int anchorOffset = anchor.isValid() ? anchor.row() - top : 0; // rows below the top
    // Rows inserted and removed move these along; a whole read resets them.
    const QPersistentModelIndex highlightedIndex(currentIndex()), anchorIndex(anchor);
    if (!update()) {
        folderGone();
        return;
    }
    auto rowNamed = [this](const QString &name, int wasAt, const QPersistentModelIndex &moved) {
        if (name.isEmpty())
            return QModelIndex();
        if (moved.isValid() && moved.data(NameRole).toString() == name)
            return QModelIndex(moved);
        // At its old row when it is still there (the common case), else wherever it is now.
        const QModelIndex same = model()->index(wasAt, 0);
        if (same.isValid() && same.data(NameRole).toString() == name)
            return same;
        const QModelIndexList found = model()->match(model()->index(0, 0), NameRole, name, 1,
                                                     Qt::MatchExactly | Qt::MatchCaseSensitive);
        return found.isEmpty() ? QModelIndex() : found.first();
    };
    QModelIndex again = rowNamed(highlighted, highlightedRow, highlightedIndex);
    if (!again.isValid() && !highlighted.isEmpty() && model()->rowCount() > 0) {
        // The highlighted entry went: its neighbour takes the highlight, the
        // next one, or the one before at the end.
        again = model()->index(std::min(highlightedRow, model()->rowCount() - 1), 0);
    }
    if (again.isValid())
        setCurrentIndex(again);
    const QModelIndex anchorNow = rowNamed(anchorName, anchor.row(), anchorIndex);
    const int value = anchorNow.isValid() ? anchorNow.row() - anchorOffset : top;
    // The scroll range of the new rows, before the place is set: laying out
    // a hundred thousand rows costs more than the change itself, so only
    // when the place lies beyond the range as it stands.
    if (value != verticalScrollBar()->value()) {
        if (value > verticalScrollBar()->maximum())
            executeDelayedItemsLayout();
        verticalScrollBar()->setValue(value);
    }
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
    if (changed)
        m_toPlace.clear(); // names of the folder shown before
    m_path = clean;
    if (changed || !m_watch->watching())
        m_watch->watch(FilePath::fromText(clean));
    return changed;
}
