// SPDX-License-Identifier: MIT
#include "shared/filetypes.h"

#include "controls/messagebox.h"
#include "shared/sharedroutines.h"
#include "shared/sharedstate.h"
#include "system/filenames.h"
#include "system/programs.h"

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

OpenPlan FileTypeTable::planFor(const QString &fullPath) const
{
    const SharedState &s = Shared();
    OpenPlan plan;
    plan.file = fullPath;
    auto helper = [&](const QString &helperPath) {
        plan.command = HelperCommand(helperPath, fullPath);
        plan.step =
            plan.command.program.isEmpty() ? OpenPlan::Step::NoHelper : OpenPlan::Step::StartHelper;
    };
    switch (actionFor(ExtensionOf(fullPath).toLower())) {
    case FileAction::OpenInViewer:
        helper(s.ViewerPath);
        break;
    case FileAction::OpenInEditor:
        helper(s.EditorPath);
        break;
    case FileAction::EditOrRunBatch:
        if (s.BatchMode == 1) {
            plan.step = OpenPlan::Step::RunFile;
            plan.command = {fullPath, {}}; // the batch file is the program
        } else {
            helper(s.EditorPath);
        }
        break;
    case FileAction::OpenInArchiver:
        helper(s.ArchiverPath);
        break;
    case FileAction::PlayMedia:
        plan.step = OpenPlan::Step::PlayMedia;
        break;
    case FileAction::PlayWave:
        plan.step = SoundDeviceCount() > 0 ? OpenPlan::Step::PlayWave : OpenPlan::Step::NoSoundCard;
        break;
    case FileAction::AskQuestion:
        plan.step = OpenPlan::Step::AskQuestion;
        break;
    }
    return plan;
}

bool FileTypeTable::open(const QString &fullPath) const
{
    return CarryOut(planFor(fullPath));
}

bool CarryOut(const OpenPlan &plan)
{
    switch (plan.step) {
    case OpenPlan::Step::StartHelper:
    case OpenPlan::Step::RunFile:
        StartCommand(plan.command); // a helper that fails to start is ignored
        return true;
    case OpenPlan::Step::PlayMedia:
        PlayMedia(plan.file);
        return true;
    case OpenPlan::Step::PlayWave:
        PlayWave(plan.file);
        return true;
    case OpenPlan::Step::NoSoundCard:
        ShowNoSoundCard();
        return true;
    case OpenPlan::Step::NoHelper:
        return true; // an empty helper path starts nothing
    case OpenPlan::Step::AskQuestion:
        break;
    }
    return false;
}

QString DescribePlan(const OpenPlan &plan)
{
    switch (plan.step) {
    case OpenPlan::Step::StartHelper: {
        const Command &c = plan.command;
        QString text = QStringLiteral("Opens in %1").arg(DisplayFileName(c.program));
        if (c.arguments != QStringList{plan.file})
            text += QStringLiteral(", as: %1").arg(CommandLineText(c));
        if (!ProgramFound(c.program))
            text += QStringLiteral(" (not found: nothing will open)");
        return text;
    }
    case OpenPlan::Step::RunFile:
        return ProgramFound(plan.file)
                   ? QStringLiteral("Runs the batch file")
                   : QStringLiteral("Runs the batch file (it is not executable: nothing will run)");
    case OpenPlan::Step::PlayMedia:
        return QStringLiteral("Plays the video");
    case OpenPlan::Step::PlayWave:
        return QStringLiteral("Plays the sound");
    case OpenPlan::Step::NoSoundCard:
        return QStringLiteral("Says that no sound card is detected");
    case OpenPlan::Step::NoHelper:
        return QStringLiteral("No helper is set up for this type");
    case OpenPlan::Step::AskQuestion:
        break;
    }
    return QStringLiteral("Asks which helper to use");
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
