// SPDX-License-Identifier: MIT
#include "controls/pathlistbox.h"

#include "controls/currentfolders.h"
#include "controls/namelistmodel.h"
#include "system/shown/folder.h"
#include "system/shown/folderwatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QScrollBar>

#include <algorithm>
#include <cerrno>
#include <utility>

PathListBox::PathListBox(QWidget *parent) : ListBox(parent) {}

PathListBox::~PathListBox()
{
    countAmongFileLists(false);
}

void PathListBox::countAmongFileLists(bool on)
{
    if (!m_folder || m_countedAmongFileLists == on)
        return;
    m_countedAmongFileLists = on;
    if (on)
        m_folder->addFileList();
    else
        m_folder->dropFileList();
}

void PathListBox::filesWantedChanged()
{
    countAmongFileLists(wantsFiles());
}

int PathListBox::setPath(const QString &path)
{
    const QString clean = directoryToShow(path);
    if (clean.isEmpty())
        return ENOENT;
    bool changed = false;
    if (const int error = openFolder(clean, &changed))
        return error;
    showOpenedFolder(clean);
    if (changed)
        emit pathChanged();
    return 0;
}

int PathListBox::openFolder(const QString &clean, bool *changed)
{
    int error = 0;
    std::shared_ptr<Folder> folder = Folder::Open(FilePath::fromText(clean), &error);
    if (!folder)
        return error;
    *changed = clean != m_path;
    m_path = clean;
    // Whatever was coming for the rows shown before is for them no more.
    ++m_taking;
    m_waitingForContents = false;
    m_waiting.clear();
    m_wholeWaits = false;
    if (folder == m_folder)
        return 0;
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    countAmongFileLists(false);
    m_folder = std::move(folder);
    countAmongFileLists(wantsFiles());
    m_connections = {
        connect(m_folder.get(), &Folder::relisted, this, &PathListBox::folderRelisted),
        connect(m_folder.get(), &Folder::entriesChanged, this, &PathListBox::folderEntriesChanged),
        connect(m_folder.get(), &Folder::gone, this,
                [this](int error) {
                    if (m_followsDisk) {
                        folderGone(error);
                        return;
                    }
                    m_wholeWaits = true; // looked at once the list follows again
                    m_waiting.clear();
                }),
    };
    return 0;
}

void PathListBox::takeFolderContents(std::function<void(const FolderContents &)> show)
{
    const int taking = ++m_taking;
    m_waitingForContents = true;
    m_waiting.clear(); // the contents to come hold them
    m_wholeWaits = false;
    m_folder->takeContents(this, [this, taking, show = std::move(show)](const FolderContents &c) {
        if (taking != m_taking)
            return; // another folder, or another reading, since
        m_waitingForContents = false;
        show(c);
        if (!loading())
            loaded();
    });
}

void PathListBox::followDisk()
{
    if (m_folder)
        m_folder->reread(); // relisted() or gone() follow
    else
        folderGone();
}

void PathListBox::folderRelisted(const FolderContents &contents)
{
    if (!m_followsDisk) {
        m_wholeWaits = true; // taken afresh once the list follows again
        m_waiting.clear();
        return;
    }
    ++m_taking; // a reading of its own still to come would be older
    m_waitingForContents = false;
    m_waiting.clear();
    m_wholeWaits = false;
    keepingPlace([&] { showContents(contents); });
    if (!loading())
        loaded();
}

void PathListBox::folderEntriesChanged(const QList<EntryChange> &changes)
{
    if (m_wholeWaits)
        return;
    if (m_waiting.size() + changes.size() > FolderWatch::MostNamedChanges) {
        // Changes come faster than the rows can take them (a list of a
        // million rows moves megabytes for each): the folder as it is now
        // costs less than falling further behind.
        m_waiting.clear();
        m_wholeWaits = true;
        if (m_followsDisk)
            takeWholeAgain();
        return;
    }
    const bool started = !m_waiting.isEmpty();
    m_waiting.append(changes);
    // In a turn of its own: the folder has spent this one looking at them.
    if (!started)
        placeChangesLater();
}

void PathListBox::loaded()
{
    placeSomeChanges();
}

void PathListBox::placeSomeChanges()
{
    if (m_waiting.isEmpty() || !m_followsDisk || loading())
        return; // loaded() or following again brings them
    // A turn's worth at a time: a click must not wait for a thousand of
    // them; each turn keeps the view's place as a whole reading would.
    constexpr qsizetype Slice = 16;
    constexpr int TurnMilliseconds = 4;
    keepingPlace([&] {
        QElapsedTimer turn;
        turn.start();
        qsizetype placed = 0;
        do {
            const qsizetype count = std::min(Slice, m_waiting.size() - placed);
            placeEntries(m_waiting.sliced(placed, count));
            placed += count;
        } while (placed < m_waiting.size() && turn.elapsed() < TurnMilliseconds);
        m_waiting.remove(0, placed);
    });
    if (!m_waiting.isEmpty())
        placeChangesLater();
}

void PathListBox::placeChangesLater()
{
    QMetaObject::invokeMethod(
        this,
        [this, taking = m_taking] {
            if (taking == m_taking)
                placeSomeChanges();
        },
        Qt::QueuedConnection);
}

void PathListBox::keepingPlace(const std::function<void()> &update)
{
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
    update();
    auto rowNamed = [this](const QString &name, int wasAt, const QPersistentModelIndex &moved) {
        if (name.isEmpty())
            return QModelIndex();
        if (moved.isValid() && moved.data(NameRole).toString() == name)
            return QModelIndex(moved);
        // At its old row when it is still there (the common case), else wherever it is now.
        const QModelIndex same = model()->index(wasAt, 0);
        if (same.isValid() && same.data(NameRole).toString() == name)
            return same;
        return model()->index(rowOfName(name), 0);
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
    // The scroll range of the rows as they are now, before the place is set.
    if (value != verticalScrollBar()->value()) {
        settleScrollRange();
        verticalScrollBar()->setValue(value);
    }
}

void PathListBox::setFollowsDisk(bool on)
{
    if (std::exchange(m_followsDisk, on) == on || !on || !m_folder)
        return;
    if (m_wholeWaits) {
        takeWholeAgain(); // too much came meanwhile
        return;
    }
    placeSomeChanges();
}

void PathListBox::takeWholeAgain()
{
    takeFolderContents([this](const FolderContents &contents) {
        if (!contents.ok())
            folderGone();
        else
            keepingPlace([&] { showContents(contents); });
    });
}

bool PathListBox::watchingDisk() const
{
    return m_folder && m_folder->watching();
}

void PathListBox::folderGone(int error)
{
    const QString left = m_path;
    // The nearest directory above that is still there; "/" always is.
    for (FilePath up = FilePath::fromText(m_path).parent(); !up.isEmpty(); up = up.parent()) {
        if (setPath(up.text()) == 0)
            break;
        if (up.isRoot())
            break;
    }
    // One that has gone needs no word; one still there that cannot be read does.
    if (error != 0 && error != ENOENT && m_path != left)
        emit folderLeft(left, error);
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
