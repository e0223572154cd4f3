// SPDX-License-Identifier: MIT
#include "shared/filebrowsing.h"
#include "controls/currentfolders.h"

#include "system/files/files.h"
#include "system/names/filepath.h"

#include "controls/directorylistbox.h"
#include "controls/drivelistbox.h"
#include "controls/filelistbox.h"
#include "controls/messagebox.h"
#include "controls/screenreaders.h"
#include "controls/singleline.h"

#include <QComboBox>
#include <QLineEdit>
#include <QShortcut>

QString TypeEntryPattern(const QString &entry)
{
    return entry.left(5);
}

bool AskRetryReadingDrive(QWidget *window, const QString &drive)
{
    const auto answer =
        ShowMessageBox(window, {QStringLiteral("Error reading drive ") + drive.toUpper(),
                                ErrorTitle, QMessageBox::Warning,
                                QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry});
    return answer == QMessageBox::Retry;
}

void FollowDriveChange(QWidget *window, DriveListBox *drive, DirectoryListBox *directory)
{
    while (directory->setPath(DriveCurrentDirectory(drive->mountPath())) != 0) {
        if (!AskRetryReadingDrive(window, drive->drive()))
            return;
    }
}

FileBrowserTrio::FileBrowserTrio(const Controls &controls, UnreadableDrive unreadable)
    : QObject(controls.window), m_c(controls), m_unreadable(unreadable)
{
    // The directory list reads its folder's files only for a file list that shows them.
    m_c.directory->setFilesWanted(m_c.files->listsNames());
    connect(m_c.drive, &DriveListBox::driveChanged, this, &FileBrowserTrio::onDriveChanged);
    connect(m_c.directory, &DirectoryListBox::pathChanged, this,
            &FileBrowserTrio::onDirectoryChanged);
    // Said in a turn of their own: the list is still in its own handling.
    auto say = [this](const QString &what) {
        return [this, what](const QString &folder, int error) {
            ShowErrorMessage(m_c.window,
                             what.arg(FilePath::fromText(folder).displayText(), ErrnoText(error)));
        };
    };
    connect(m_c.directory, &DirectoryListBox::folderRefused, this,
            say(QStringLiteral("The folder %1 cannot be opened: %2.")), Qt::QueuedConnection);
    connect(m_c.directory, &DirectoryListBox::folderLeft, this,
            say(QStringLiteral("The folder %1 can no longer be read: %2.")), Qt::QueuedConnection);
    KeepOnOneLine(m_c.pattern);
    LabelForScreenReaders(m_c.drive);
    if (m_c.types)
        LabelForScreenReaders(m_c.types);
    connect(m_c.pattern, &QLineEdit::textChanged, this, &FileBrowserTrio::onPatternChanged);
    // The keys people expect of a file browser, beside the windows' own.
    auto *reread = new QShortcut(QKeySequence(Qt::Key_F5), m_c.window);
    connect(reread, &QShortcut::activated, this, &FileBrowserTrio::rereadAll);
    auto *up = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), m_c.window);
    connect(up, &QShortcut::activated, this, &FileBrowserTrio::openParent);
    for (QWidget *list :
         {static_cast<QWidget *>(m_c.directory), static_cast<QWidget *>(m_c.files)}) {
        // In a list only: in the pattern box Backspace deletes a character.
        auto *back = new QShortcut(QKeySequence(Qt::Key_Backspace), list, nullptr, nullptr,
                                   Qt::WidgetShortcut);
        connect(back, &QShortcut::activated, this, &FileBrowserTrio::openParent);
    }
    if (m_c.types) {
        connect(m_c.types, &QComboBox::currentIndexChanged, this, &FileBrowserTrio::onTypeChosen);
        // A pick of the entry already chosen changes no index, so only
        // `activated` tells of it; it applies the entry again when a typed
        // pattern has replaced it. A pick of another entry has been applied
        // by the index change just before, and is not applied twice.
        connect(m_c.types, &QComboBox::activated, this, [this] {
            if (!typeEntryApplied())
                onTypeChosen();
        });
    }
}

void FileBrowserTrio::rereadAll()
{
    if (!m_c.directory->isVisible())
        return; // a search has the lists
    m_c.drive->followMounts();
    m_c.directory->followDisk();
    m_c.files->followDisk();
}

void FileBrowserTrio::openParent()
{
    if (!m_c.directory->isVisible())
        return;
    const FilePath shown = FilePath::fromText(m_c.directory->path());
    if (shown.isRoot() || shown.parent().isEmpty())
        return;
    // The lists follow as at a double-click. The focus stays where it was,
    // so a screen reader is told where the lists went.
    if (m_c.directory->setPath(shown.parent().text()) == 0)
        AnnounceToScreenReaders(m_c.window, m_c.directory->path());
}

void FileBrowserTrio::onDriveChanged()
{
    if (!m_followsDrive)
        return;
    if (m_unreadable == UnreadableDrive::AskRetry) {
        // Cancel leaves the drive list on the new drive and the other lists where they were.
        FollowDriveChange(m_c.window, m_c.drive, m_c.directory);
        return;
    }
    if (m_c.directory->setPath(DriveCurrentDirectory(m_c.drive->mountPath())) != 0) {
        const QSignalBlocker quiet(m_c.drive);
        m_c.drive->setDrive(DriveOfPath(m_c.directory->path(), m_c.drive->volumes()));
    }
}

void FileBrowserTrio::onDirectoryChanged()
{
    m_c.files->setPath(m_c.directory->path());
}

void FileBrowserTrio::onPatternChanged()
{
    m_c.files->setPattern(m_c.pattern->text());
}

void FileBrowserTrio::onTypeChosen()
{
    if (m_c.types->currentIndex() < 0)
        return;
    const QString pattern = TypeEntryPattern(m_c.types->currentText());
    m_c.files->setPattern(pattern);
    m_c.pattern->setText(pattern);
    emit typeChosen(pattern);
}

bool FileBrowserTrio::typeEntryApplied() const
{
    const QString pattern = TypeEntryPattern(m_c.types->currentText());
    return m_c.files->pattern() == pattern && m_c.pattern->text() == pattern;
}
