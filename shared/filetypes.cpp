// SPDX-License-Identifier: MIT
#include "shared/filetypes.h"

#include "controls/messagebox.h"
#include "shared/filebrowsing.h"
#include "shared/sharedroutines.h"
#include "shared/sharedstate.h"
#include "system/names/filenames.h"
#include "system/programs/programs.h"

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

OpenPlan HelperPlan(Helper helper, const FilePath &file)
{
    const SharedState &s = Shared();
    const QString &path = helper == Helper::Viewer   ? s.ViewerPath
                          : helper == Helper::Editor ? s.EditorPath
                                                     : s.ArchiverPath;
    OpenPlan plan;
    plan.file = file;
    plan.helper = helper;
    plan.command = HelperCommand(path, file);
    plan.step =
        plan.command.program.isEmpty() ? OpenPlan::Step::NoHelper : OpenPlan::Step::StartHelper;
    return plan;
}

OpenPlan FileTypeTable::planFor(const FilePath &fullPath) const
{
    const SharedState &s = Shared();
    OpenPlan plan;
    plan.file = fullPath;
    switch (actionFor(ExtensionOf(fullPath.name()).toLower())) {
    case FileAction::OpenInViewer:
        return HelperPlan(Helper::Viewer, fullPath);
    case FileAction::OpenInEditor:
        return HelperPlan(Helper::Editor, fullPath);
    case FileAction::EditOrRunBatch:
        if (s.BatchMode != BatchFiles::Run)
            return HelperPlan(Helper::Editor, fullPath);
        plan.step = OpenPlan::Step::RunFile;
        plan.command.program = fullPath; // the batch file is the program
        break;
    case FileAction::OpenInArchiver:
        return HelperPlan(Helper::Archiver, fullPath);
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

namespace {

QString helperName(Helper helper)
{
    switch (helper) {
    case Helper::Viewer:
        return QStringLiteral("graphics viewer");
    case Helper::Editor:
        return QStringLiteral("text editor");
    case Helper::Archiver:
        break;
    }
    return QStringLiteral("archiver");
}

} // namespace

bool CarryOut(const OpenPlan &plan, QWidget *window)
{
    switch (plan.step) {
    case OpenPlan::Step::StartHelper:
    case OpenPlan::Step::RunFile:
        // The design drops the result; here the user would see nothing happen.
        if (QString why; !StartCommand(plan.command, &why))
            ShowErrorMessage(window, QStringLiteral("%1 cannot be started: %2.")
                                         .arg(plan.command.program.displayText(), why));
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
        // Setup's Ok takes empty boxes, so this is no rare case.
        ShowMessageBox(window, {QStringLiteral("No %1 is set up: choose one in Options / Setup.")
                                    .arg(helperName(plan.helper)),
                                ProgramTitle, QMessageBox::Information, QMessageBox::Ok});
        return true;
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
        QString text = QStringLiteral("Opens in %1").arg(c.program.displayText());
        if (!c.options.isEmpty())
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
        return QStringLiteral("No %1 is set up for this type").arg(helperName(plan.helper));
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

const QStringList &BrowserTypeEntries()
{
    static const QStringList entries = {
        AllFilesTypeEntry,
        QStringLiteral("*.BMP - Bitmaps"),
        QStringLiteral("*.GIF - GIFS"),
        QStringLiteral("*.JPG - JPEGS"),
        QStringLiteral("*.WMF - MetaFiles"),
        QStringLiteral("*.TXT - Text Files"),
        QStringLiteral("*.BAT - Batch Files"),
        QStringLiteral("*.INI - Init. Files"),
        QStringLiteral("*.CPP - C++ Files"),
        QStringLiteral("*.PCX - PCX Files"),
        QStringLiteral("*.ZIP - ZIP Files"),
        QStringLiteral("*.SYS - System Files"),
        QStringLiteral("*.ASM - Assembly Files"),
        QStringLiteral("*.WAV - Sound Files"),
        QStringLiteral("*.AVI - Video for Windows"),
    };
    return entries;
}

QString StatusTextForType(const QString &pattern)
{
    static const QStringList graphics = {"*.BMP", "*.GIF", "*.PCX", "*.JPG", "*.WMF"};
    static const QStringList text = {"*.INI", "*.BAT", "*.SYS", "*.CPP", "*.TXT"};
    if (graphics.contains(pattern))
        return QStringLiteral("Double-Click on the Graphic File to View it.");
    if (text.contains(pattern))
        return QStringLiteral("Double-Click on the Text File to Edit.");
    if (pattern == u"*.ZIP")
        return QStringLiteral("Double-Click on the file to UNZIP.");
    if (pattern == u"*.WAV")
        return QStringLiteral("Double-Click on the Sound file to Hear it.");
    if (pattern == u"*.AVI")
        return QStringLiteral("Double-Click on the Video file to Play it.");
    return QStringLiteral("Double-Click on a file to View it.");
}

void ShowNoSoundCard()
{
    ShowMessageBox(nullptr, {QStringLiteral("No Sound Card Detected"), ProgramTitle,
                             QMessageBox::NoIcon, QMessageBox::Ok});
}
