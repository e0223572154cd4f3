// SPDX-License-Identifier: MIT
#pragma once

#include "controls/listbox.h"

#include <QByteArray>
#include <QList>

#include <functional>

class FolderWatch;

/// What the directory list and the file list have in common besides being
/// list boxes: a directory they show, and follow as it changes on disk.
class PathListBox : public ListBox
{
    Q_OBJECT
public:
    ~PathListBox() override;

    /// The directory shown, absolute and clean.
    QString path() const { return m_path; }

    /// Reads the directory again, keeping the highlighted row and the
    /// scroll position where the entry is still there (F5, and a change on
    /// disk). A directory that has gone gives way to the nearest one above
    /// it that is still there.
    void followDisk();
    /// While off (a search reading the tree), changes on disk wait.
    void setFollowsDisk(bool on);
    /// Whether changes on disk reach the list by themselves; when not (the
    /// system's limit of watches, a file system that tells nothing), only
    /// followDisk() brings them.
    bool watchingDisk() const;

signals:
    void pathChanged();

protected:
    explicit PathListBox(QWidget *parent);

    /// The absolute, clean form of a path to show; empty when the text names
    /// no directory (an empty path must not quietly mean the working one).
    static QString directoryToShow(const QString &path);
    /// Takes `clean` as the shown directory. True when it differs from the
    /// one before; the caller emits pathChanged once its rows are in place.
    bool takePath(const QString &clean);

    /// Shows another directory, as the list's own setPath does.
    virtual int showPath(const QString &path) = 0;
    /// Reads the shown directory again; false when it cannot be listed.
    virtual bool reread() = 0;
    /// Brings the rows of `names` (entries of the shown directory that
    /// changed on disk) up to date, each in its place: rows inserted and
    /// removed, the others left as they are.
    virtual void placeEntries(const QList<QByteArray> &names) = 0;
    /// Whether the rows are still coming from a listing on another thread;
    /// changes named meanwhile wait until loaded() says they are all there.
    virtual bool loading() const { return false; }
    void loaded();

private:
    void folderGone();
    void diskChanged();
    void placeSomeEntries();
    /// Runs `update` on the rows, keeping the view's place by a row and the
    /// highlight on its entry (or its neighbour, when the entry went).
    void keepingPlace(const std::function<bool()> &update);

    QString m_path;
    FolderWatch *m_watch;
    QList<QByteArray> m_toPlace; // names changed on disk, still to be placed
};
