// SPDX-License-Identifier: MIT
#pragma once

#include "controls/pathlistbox.h"

#include <optional>

#include <QStringList>

class FolderRowModel;

/// The directory list: the chain from "/" down to the current path
/// (open folders), then the current path's subdirectories (closed folders).
///
/// Besides the list's own rows (ListBox::listIndex, top to bottom), its
/// entries have the numbering the windows expect: 0 .. subdirectoryCount()-1
/// are the subdirectories, -1 is the current path, -2 its parent, and so on
/// up to "/".
class DirectoryListBox : public PathListBox
{
    Q_OBJECT
public:
    explicit DirectoryListBox(QWidget *parent = nullptr);
    ~DirectoryListBox() override;

    /// Whether showing a directory makes it its drive's current directory for
    /// the run (on by default). A list that only serves as a cursor turns it off.
    void setRecordsDriveDirectory(bool on) { m_recordsDriveDirectory = on; }
    /// Whether the folder's files are read with it, for a file list beside
    /// it that shows them (on by default): off, a folder is read for its
    /// directories alone, unless another list of it shows its files.
    void setFilesWanted(bool on)
    {
        m_filesWanted = on;
        filesWantedChanged();
    }

    /// How far a row of `level` is indented in a row `rowWidth` wide: a step
    /// per level, but never more than a third of the row, so that the folder and
    /// the start of its name stay in sight however deep the chain goes.
    static int rowIndent(int level, int rowWidth);
    bool recordsDriveDirectory() const { return m_recordsDriveDirectory; }

    int subdirectoryCount() const { return int(m_subdirectories.size()); }
    /// The full path of entry `entry` (see the class comment); empty when
    /// there is none.
    QString entryPath(int entry) const;
    /// The highlighted entry in the numbering above; nullopt when no row is
    /// highlighted.
    std::optional<int> highlightedEntry() const;
    void highlightEntry(int entry);
    /// The full path of the highlighted entry; empty when none is.
    QString highlightedPath() const;
    /// True when the highlighted entry is the current path's own.
    bool currentPathHighlighted() const { return highlightedEntry() == -1; }

signals:
    /// A folder opened by a double-click or Enter cannot be listed (`error`,
    /// its errno): the list stays where it was.
    void folderRefused(const QString &folder, int error);

protected:
    void enterPressed() override;

private:
    void showOpenedFolder(const QString &clean) override;
    void showContents(const FolderContents &contents) override;
    void placeEntries(const QList<EntryChange> &changes) override;
    int rowOfName(const QString &name) const override;
    bool wantsFiles() const override { return m_filesWanted; }
    void openRow(const QModelIndex &index);
    int rowOfEntry(int entry) const;
    int entryOfRow(int row) const;
    void rebuild();

    FolderRowModel *m_model;
    QStringList m_chain;          // "/" .. path(), full paths
    QStringList m_subdirectories; // names
    bool m_recordsDriveDirectory = true;
    bool m_filesWanted = true;
};
