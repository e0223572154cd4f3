// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// What opening a file of a given type does.
enum class FileAction
{
    OpenInViewer,
    OpenInEditor,
    EditOrRunBatch, // run when BatchMode is 1, else edit
    OpenInArchiver,
    PlayMedia,
    PlayWave, // or "No Sound Card Detected"
    AskQuestion,
};

/// The mapping from a file's extension to what a double-click or a drop
/// does. Rows are tested top to bottom; the first whose list holds the
/// extension decides, and an extension no row holds asks the question.
class FileTypeTable
{
public:
    struct Row
    {
        QStringList extensions;
        FileAction action;
    };

    explicit FileTypeTable(QList<Row> rows);

    /// The same table with the row of `action` holding `extensions` instead.
    FileTypeTable withRow(FileAction action, QStringList extensions) const;

    /// The action for an extension, compared exactly (callers lower-case it).
    FileAction actionFor(const QString &extension) const;
    /// Carries out the action for `fullPath`. Returns false, doing nothing,
    /// when the file's type is unlisted and the caller must ask the question.
    /// Helpers that fail to start are ignored.
    bool open(const QString &extension, const QString &fullPath) const;

private:
    QList<Row> m_rows;
};

/// The extension of a file name or path: from the last dot of its last part
/// on, dot included; empty when that part has no dot.
QString ExtensionOf(const QString &fileNameOrPath);

/// The main window's table.
const FileTypeTable &MainWindowFileTypes();
/// The search window's table: as the main window's, but its text-editor row
/// holds neither ".h" (such files lead to the question) nor ".asm" in capitals.
const FileTypeTable &SearchWindowFileTypes();

/// The message for a wave file on a machine without sound output.
void ShowNoSoundCard();
