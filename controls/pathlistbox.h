// SPDX-License-Identifier: MIT
#pragma once

#include "controls/listbox.h"

#include <QList>
#include <QMetaObject>

#include <functional>
#include <memory>

class Folder;
struct EntryChange;
struct FolderContents;

/// What the directory list and the file list have in common besides being
/// list boxes: a folder they show, and follow as it changes on disk. Every
/// list that shows a folder shares it (Folder): one watch, one reading, and
/// one look at each entry a change named.
class PathListBox : public ListBox
{
    Q_OBJECT
public:
    ~PathListBox() override;

    /// The directory shown, absolute and clean.
    QString path() const { return m_path; }
    /// Shows `path`. Returns 0, or the errno of a directory that cannot be
    /// listed, in which case the list stays where it was.
    int setPath(const QString &path);

    /// Reads the directory again, keeping the highlighted row and the
    /// scroll position where the entry is still there (F5). A directory
    /// that has gone gives way to the nearest one above it that is still
    /// there.
    void followDisk();
    /// While off (a search reading the tree), changes on disk wait.
    void setFollowsDisk(bool on);
    /// Whether changes on disk reach the list by themselves; when not (the
    /// system's limit of watches, a file system that tells nothing), only
    /// followDisk() brings them.
    bool watchingDisk() const;

signals:
    void pathChanged();
    /// The folder shown can no longer be read (`error`, its errno; not
    /// one that has gone): the list has moved to the nearest one above it.
    void folderLeft(const QString &folder, int error);

protected:
    explicit PathListBox(QWidget *parent);

    /// Takes the shown folder's contents for `show`, at once or, for a large
    /// folder, in a later turn (loading() meanwhile): the one place the
    /// lists take a folder's contents (see Folder::takeContents for why
    /// both ways stay).
    void takeFolderContents(std::function<void(const FolderContents &)> show);

    /// Makes the rows for `clean`, the folder setPath has just opened;
    /// pathChanged comes after them.
    virtual void showOpenedFolder(const QString &clean) = 0;
    /// Makes the rows anew from the folder's contents, read as a whole.
    virtual void showContents(const FolderContents &contents) = 0;
    /// Brings the rows of entries that changed on disk up to date, each in
    /// its place: rows inserted and removed, the others left as they are.
    virtual void placeEntries(const QList<EntryChange> &changes) = 0;
    /// The row that shows entry `name`, -1 when none does: found by the
    /// rows' order, not row by row (a list may hold a million).
    virtual int rowOfName(const QString &name) const = 0;
    /// Whether rows are still coming; changes told meanwhile wait until
    /// loaded() says they are all there.
    virtual bool loading() const { return m_waitingForContents; }
    void loaded();
    /// Whether the folder's files are read for this list (it shows them, or
    /// a list beside it that shows the same folder does): a folder that no
    /// list wants them of is read for its directories alone.
    virtual bool wantsFiles() const = 0;
    /// Tells the folder shown that wantsFiles() has changed.
    void filesWantedChanged();

private:
    /// The absolute, clean form of a path to show; empty when the text names
    /// no directory (an empty path must not quietly mean the working one).
    static QString directoryToShow(const QString &path);
    /// Opens `clean` as the folder shown: 0, or the errno of a folder that
    /// cannot be listed, in which case nothing changes. `*changed` says
    /// whether it differs from the one before.
    int openFolder(const QString &clean, bool *changed);
    void folderGone(int error = 0);
    void folderRelisted(const FolderContents &contents);
    void folderEntriesChanged(const QList<EntryChange> &changes);
    void placeSomeChanges();
    /// placeSomeChanges() in a later turn, unless the list has turned to
    /// other rows meanwhile.
    void placeChangesLater();
    /// Makes the rows anew from the folder as it is now, read afresh when
    /// it has changed since it was read last.
    void takeWholeAgain();
    /// Runs `update` on the rows, keeping the view's place by a row and the
    /// highlight on its entry (or its neighbour, when the entry went).
    void keepingPlace(const std::function<void()> &update);

    /// Counts the list, or not, among those of the folder shown that want its files.
    void countAmongFileLists(bool on);

    QString m_path;
    std::shared_ptr<Folder> m_folder;
    bool m_countedAmongFileLists = false;
    QList<QMetaObject::Connection> m_connections;
    bool m_followsDisk = true;
    bool m_waitingForContents = false;
    bool m_wholeWaits = false;    // more changed while paused than is worth placing
    int m_taking = 0;             // which takeFolderContents() the contents still to come are for
    QList<EntryChange> m_waiting; // changes told while rows were still coming, or while paused
};
