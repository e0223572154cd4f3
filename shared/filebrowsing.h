// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class DriveListBox;
class DirectoryListBox;
class FileListBox;
class QComboBox;
class QLineEdit;
class QWidget;

/// The type-filter entry that lists every file; every type box holds it.
inline const QString AllFilesTypeEntry = QStringLiteral("*.*   - All Files");

/// The file pattern of a type-filter entry such as "*.EXE - Program Files":
/// its first five characters, blanks included.
QString TypeEntryPattern(const QString &entry);

/// "Error reading drive " and the drive in capitals, with Retry and Cancel.
/// True when the user chose Retry.
bool AskRetryReadingDrive(QWidget *window, const QString &drive);

/// A drive list's drive changed: its directory list moves to that drive's
/// current directory. A drive that cannot be read asks Retry or Cancel, and
/// Cancel leaves the directory list where it was.
void FollowDriveChange(QWidget *window, DriveListBox *drive, DirectoryListBox *directory);

/// A window's drive, directory and file lists tied together, with the
/// pattern box and, where the window has one, the type box that narrow the
/// file list. The handlers carry the names the windows give them.
class FileBrowserTrio : public QObject
{
    Q_OBJECT
public:
    /// What a window does when the chosen drive cannot be read.
    enum class UnreadableDrive
    {
        AskRetry,   // "Error reading drive ..." with Retry and Cancel
        SpringBack, // the drive list silently goes back to the directory's drive
    };

    struct Controls
    {
        QWidget *window;
        DriveListBox *drive;
        DirectoryListBox *directory;
        FileListBox *files;
        QLineEdit *pattern;
        QComboBox *types = nullptr;
    };

    FileBrowserTrio(const Controls &controls, UnreadableDrive unreadable);

    /// While off, a drive change moves nothing (a window's load sequence
    /// moves the lists and reports failures itself).
    void setFollowsDrive(bool on) { m_followsDrive = on; }

    /// F5: the drives, the directory and the files read again, each keeping
    /// its highlighted row.
    void rereadAll();
    /// Alt+Up, or Backspace in a list: the directory above the shown one.
    void openParent();

    void onDriveChanged();
    void onDirectoryChanged();
    void onPatternChanged();
    void onTypeChosen();

signals:
    /// A type-filter entry was applied; its pattern is now the file list's.
    void typeChosen(const QString &pattern);

private:
    bool typeEntryApplied() const;

    Controls m_c;
    UnreadableDrive m_unreadable;
    bool m_followsDrive = true;
};
