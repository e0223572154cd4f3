// SPDX-License-Identifier: MIT
#include "core/filetypes.h"

#include "core/sharedroutines.h"
#include "core/sharedstate.h"
#include "platform/messagebox.h"
#include "platform/programs.h"

FileTypeTable::FileTypeTable(QList<Row> rows) : m_rows(std::move(rows)) {}

FileTypeTable FileTypeTable::withRow(FileAction action, QStringList extensions) const
{
    FileTypeTable copy(*this);
    for (Row &row : copy.m_rows) {
        if (row.action == action)
            row.extensions = extensions;
    }
    return copy;
}

FileAction FileTypeTable::actionFor(const QString &extension) const
{
    if (!extension.isEmpty()) {
        for (const Row &row : m_rows) {
            if (row.extensions.contains(extension))
                return row.action;
        }
    }
    return FileAction::AskQuestion;
}

bool FileTypeTable::open(const QString &extension, const QString &fullPath) const
{
    switch (actionFor(extension)) {
    case FileAction::OpenInViewer:
        OpenInViewer(fullPath);
        return true;
    case FileAction::OpenInEditor:
        OpenInEditor(fullPath);
        return true;
    case FileAction::EditOrRunBatch:
        if (Shared().BatchMode == 1)
            StartProgram(fullPath, {}); // the batch file is the program
        else
            OpenInEditor(fullPath);
        return true;
    case FileAction::OpenInArchiver:
        OpenInArchiver(fullPath);
        return true;
    case FileAction::PlayMedia:
        PlayMedia(fullPath);
        return true;
    case FileAction::PlayWave:
        if (SoundDeviceCount() > 0)
            PlayWave(fullPath);
        else
            ShowNoSoundCard();
        return true;
    case FileAction::AskQuestion:
        break;
    }
    return false;
}

QString ExtensionOf(const QString &fileNameOrPath)
{
    const QString name = fileNameOrPath.mid(fileNameOrPath.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

const FileTypeTable &MainWindowFileTypes()
{
    static const FileTypeTable table({
        {{".gif", ".jpg", ".pcx", ".bmp", ".ico", ".wmf"}, FileAction::OpenInViewer},
        {{".ini", ".cpp", ".txt", ".sys", ".h", ".asm"}, FileAction::OpenInEditor},
        {{".bat"}, FileAction::EditOrRunBatch},
        {{".zip"}, FileAction::OpenInArchiver},
        {{".avi"}, FileAction::PlayMedia},
        {{".wav"}, FileAction::PlayWave},
    });
    return table;
}

const FileTypeTable &SearchWindowFileTypes()
{
    // The row names ".ASM" in capitals, but extensions are compared in lower
    // case, so it is held as ".asm": an assembly file found by the search opens
    // in the editor as it does from the main window, rather than by an
    // accident of letter case leading to a question about a type we know.
    static const FileTypeTable table = MainWindowFileTypes().withRow(
        FileAction::OpenInEditor, {".ini", ".cpp", ".txt", ".sys", ".asm"});
    return table;
}

void ShowNoSoundCard()
{
    ShowMessageBox(nullptr, {QStringLiteral("No Sound Card Detected"), ProgramTitle,
                             QMessageBox::NoIcon, QMessageBox::Ok});
}
