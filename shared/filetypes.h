// SPDX-License-Identifier: MIT
#pragma once

#include "system/names/filepath.h"
#include "system/programs/programs.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

/// What opening a file of a given type does.
enum class FileAction
{
    OpenInViewer,
    OpenInEditor,
    EditOrRunBatch, // run when BatchMode is Run, else edit
    OpenInArchiver,
    PlayMedia,
    PlayWave, // or "No Sound Card Detected"
    AskQuestion,
};

/// The three helpers the setup records.
enum class Helper
{
    Viewer,
    Editor,
    Archiver,
};

/// What opening one file will do, worked out before anything is done: the
/// double-click carries it out, and the lists' tooltips describe the same
/// plan, so what an entry says and what its double-click does always agree.
struct OpenPlan
{
    enum class Step
    {
        StartHelper, // `command`: a configured helper with the file
        RunFile,     // `command`: the batch file itself
        PlayMedia,
        PlayWave,
        NoSoundCard, // "No Sound Card Detected"
        NoHelper,    // the type's helper path is empty: nothing starts
        AskQuestion, // the caller shows the question
    };
    Step step = Step::AskQuestion;
    FilePath file;
    Command command;
    Helper helper = Helper::Editor; // for StartHelper and NoHelper: which one
};

/// The plan for opening `file` with one helper as it is set up now.
OpenPlan HelperPlan(Helper helper, const FilePath &file);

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

    /// The action for an extension, compared exactly (callers lower-case it).
    FileAction actionFor(const QString &extension) const;
    /// What opening `fullPath` does now, with today's helpers and switches;
    /// its extension is compared in lower case.
    OpenPlan planFor(const FilePath &fullPath) const;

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

/// Carries out a plan; false, doing nothing, when it asks the question. A
/// helper or batch file that cannot be started, or a helper that is not set
/// up, is told in a message box over `window`.
bool CarryOut(const OpenPlan &plan, QWidget *window = nullptr);

/// Start the graphics viewer, text editor or archiver with a file and return
/// at once: the helper's plan, carried out. A helper that is not set up or
/// cannot be started is told in a box over `window`.
void OpenInViewer(const FilePath &file, QWidget *window = nullptr);
void OpenInEditor(const FilePath &file, QWidget *window = nullptr);
void OpenInArchiver(const FilePath &file, QWidget *window = nullptr);

/// One line saying what a plan does, for an entry's tooltip: "Opens in
/// /usr/bin/gedit", "Plays the sound", "Asks which helper to use", ...
QString DescribePlan(const OpenPlan &plan);

/// The browser's type filter: its fifteen entries, in the order they are
/// added (the list sorts them), each a pattern and what it lists.
const QStringList &BrowserTypeEntries();
/// The browser's status line for a type's pattern (compared exactly).
QString StatusTextForType(const QString &pattern);

/// The message for a wave file on a machine without sound output.
void ShowNoSoundCard();
