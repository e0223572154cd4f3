// SPDX-License-Identifier: MIT
#include "shared/filetypes.h"

#include "controls/messagebox.h"
#include "shared/filebrowsing.h"
#include "shared/sharedroutines.h"
#include "shared/sharedstate.h"
#include "system/names/filenames.h"
#include "system/programs/programs.h"

#include <algorithm>
#include <vector>

FileTypeTable::FileTypeTable(QList<Row> rows) : m_rows(std::move(rows)) {}

// A linear search in which the first matching row wins. The comparison is exact, so ".TXT" would
// miss a row holding ".txt" and end at the question.
FileAction FileTypeTable::actionFor(const QString &extension) const
{
    // A name without a dot goes straight to the question, whatever the rows hold.
    if (!extension.isEmpty()) {
        for (const Row &row : m_rows) {
            if (row.extensions.contains(extension))
                return row.action;
        }
    }
    return FileAction::AskQuestion;
}

// Takes a snapshot of the settings: a helper changed later does not alter a plan already made. The
// command stays empty and `resolved` false, so needsResolving() holds and ResolvePlan() must fill
// in the rest.
OpenPlan HelperPlan(Helper helper, const FilePath &file)
{
    const SharedState &s = Shared();
    const QString &path = helper == Helper::Viewer   ? s.ViewerPath
                          : helper == Helper::Editor ? s.EditorPath
                                                     : s.ArchiverPath;
    OpenPlan plan;
    plan.file = file;
    plan.helper = helper;
    plan.helperText = path;
    // Set even for an empty path; ResolvePlan() is what turns that into NoHelper.
    plan.step = OpenPlan::Step::StartHelper;
    return plan;
}

// Works on its own copy and reads the helper's text from the plan rather than from the shared
// state, which is what lets it run beside the window's thread.
OpenPlan ResolvePlan(OpenPlan plan)
{
    // Resolving twice is harmless: the second call returns the plan as the first left it.
    if (plan.resolved)
        return plan;
    plan.resolved = true;
    if (plan.step == OpenPlan::Step::StartHelper) {
        plan.command = HelperCommand(plan.helperText, plan.file);
        // Decided before the test below, so that a helper without a program is not looked for on
        // the disk.
        if (plan.command.program.isEmpty())
            plan.step = OpenPlan::Step::NoHelper;
    }
    // A RunFile plan arrives with its command already filled in by planFor(), so it needs just
    // this check. Plans for sounds, videos and the question pass through with nothing but
    // `resolved` changed.
    if (plan.step == OpenPlan::Step::StartHelper || plan.step == OpenPlan::Step::RunFile)
        plan.programFound = ProgramFound(plan.command.program);
    return plan;
}

OpenPlan FileTypeTable::planFor(const FilePath &fullPath) const
{
    const SharedState &s = Shared();
    OpenPlan plan;
    plan.file = fullPath;
    // For "/docs/READ.TXT" the name gives ".TXT", lowered to ".txt", which the editor's row holds.
    // The lowering is needed because actionFor() compares exactly and the rows are in lower case.
    switch (actionFor(ExtensionOf(fullPath.name()).toLower())) {
    case FileAction::OpenInViewer:
        return HelperPlan(Helper::Viewer, fullPath);
    case FileAction::OpenInEditor:
        return HelperPlan(Helper::Editor, fullPath);
    case FileAction::EditOrRunBatch:
        // The switch is read as the plan is made, so a tooltip and a later double-click each
        // follow the setting of their own moment.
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
        // Settled in the plan and not at playing time, so that the tooltip can already say that
        // there is no sound card.
        plan.step = SoundDeviceCount() > 0 ? OpenPlan::Step::PlayWave : OpenPlan::Step::NoSoundCard;
        break;
    case FileAction::AskQuestion:
        plan.step = OpenPlan::Step::AskQuestion;
        break;
    }
    return plan;
}

QString HelperName(Helper helper)
{
    // There is no default case, so a compiler that checks enum switches can point out a helper
    // added later; the last return serves the archiver.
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

// Expects a plan that went through ResolvePlan(). Before that, a helper's command is empty and
// programFound is false, so the text would name no program and call it not found.
QString DescribePlan(const OpenPlan &plan)
{
    switch (plan.step) {
    case OpenPlan::Step::StartHelper: {
        const Command &c = plan.command;
        QString text = QStringLiteral("Opens in %1").arg(c.program.displayText());
        if (!c.options.isEmpty())
            text += QStringLiteral(", as: %1").arg(CommandLineText(c));
        if (!plan.programFound)
            text += QStringLiteral(" (not found: nothing will open)");
        return text;
    }
    case OpenPlan::Step::RunFile:
        return plan.programFound
                   ? QStringLiteral("Runs the batch file")
                   : QStringLiteral("Runs the batch file (it is not executable: nothing will run)");
    case OpenPlan::Step::PlayMedia:
        return QStringLiteral("Plays the video");
    case OpenPlan::Step::PlayWave:
        return QStringLiteral("Plays the sound");
    case OpenPlan::Step::NoSoundCard:
        return QStringLiteral("Says that no sound card is detected");
    case OpenPlan::Step::NoHelper:
        return QStringLiteral("No %1 is set up for this type").arg(HelperName(plan.helper));
    case OpenPlan::Step::AskQuestion:
        break;
    }
    return QStringLiteral("Asks which helper to use");
}

QString ExtensionOf(const QString &fileNameOrPath)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text. Cutting the folders
    // off first keeps their dots out: "/a.b/readme" gives "readme" and thus no extension, not
    // ".b/readme".
    const QString name = fileNameOrPath.mid(fileNameOrPath.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // "a.tar.gz" gives ".gz", "name." gives ".", and a dotfile such as ".profile" is all
    // extension.
    return dot < 0 ? QString() : name.mid(dot);
}

namespace {

// What the status line says once a type's entry is chosen.
enum class Status
{
    ViewIt, // the general text, for every pattern without one of its own
    Graphic,
    Text,
    Unzip,
    Hear,
    Play,
};

// One row a file type: what opening it does, whether the search window
// knows it too, its entry in the type boxes, and its status text. The
// differences between them are the design's own, said in their rows.
struct FileType
{
    // The dot is part of it, to match what ExtensionOf() returns.
    const char *extension; // lower case: extensions are compared so
    FileAction action;
    // Null keeps the type out of the type box and out of StatusTextForType(), while files of that
    // type still open by their action.
    const char *entry = nullptr; // the type box's entry, in the order they are added
    Status status = Status::ViewIt;
    bool inSearch = true; // the search window's table holds it
};

// The one source for both windows' tables, the type box's entries and the status texts: a row
// added here reaches them all. Its order is the order of the entries and decides the order of the
// tables' rows.
const std::vector<FileType> &fileTypes()
{
    static const std::vector<FileType> types = {
        {".bmp", FileAction::OpenInViewer, "*.BMP - Bitmaps", Status::Graphic},
        {".gif", FileAction::OpenInViewer, "*.GIF - GIFS", Status::Graphic},
        {".jpg", FileAction::OpenInViewer, "*.JPG - JPEGS", Status::Graphic},
        {".wmf", FileAction::OpenInViewer, "*.WMF - MetaFiles", Status::Graphic},
        {".txt", FileAction::OpenInEditor, "*.TXT - Text Files", Status::Text},
        {".bat", FileAction::EditOrRunBatch, "*.BAT - Batch Files", Status::Text},
        {".ini", FileAction::OpenInEditor, "*.INI - Init. Files", Status::Text},
        {".cpp", FileAction::OpenInEditor, "*.CPP - C++ Files", Status::Text},
        {".pcx", FileAction::OpenInViewer, "*.PCX - PCX Files", Status::Graphic},
        {".zip", FileAction::OpenInArchiver, "*.ZIP - ZIP Files", Status::Unzip},
        {".sys", FileAction::OpenInEditor, "*.SYS - System Files", Status::Text},
        // Opened in the editor, but its status line is the general one.
        {".asm", FileAction::OpenInEditor, "*.ASM - Assembly Files", Status::ViewIt},
        {".wav", FileAction::PlayWave, "*.WAV - Sound Files", Status::Hear},
        {".avi", FileAction::PlayMedia, "*.AVI - Video for Windows", Status::Play},
        // Opened from the browser, with no entry of their own; the search
        // window asks about a header file. (The search's row names ".ASM" in
        // capitals, but extensions are compared in lower case, so an
        // assembly file it finds opens in the editor as from the browser.)
        {".ico", FileAction::OpenInViewer},
        {".h", FileAction::OpenInEditor, nullptr, Status::ViewIt, false},
    };
    return types;
}

// Gathers the types into one row per action. ".bmp" starts the viewer's row, and ".pcx", though
// listed after the editor's types, joins it. The full table ends with six rows; none has
// AskQuestion, which actionFor() returns when no row matches.
FileTypeTable tableOf(bool search)
{
    QList<FileTypeTable::Row> rows;
    for (const FileType &type : fileTypes()) {
        if (search && !type.inSearch)
            continue;
        auto row = std::find_if(rows.begin(), rows.end(), [&](const FileTypeTable::Row &r) {
            return r.action == type.action;
        });
        // Inserting may move the list's storage, so the iterator is taken anew from insert()
        // before it is used below.
        if (row == rows.end())
            row = rows.insert(rows.end(), {{}, type.action});
        row->extensions.append(QString::fromLatin1(type.extension));
    }
    return FileTypeTable(rows);
}

} // namespace

const FileTypeTable &MainWindowFileTypes()
{
    static const FileTypeTable table = tableOf(false);
    return table;
}

const FileTypeTable &SearchWindowFileTypes()
{
    // Leaving ".h" out is enough to make a header file lead to the question, as no other row holds
    // it.
    static const FileTypeTable table = tableOf(true);
    return table;
}

const QStringList &BrowserTypeEntries()
{
    // Built once, on the first call. The entry for all files comes first, followed by the fourteen
    // types that have an entry, which makes fifteen.
    static const QStringList entries = [] {
        QStringList list{AllFilesTypeEntry};
        for (const FileType &type : fileTypes())
            if (type.entry)
                list.append(QString::fromLatin1(type.entry));
        return list;
    }();
    return entries;
}

QString StatusTextForType(const QString &pattern)
{
    // Stays so for a pattern that no entry has, such as the one for all files, and gives the
    // general text at the end.
    Status status = Status::ViewIt;
    for (const FileType &type : fileTypes())
        if (type.entry && TypeEntryPattern(QString::fromLatin1(type.entry)) == pattern)
            status = type.status;
    switch (status) {
    case Status::Graphic:
        return QStringLiteral("Double-Click on the Graphic File to View it.");
    case Status::Text:
        return QStringLiteral("Double-Click on the Text File to Edit.");
    case Status::Unzip:
        return QStringLiteral("Double-Click on the file to UNZIP.");
    case Status::Hear:
        return QStringLiteral("Double-Click on the Sound file to Hear it.");
    case Status::Play:
        return QStringLiteral("Double-Click on the Video file to Play it.");
    case Status::ViewIt:
        break;
    }
    return QStringLiteral("Double-Click on a file to View it.");
}

void ShowNoSoundCard()
{
    // No owner is passed, so this box, unlike the one for a helper that is not set up, is not tied
    // to the window that opened the file.
    ShowMessageBox(nullptr, {QStringLiteral("No Sound Card Detected"), ProgramTitle,
                             QMessageBox::NoIcon, QMessageBox::Ok});
}
