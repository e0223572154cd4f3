// SPDX-License-Identifier: MIT
#pragma once

#include "platform/listing.h"
#include "platform/volumes.h"

#include <QComboBox>
#include <QListView>

class NameListModel;
class FolderRowModel;

/// The drive list: one entry per mounted volume, reported as its drive text.
class DriveListBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveListBox(QWidget *parent = nullptr);

    /// The current entry's drive text ("/media/usb [HOLIDAY]").
    QString drive() const;
    /// The current entry's mount path.
    QString mountPath() const;
    /// Selects the entry with the same mount path as `driveText` (a drive text
    /// or a plain mount path). False when no such volume is listed.
    bool setDrive(const QString &driveText);
    /// Re-reads the volume list, keeping the current drive where it is still there.
    void refresh();
    const QList<Volume> &volumes() const { return m_volumes; }

signals:
    /// The current drive changed, by the user or by setDrive().
    void driveChanged();

private:
    QList<Volume> m_volumes;
    bool m_filling = false;
};

/// The directory list: the chain from "/" down to the current path
/// (open folders), then the current path's subdirectories (closed folders).
///
/// Rows are numbered as the windows expect: 0 .. listCount()-1 are the
/// subdirectories, -1 is the current path, -2 its parent, and so on up to "/".
class DirectoryListBox : public QListView
{
    Q_OBJECT
public:
    explicit DirectoryListBox(QWidget *parent = nullptr);
    ~DirectoryListBox() override;

    QString path() const { return m_path; }
    /// Shows `path`. Returns 0, or the errno of a directory that cannot be
    /// listed, in which case the list stays where it was.
    int setPath(const QString &path);
    /// Lists the current path again.
    int refresh();

    int listCount() const { return int(m_subdirectories.size()); }
    /// The full path of row `index` (see the class comment); empty when out of range.
    QString list(int index) const;
    int listIndex() const;
    void setListIndex(int index);
    /// The full path of the highlighted row.
    QString highlightedPath() const { return list(listIndex()); }
    /// True when the highlighted row is the current path's own row.
    bool currentPathHighlighted() const { return listIndex() == -1; }

signals:
    void pathChanged();
    void highlightChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void openRow(const QModelIndex &index);
    int rowOfIndex(int listIndex) const;
    int indexOfRow(int row) const;
    void rebuild();

    FolderRowModel *m_model;
    QString m_path;
    QStringList m_chain;          // "/" .. m_path, full paths
    QStringList m_subdirectories; // names
    QList<Volume> m_volumes;
};

/// The file list: the non-directories of its directory that match its pattern.
class FileListBox : public QListView
{
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);
    ~FileListBox() override;

    QString path() const { return m_path; }
    /// Shows the files of `path`. Returns 0, or the errno of a directory that
    /// cannot be listed, in which case the list stays where it was.
    int setPath(const QString &path);
    QString pattern() const { return m_patternText; }
    void setPattern(const QString &pattern);
    bool showHidden() const { return m_options.hidden; }
    void setShowHidden(bool on);
    bool showSystem() const { return m_options.system; }
    void setShowSystem(bool on);
    /// Lists the directory again; an unreadable directory empties the list.
    int refresh();

    int listCount() const;
    QString list(int index) const;
    int listIndex() const;
    void setListIndex(int index);
    /// The highlighted file's name, empty when none.
    QString fileName() const { return list(listIndex()); }

signals:
    void pathChanged();
    void patternChanged();
    void highlightChanged();
    /// A double-click on a file, or Enter.
    void dblClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    NameListModel *m_model;
    QString m_path;
    QString m_patternText = QStringLiteral("*.*");
    FilePattern m_pattern;
    ListingOptions m_options;
};

/// True when the drive's current directory can be listed.
bool DriveAvailable(const QString &mountPath);

/// Adds an entry to a list-only combo box that keeps its entries sorted.
void AddSortedItem(QComboBox *box, const QString &text);

/// The file pattern of a type-filter entry such as "*.EXE - Program Files":
/// its first five characters, blanks included.
QString TypeEntryPattern(const QString &entry);
