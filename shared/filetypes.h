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
/// It is made in two steps: from the type and the settings on the window's
/// thread, then, where it names a program, looked at on the disk beside it
/// (ResolvePlan): a helper may lie on a share that has stopped answering.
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
    QString helperText;             // for StartHelper: the helper as the settings hold it
    Command command;                // for StartHelper once resolved, and RunFile
    Helper helper = Helper::Editor; // for StartHelper and NoHelper: which one
    bool resolved = false;
    bool programFound = false; // once resolved: the program is there to be started

    /// Whether carrying it out needs a look at the disk first (ResolvePlan).
    bool needsResolving() const
    {
        return !resolved && (step == Step::StartHelper || step == Step::RunFile);
    }
};

/// The plan with its program looked at: the helper's text split into a
/// program and its options as HelperCommand does, a helper that names none
/// made NoHelper, and whether the program is there. May block on a hung
/// share: never for the window's thread.
OpenPlan ResolvePlan(OpenPlan plan);

/// A helper as a message names it: "graphics viewer", "text editor", "archiver".
QString HelperName(Helper helper);

/// The plan for opening `file` with one helper as it is set up now (to be
/// resolved).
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
    /// What opening `fullPath` does now, with today's helpers and switches
    /// (to be resolved); its extension is compared in lower case. Looks at
    /// nothing on the disk.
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

/// One line saying what a resolved plan does, for an entry's tooltip: "Opens
/// in /usr/bin/gedit", "Plays the sound", "Asks which helper to use", ...
QString DescribePlan(const OpenPlan &plan);

/// The browser's type filter: its fifteen entries, in the order they are
/// added (the list sorts them), each a pattern and what it lists.
const QStringList &BrowserTypeEntries();
/// The browser's status line for a type's pattern (compared exactly).
QString StatusTextForType(const QString &pattern);

/// The message for a wave file on a machine without sound output.
void ShowNoSoundCard();
