// SPDX-License-Identifier: MIT
#include "browser/browserwindow.h"
#include "ui_Form1.h"

#include "controls/currentfolders.h"
#include "controls/directorylistbox.h"
#include "controls/drivelistbox.h"
#include "controls/filelistbox.h"
#include "controls/look.h"
#include "controls/messagebox.h"
#include "controls/sortedcombo.h"
#include "controls/windows.h"
#include "dialogs/aboutbox.h"
#include "dialogs/unknowntypequestion.h"
#include "search/searchwindow.h"
#include "setup/setupdialog.h"
#include "shared/filebrowsing.h"
#include "shared/fileentries.h"
#include "shared/fileopening.h"
#include "shared/filetypes.h"
#include "shared/settings.h"
#include "shared/sharedroutines.h"
#include "shared/sharedstate.h"
#include "shared/startlocation.h"
#include "system/files/volumes.h"
#include "system/folders/entries.h"
#include "system/folders/listing.h"
#include "system/names/filenames.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScopeGuard>

BrowserWindow::BrowserWindow(QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::Form1>())
{
    ui->setupUi(this);
    m_trio = new FileBrowserTrio({this, ui->Drive1, ui->Dir1, ui->File1, ui->Text1, ui->Combo1},
                                 FileBrowserTrio::UnreadableDrive::AskRetry);
    FixWindowFrame(this, WindowFrame::MainWindow);
    WindowDirectory::enterBrowser(this, this);
    wireHandlers();
    load();
}

BrowserWindow::~BrowserWindow() = default;

FileListBox *BrowserWindow::fileList() const
{
    return ui->File1;
}

FilePath BrowserWindow::questionFile() const
{
    return ui->File1->filePath(ui->File1->listIndex());
}

void BrowserWindow::showInBrowser(const FilePath &path)
{
    const QString directory = path.parent().text();
    const QString name = path.name();
    // The directory first, so that it is the drive's current directory when
    // the drive list follows.
    if (ui->Dir1->setPath(directory) != 0)
        return; // gone or unreadable since it was found: the browser stays where it was
    ui->Drive1->setDrive(DriveOfPath(directory, ui->Drive1->volumes()));
    auto rowOf = [this, &name] {
        for (int i = 0; i < ui->File1->fileCount(); ++i) {
            if (ui->File1->fileName(i) == name)
                return i;
        }
        return -1;
    };
    int row = rowOf();
    if (row < 0 && ui->Text1->text() != u"*.*") {
        ui->Text1->setText(QStringLiteral("*.*")); // the pattern hid it
        row = rowOf();
    }
    if (row < 0) {
        // A hidden or a system file: shown from now on, as the View menu would.
        const SharedState &s = Shared();
        const ListingOptions needs = SwitchesToList(path);
        if (needs.hidden && !s.ShowHidden) {
            ui->mnuShowHidden->setChecked(true);
            onShowHiddenToggled();
        }
        if (needs.system && !s.ShowSystem) {
            ui->mnuShowSystemFiles->setChecked(true);
            onShowSystemFilesToggled();
        }
        row = rowOf();
    }
    ui->File1->setListIndex(row);
    if (row >= 0)
        ui->File1->scrollTo(ui->File1->currentIndex());
    ui->File1->setFocus();
    if (isMinimized())
        showNormal();
    RaiseAndActivate(this);
}

void BrowserWindow::wireHandlers()
{
    // The drive and directory lists, the pattern and the type box are wired by the trio.
    connect(m_trio, &FileBrowserTrio::typeChosen, this,
            [this](const QString &pattern) { setStatus(StatusTextForType(pattern)); });
    connect(ui->File1, &FileListBox::dblClick, this, &BrowserWindow::onFileDoubleClicked);
    new FileEntryActions({ui->File1, &MainWindowFileTypes(),
                          [this](int row) { return ui->File1->filePath(row); },
                          [this] { onFileDoubleClicked(); }});
    connect(ui->mnuQuit, &QAction::triggered, this, &BrowserWindow::onQuit);
    connect(ui->mnuSetup, &QAction::triggered, this, &BrowserWindow::onSetup);
    connect(ui->mnuFullSearch, &QAction::triggered, this, &BrowserWindow::onFullSearch);
    connect(ui->mnuAbout, &QAction::triggered, this, &BrowserWindow::onAbout);
    connect(ui->mnuShowHidden, &QAction::triggered, this, &BrowserWindow::onShowHiddenToggled);
    connect(ui->mnuShowSystemFiles, &QAction::triggered, this,
            &BrowserWindow::onShowSystemFilesToggled);
    connect(ui->mnuBatchEdit, &QAction::triggered, this, &BrowserWindow::onBatchEditChosen);
    connect(ui->mnuRun, &QAction::triggered, this, &BrowserWindow::onBatchRunChosen);
    // Keys people expect, beside the menus' own (whose texts stay as they are):
    // Ctrl+F the full search, Ctrl+Q as Quit, each its entry's own, so the
    // menu shows it and a screen reader says it with the entry. F5, Alt+Up
    // and Backspace are the trio's.
    ui->mnuFullSearch->setShortcut(QKeySequence::Find);
    ui->mnuQuit->setShortcut(QuitKey());
}

BrowserWindow::StepResult BrowserWindow::retryingStep(const std::function<bool()> &stepWorks)
{
    while (!stepWorks()) {
        if (!AskRetryReadingDrive(this, Shared().SavedDrive))
            return StepResult::Cancelled;
    }
    return StepResult::Done;
}

void BrowserWindow::load()
{
    SharedState &s = Shared();
    // The load sequence moves the lists and reports failures itself.
    m_trio->setFollowsDrive(false);
    const auto loaded = qScopeGuard([this] { m_trio->setFollowsDrive(true); });
    setWindowTitle(ProgramTitle);
    CenterOnScreen(this);
    setAcceptDrops(true); // files dropped from the file manager
    ui->mnuBatchEdit->setChecked(true);
    s.ShowHidden = false;
    s.ShowSystem = false;
    showFileKinds();

    SetBackColor(ui->Label2, WindowGrey);
    ui->Panel3D7->setBackColor(WindowGrey);
    ui->Panel3D6->setBackColor(WindowGrey);
    SetBackColor({ui->Text1, ui->File1, ui->Drive1, ui->Dir1, ui->Combo1}, Qt::white);
    SetForeColor(ui->Label2, TextBlue);
    for (QLabel *label : {ui->Label1, ui->Label3, ui->Label4})
        AutoSizeLabel(label);

    ui->Text1->setText(s.SavedPattern.isEmpty() ? ui->File1->pattern() : s.SavedPattern);

    {
        // Filling the list picks no entry: the first insert would otherwise
        // make entry 0 current and apply it.
        const QSignalBlocker quiet(ui->Combo1);
        for (const QString &entry : BrowserTypeEntries())
            AddSortedItem(ui->Combo1, entry);
        ui->Combo1->setCurrentIndex(-1);
    }

    setStatus(QStringLiteral("Double-Click a File Name to Examine."));
    ui->Drive1->setFocus();

    // A folder or file named on the command line takes the saved folder's place.
    const std::optional<StartLocation> start = TakeStartLocation();
    if (!start && !s.SavedDrive.isEmpty()) {
        // The saved drive, then the saved directory. A drive that cannot be
        // read asks Retry or Cancel; Cancel ends the load sequence here.
        const StepResult drive = retryingStep([&] {
            if (!ui->Drive1->setDrive(s.SavedDrive)) {
                ui->Drive1->refresh(); // it may have been mounted since
                if (!ui->Drive1->setDrive(s.SavedDrive))
                    return false;
            }
            return ui->Dir1->setPath(DriveCurrentDirectory(ui->Drive1->mountPath())) == 0;
        });
        if (drive == StepResult::Cancelled)
            return;
        const StepResult directory = retryingStep([&] {
            // A directory that no longer exists is skipped; only a drive
            // that cannot be read counts as a failure of this step (its
            // current directory opened again, as any folder is, beside the
            // window).
            return ui->Dir1->setPath(s.SavedDirectory) == 0 ||
                   ui->Dir1->setPath(DriveCurrentDirectory(ui->Drive1->mountPath())) == 0;
        });
        if (directory == StepResult::Cancelled)
            return;
    }

    if (s.SavedTypeIndex.isEmpty()) {
        ui->Combo1->setCurrentIndex(0);
    } else if (const auto index = s.SavedTypeIndex.toIndex();
               index && *index >= 0 && *index < ui->Combo1->count()) {
        ui->Combo1->setCurrentIndex(*index);
    }
    if (start)
        openAt(*start);
}

void BrowserWindow::openAt(const StartLocation &start)
{
    if (!start.file.isEmpty()) {
        showInBrowser(start.folder.child(start.file)); // highlighted, shown by the pattern
        return;
    }
    if (ui->Dir1->setPath(start.folder.text()) == 0)
        ui->Drive1->setDrive(DriveOfPath(ui->Dir1->path(), ui->Drive1->volumes()));
}

void BrowserWindow::setStatus(const QString &text)
{
    // The status line sizes itself to its text and stays centred on its panel.
    ui->Label2->setText(text);
    AutoSizeLabel(ui->Label2);
    ui->Label2->move((ui->Panel3D6->width() - ui->Label2->width()) / 2, ui->Label2->y());
}

void BrowserWindow::onFileDoubleClicked()
{
    const FilePath file = questionFile();
    if (file.isEmpty())
        return;
    FileOpening::Start(
        {{file}, &MainWindowFileTypes(), std::nullopt, this, false, {}, [this](const FilePath &) {
             // The question dialog reads the file from this list
             // itself when answered.
             SharedState &s = Shared();
             s.MainWindowHandle = IdentityOf(this);
             s.QuestionCaller = s.MainWindowHandle;
             ShowQuestion();
         }});
}

namespace {

QList<FilePath> localPaths(const QMimeData *data)
{
    QList<FilePath> paths;
    if (!data)
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths.append(FilePath::fromUrl(url));
    }
    return paths;
}

} // namespace

void BrowserWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!localPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void BrowserWindow::dropEvent(QDropEvent *event)
{
    const QList<FilePath> paths = localPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    openDroppedFiles(paths);
}

void BrowserWindow::openDroppedFiles(const QList<FilePath> &paths)
{
    // All paths are taken first, then handled in the order of the drop. The
    // question reads FileToOpen when it is answered: it must concern a file
    // of an unlisted type, not whichever file of the drop came last.
    auto lastUnlisted = std::make_shared<FilePath>();
    FileOpening::Start({paths, &MainWindowFileTypes(), std::nullopt, this, false,
                        [lastUnlisted](const FilePath &path) {
                            Shared().FileToOpen = lastUnlisted->isEmpty() ? path : *lastUnlisted;
                        },
                        [lastUnlisted](const FilePath &path) {
                            *lastUnlisted = path;
                            SharedState &s = Shared();
                            s.FileToOpen = path;
                            s.QuestionCaller = DroppedFileMarker;
                            ShowQuestion();
                        }});
}

void BrowserWindow::onQuit()
{
    SharedState &s = Shared();
    s.SavedPattern = ui->Text1->text();
    s.SavedDrive = ui->Drive1->drive();
    s.SavedDirectory = ui->Dir1->path();
    s.SavedTypeIndex.setNumber(ui->Combo1->currentIndex());
    close();
    CloseEveryWindow(); // Quit ends the program: the search window and any other go with it
    QString error;
    if (!WriteSettingsWaiting(WriteWaitMilliseconds, &error)) {
        // The window is already gone; the user must still learn that the
        // state was not saved.
        ShowMessageBox(nullptr, {QStringLiteral("The settings could not be written to %1:\n%2")
                                     .arg(DisplayFileName(SettingsFilePath()), error),
                                 ProgramTitle, QMessageBox::Warning, QMessageBox::Ok});
    }
}

void BrowserWindow::onSetup()
{
    ShowWindow<SetupDialog>();
}

void BrowserWindow::onFullSearch()
{
    ShowWindow<SearchWindow>(); // beside this window, without blocking it
}

void BrowserWindow::onAbout()
{
    ShowWindow<AboutBox>();
}

// The entry's own check mark flips as the entry is chosen.
void BrowserWindow::onShowHiddenToggled()
{
    SharedState &s = Shared();
    s.ShowHidden = !s.ShowHidden;
    showFileKinds();
}

void BrowserWindow::onShowSystemFilesToggled()
{
    SharedState &s = Shared();
    s.ShowSystem = !s.ShowSystem;
    showFileKinds();
}

void BrowserWindow::showFileKinds()
{
    // The switches are the shared values; the file list only follows them.
    const SharedState &s = Shared();
    ui->File1->setShowHidden(s.ShowHidden);
    ui->File1->setShowSystem(s.ShowSystem);
}

void BrowserWindow::onBatchEditChosen()
{
    ui->mnuRun->setChecked(false);
    Shared().BatchMode = BatchFiles::Edit;
}

void BrowserWindow::onBatchRunChosen()
{
    ui->mnuBatchEdit->setChecked(false);
    Shared().BatchMode = BatchFiles::Run;
}
