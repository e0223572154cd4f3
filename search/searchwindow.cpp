// SPDX-License-Identifier: MIT
#include "search/searchwindow.h"
#include "controls/currentfolders.h"
#include "ui_WinSeek.h"

#include "controls/directorylistbox.h"
#include "controls/drivelistbox.h"
#include "controls/filelistbox.h"
#include "controls/listbox.h"
#include "controls/longlistbox.h"
#include "controls/look.h"
#include "controls/messagebox.h"
#include "controls/pathlistmodel.h"
#include "controls/screenreaders.h"
#include "controls/windows.h"
#include "dialogs/unknowntypequestion.h"
#include "shared/filebrowsing.h"
#include "shared/fileentries.h"
#include "shared/fileopening.h"
#include "shared/filetypes.h"
#include "shared/sharedroutines.h"
#include "shared/sharedstate.h"
#include "shared/windowdirectory.h"
#include "system/files/files.h"
#include "system/names/filenames.h"
#include "system/programs/programs.h"
#include "system/walk/backgroundwalk.h"
#include "system/walk/rememberedtrees.h"
#include "system/walk/treewalk.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

int turnMilliseconds()
{
    const int turn = SearchWindow::tunings().turnMilliseconds;
    return turn >= 0 ? turn : SearchWindow::DefaultTurnMilliseconds;
}

qsizetype mostRowsABatch()
{
    const qsizetype rows = SearchWindow::tunings().rowsABatch;
    return rows > 0 ? rows : SearchWindow::DefaultMostRowsABatch;
}

WalkMode walkMode()
{
    return SearchWindow::tunings().oneFolderAtATime ? WalkMode::Sequential : WalkMode::ReadAhead;
}

RememberedTrees *walkMemory()
{
    return SearchWindow::tunings().forgetsTrees ? nullptr : &RememberedTrees::Program();
}

// Message boxes of this window without a title of their own.
void ShowPlainMessage(QWidget *window, const QString &text)
{
    ShowMessageBox(window, {text, ProgramTitle, QMessageBox::NoIcon, QMessageBox::Ok});
}

QString skipReason(LeftOut why)
{
    if (why.hidden)
        return QStringLiteral("hidden");
    switch (why.error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("unreadable");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("removed during the search");
    case EXDEV:
        return QStringLiteral("another volume");
    default:
        return ErrnoText(why.error);
    }
}

// The count's tooltip: whether the search saw every folder below its start,
// and where it stopped when it ended early.
QString skippedFoldersText(const QList<QPair<QString, LeftOut>> &skipped,
                           SearchWindow::SearchEnd end, const QString &endedIn)
{
    QStringList lines;
    switch (end) {
    case SearchWindow::SearchEnd::Whole:
        if (skipped.isEmpty())
            return QStringLiteral(
                "No folder was skipped: every folder below the start was searched.");
        break;
    case SearchWindow::SearchEnd::Cancelled:
        lines << QStringLiteral("The search was cancelled at %1: it and the folders after it "
                                "were not searched.")
                     .arg(DisplayFileName(endedIn));
        break;
    case SearchWindow::SearchEnd::ListFull:
        lines << QStringLiteral("The list was full at %1: the rest of it and the folders after it "
                                "were not searched.")
                     .arg(DisplayFileName(endedIn));
        break;
    }
    if (skipped.isEmpty())
        return lines.join(u'\n');
    constexpr int Named = 10;
    lines << (skipped.size() == 1 ? QStringLiteral("1 folder was skipped:")
                                  : QStringLiteral("%1 folders were skipped:").arg(skipped.size()));
    for (const auto &[folder, why] : skipped.first(std::min<qsizetype>(skipped.size(), Named)))
        lines.append(QStringLiteral("%1 (%2)").arg(DisplayFileName(folder), skipReason(why)));
    if (skipped.size() > Named)
        lines.append(QStringLiteral("and %1 more").arg(skipped.size() - Named));
    return lines.join(u'\n');
}

} // namespace

SearchWindow::Tunings &SearchWindow::tunings()
{
    static Tunings t;
    return t;
}

qsizetype SearchWindow::ListCapacity()
{
    const qsizetype capacity = tunings().listCapacity;
    return capacity > 0 ? capacity : DefaultListCapacity;
}

SearchWindow::SearchWindow(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::WinSeek>()), m_found(new PathListModel(this))
{
    ui->setupUi(this);
    // The hidden file list only carries the pattern and the start directory:
    // reading a huge start directory's names at every key typed would be waste.
    ui->filList->setListsNames(false);
    m_trio = new FileBrowserTrio({this, ui->drvList, ui->dirList, ui->filList, ui->txtSearchSpec},
                                 FileBrowserTrio::UnreadableDrive::SpringBack);
    ui->lstFoundFiles->setModel(m_found);
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, &SearchWindow::showFound);
    FixWindowFrame(this, WindowFrame::DialogWithCloseBox);
    WindowDirectory::enterSearch(this, this);
    wireHandlers();
    load();
    // What earlier runs remembered of the trees, read while the user types.
    if (RememberedTrees *memory = walkMemory())
        memory->loadBeside();
}

SearchWindow::~SearchWindow() = default;

void SearchWindow::wireHandlers()
{
    // Ctrl+Q quits from here too, as the browser's Quit does.
    connect(new QShortcut(QuitKey(), this), &QShortcut::activated, this,
            &WindowDirectory::QuitProgram);
    // The drive, directory and pattern handlers are the trio's.
    ui->txtSearchSpec->installEventFilter(this);             // onPatternFocused
    ui->dirList->installEventFilter(this);                   // onDirectoryListLeft
    ui->Picture2->installEventFilter(this);                  // onResultsPageDoubleClicked
    ui->lstFoundFiles->viewport()->installEventFilter(this); // a use of the results
    connect(ui->cmdSearch, &QPushButton::clicked, this, &SearchWindow::onSearchClicked);
    connect(ui->cmdExit, &QPushButton::clicked, this, &SearchWindow::onExitClicked);
    connect(ui->lstFoundFiles, &LongListBox::dblClick, this,
            &SearchWindow::onFoundFileDoubleClicked);
    new FileEntryActions({ui->lstFoundFiles, &SearchWindowFileTypes(),
                          [this](int row) { return m_found->filePath(row); },
                          [this] { onFoundFileDoubleClicked(); },
                          [] { return static_cast<BrowserTarget *>(WindowDirectory::browser()); }});
}

void SearchWindow::load()
{
    CenterOnScreen(this);
    SetBackColor({ui->txtSearchSpec, ui->drvList, ui->dirList, ui->filList, ui->lstFoundFiles},
                 Qt::white);
    SetBackColor({ui->Picture1, ui->Label1}, WindowGrey);
    ui->Picture2->move(0, 0);
    ui->Picture2->resize(width(), ui->Picture2->height());
    SetBackColor({ui->Picture2, ui->lblCount, ui->lblCriteria, ui->lblfound}, WindowGrey);
    ui->Picture1->move(0, 0);
    ui->Picture1->resize(width(), ui->Picture1->height());
    // The hint is MS Sans Serif 9.75 pt, a size a layout file cannot hold.
    ui->Label1->setFont(ClassicFont(QStringLiteral("MS Sans Serif"), 9.75, false));
    SetForeColor(ui->Label1, TextBlue);
    for (auto *frame : {ui->Panel3D1, ui->Panel3D2, ui->Panel3D3, ui->Panel3D4})
        frame->setBackColor(WindowGrey);
    // A screen reader names the pages; the results page is a Tab stop of
    // its own (a double-click on it opens the browser's file), the criteria
    // page, which does nothing of its own, is not.
    ui->Picture1->setAccessibleName(QStringLiteral("Search Criteria page"));
    ui->Picture2->setAccessibleName(QStringLiteral("Files Found page"));
    SpokenByAnother(ui->lblfound); // the count speaks its words
    showCount();
    ui->cmdSearch->setFocus();
}

FilePath SearchWindow::questionFile() const
{
    return m_found->filePath(ui->lstFoundFiles->listIndex());
}

bool SearchWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->txtSearchSpec && event->type() == QEvent::FocusIn) {
        onPatternFocused();
    } else if (watched == ui->dirList && event->type() == QEvent::FocusOut) {
        // Focus that moves to another window leaves the list as it is.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            onDirectoryListLeft();
    } else if (watched == ui->lstFoundFiles->viewport() &&
               event->type() == QEvent::MouseButtonPress) {
        // The user is at the results: an "E&xit" pressed now is meant.
        m_captionChanged.invalidate();
    } else if (watched == ui->Picture2 && event->type() == QEvent::MouseButtonDblClick) {
        // The page's own background: not its list, its frame or its labels.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!ui->Picture2->childAt(mouse->position().toPoint()))
            onResultsPageDoubleClicked();
    }
    return QWidget::eventFilter(watched, event);
}

void SearchWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the focused button, elsewhere the default button; the
    // lists take their own Enter and never let it come here.
    if (ClickButtonOnEnter(this, event, ui->cmdSearch))
        return;
    if (event->key() == Qt::Key_Escape && m_state == State::Searching) {
        onExitClicked(); // as Cancel
        return;
    }
    QWidget::keyPressEvent(event);
}

void SearchWindow::closeEvent(QCloseEvent *event)
{
    cancelSearch(); // nothing to wait for: the walk goes its own way
    event->accept();
}

void SearchWindow::onPatternFocused()
{
    // After the event, so that a click into the box does not undo the selection.
    QTimer::singleShot(0, ui->txtSearchSpec, &QLineEdit::selectAll);
}

void SearchWindow::onDirectoryListLeft()
{
    // Nothing highlighted leaves the list where it is, as the current path would.
    if (const QString highlighted = ui->dirList->highlightedPath(); !highlighted.isEmpty())
        ui->dirList->setPath(highlighted);
}

void SearchWindow::onSearchClicked()
{
    switch (m_state) {
    case State::Searching:
        return; // the lists are the search's; a second search must not start
    case State::Results:
        returnToCriteria();
        ui->txtSearchSpec->setFocus();
        return;
    case State::Criteria:
        break;
    }
    if (const std::optional<int> entry = ui->dirList->highlightedEntry(); entry && *entry != -1) {
        // A highlighted subdirectory is opened first; the next press searches it.
        const QString folder = ui->dirList->highlightedPath();
        if (const int error = ui->dirList->setPath(folder); error != 0) {
            // Without a word every press would do nothing again.
            ShowErrorMessage(this, QStringLiteral("The folder %1 cannot be searched: %2.")
                                       .arg(DisplayFileName(folder), ErrnoText(error)));
        }
        return;
    }
    setState(State::Searching);
    // A reader hears the first count once the search has run a while: one
    // that ends soon is heard once, at its end.
    m_countSpoken.start();
    m_countAnnounced.clear();
    // What the search finds is what was there as it read: the lists wait.
    setListsFollowDisk(false);
    const QString pattern = ui->txtSearchSpec->text();
    ui->filList->setPattern(pattern); // the list beside shows what the search looks for
    startSearch(ui->dirList->path(), FilePattern(pattern), ui->filList->listingOptions());
}

void SearchWindow::startSearch(const QString &directory, const FilePattern &pattern,
                               ListingOptions options)
{
    m_skipped.clear();
    m_end = SearchEnd::Whole;
    m_endedIn.clear();
    m_walk = std::make_unique<BackgroundWalk>(FilePath::fromText(directory), pattern, options,
                                              walkMode(), walkMemory());
    connect(m_walk.get(), &BackgroundWalk::ready, this, &SearchWindow::takeFound);
    connect(m_walk.get(), &BackgroundWalk::finished, this, &SearchWindow::finishSearch);
    m_sinceShown.start();
}

void SearchWindow::takeFound()
{
    // A turn's worth at a time: the window answers between two turns, and a
    // folder of a million files goes in a slice at a time.
    constexpr qsizetype Slice = 4096;
    // The clock every few reports (staging one takes a microsecond or two);
    // turns of no time at all take a report each.
    const int reportsALook = turnMilliseconds() > 0 ? 16 : 1;
    int sinceLook = 0;
    QElapsedTimer turn;
    turn.start();
    while (m_walk) {
        if (!m_report) {
            m_report = m_walk->take();
            m_reportFrom = 0;
            if (!m_report)
                break; // ready() or finished() comes when there is more
        }
        if (m_report->leftOut) {
            m_skipped.append({m_report->directory.text(), *m_report->leftOut});
            doneWithReport();
        } else {
            const NameList &files = *m_report->files;
            const qsizetype room = ListCapacity() - m_found->size();
            const qsizetype left = files.size() - m_reportFrom;
            if (left > room) {
                // The list is full: what fits stays, and the search ends everywhere.
                m_found->stage(m_report->directory, m_report->files, m_reportFrom, room);
                m_end = SearchEnd::ListFull;
                m_endedIn = m_report->directory.text();
                stopWalk();
                showFound();
                ShowPlainMessage(
                    this, QStringLiteral("You've filled the listbox. Search being abandoned..."));
                finishSearch();
                return;
            }
            const qsizetype unshown = m_found->size() - m_found->rowCount();
            const qsizetype count =
                std::min({Slice, left, std::max<qsizetype>(1, mostRowsABatch() - unshown)});
            m_found->stage(m_report->directory, m_report->files, m_reportFrom, count);
            m_reportFrom += count;
            if (m_reportFrom >= files.size())
                doneWithReport();
        }
        if (m_found->size() - m_found->rowCount() >= mostRowsABatch())
            showFound();
        if (++sinceLook < reportsALook)
            continue;
        sinceLook = 0;
        if (m_sinceShown.elapsed() >= BatchMilliseconds)
            showFound();
        if (turn.elapsed() >= turnMilliseconds()) {
            QMetaObject::invokeMethod(this, &SearchWindow::takeFound, Qt::QueuedConnection);
            return;
        }
    }
    // Rows that came slowly are shown at the batch's time all the same.
    if (m_walk && !m_showTimer.isActive())
        m_showTimer.start(BatchMilliseconds);
}

void SearchWindow::showFound()
{
    m_found->commit();
    showCount();
    m_sinceShown.restart();
}

void SearchWindow::doneWithReport()
{
    if (m_report && m_walk)
        m_walk->giveBack(std::move(*m_report));
    m_report.reset();
}

void SearchWindow::stopWalk()
{
    doneWithReport();
    m_walk.reset(); // which cancels it: a walk never waits for, and never is waited for
    m_showTimer.stop();
}

void SearchWindow::cancelSearch()
{
    // Without a walk the search is ending already (the full list's message).
    if (m_state != State::Searching || !m_walk)
        return;
    // What was handed over is kept; the folder of the first result not yet
    // taken, or the one the walk is reading, is where the search stopped.
    m_end = SearchEnd::Cancelled;
    m_endedIn = (m_report ? m_report->directory : m_walk->position()).text();
    finishSearch();
}

void SearchWindow::finishSearch()
{
    stopWalk();
    m_found->commit();
    ui->filList->setPath(ui->dirList->path());
    setListsFollowDisk(true);
    setState(State::Results);
    showCount(CountHeard::AtEnd); // the count as the search left it
    ui->cmdSearch->setFocus();
}

void SearchWindow::showCount(CountHeard heard)
{
    const QString count = QString::number(m_found->rowCount());
    ui->lblCount->setText(count);
    // A screen reader hears the count with the words beside it: while a
    // search runs now and then, not at every batch, and once at its end,
    // wherever its focus is.
    const QString spoken = QStringLiteral("Files Found: %1").arg(count);
    const bool due = m_state != State::Searching || !m_countSpoken.isValid() ||
                     m_countSpoken.elapsed() >= CountSpokenMilliseconds;
    if (due && ui->lblCount->accessibleName() != spoken)
        ui->lblCount->setAccessibleName(spoken);
    if (heard == CountHeard::AtEnd ||
        (m_state == State::Searching && due && spoken != m_countAnnounced)) {
        AnnounceToScreenReaders(this, spoken);
        m_countAnnounced = spoken;
        m_countSpoken.start();
    }
    ui->lblCount->setToolTip(PlainToolTip(skippedFoldersText(m_skipped, m_end, m_endedIn)));
}

void SearchWindow::onExitClicked()
{
    if (m_state == State::Searching) {
        // Cancel: at once, keeping what has been found.
        cancelSearch();
        return;
    }
    // A press meant for Cancel that comes just after a search ended by itself
    // must not close the window and throw its results away.
    if (m_captionChanged.isValid() && m_captionChanged.elapsed() < ExitGuardMilliseconds)
        return;
    close();
}

void SearchWindow::setListsFollowDisk(bool on)
{
    ui->dirList->setFollowsDisk(on);
    ui->filList->setFollowsDisk(on);
}

void SearchWindow::setState(State state)
{
    // The page and the buttons' captions follow the state, never the other
    // way round: what a button does is decided by the state alone.
    m_state = state;
    m_captionChanged.invalidate();
    switch (state) {
    case State::Criteria:
        ui->Picture2->hide();
        ui->cmdSearch->setText(QStringLiteral("&Search"));
        ui->cmdExit->setText(QStringLiteral("E&xit"));
        ui->Picture1->show();
        break;
    case State::Searching:
        ui->Picture1->hide();
        ui->Picture2->show();
        ui->cmdExit->setText(QStringLiteral("Cancel"));
        break;
    case State::Results:
        ui->cmdSearch->setText(QStringLiteral("&Reset"));
        ui->cmdExit->setText(QStringLiteral("E&xit"));
        m_captionChanged.start(); // "Cancel" became "E&xit" in the same place
        break;
    }
}

void SearchWindow::returnToCriteria()
{
    m_found->clear();
    showCount();
    m_end = SearchEnd::Whole;
    m_endedIn.clear();
    setState(State::Criteria);
    const QString start = ProgramCurrentDirectory().text();
    ui->dirList->setPath(start);
    ui->drvList->setDrive(DriveOfPath(start, ui->drvList->volumes()));
}

void SearchWindow::onFoundFileDoubleClicked()
{
    const FilePath path = questionFile();
    if (path.isEmpty())
        return;
    // Removed since it was found, or too long a path for any program to be
    // handed: said so, and nothing is handed to a helper.
    FileOpening::Start(
        {{path}, &SearchWindowFileTypes(), std::nullopt, this, true, {}, [this](const FilePath &) {
             // The question reads this window's selected entry
             // when it is answered.
             SharedState &s = Shared();
             s.SearchWindowHandle = IdentityOf(this);
             s.QuestionCaller = s.SearchWindowHandle;
             ShowQuestion();
         }});
}

// The "HI THERE" box and the two fixed programs below are the design's own,
// kept on purpose: this is not dead code to be tidied away.
void SearchWindow::onResultsPageDoubleClicked()
{
    ShowPlainMessage(this, QStringLiteral("HI THERE"));
    // The main window's selected file, read from its file list.
    const BrowserInterface *main = WindowDirectory::browser();
    if (!main)
        return;
    const FilePath fullPath = main->questionFile();
    const QString name = fullPath.name();
    // The picture types are the table's viewer row, taken by the last four
    // characters as they stand; the text types are this handler's own.
    static const QStringList texts = {".ini", ".bat", ".cpp", ".txt"};
    // The two programs are named as they always were; the path is one
    // argument and no shell is involved, so no name can change what runs.
    // A program that cannot be started is ignored.
    if (SearchWindowFileTypes().actionFor(name.right(4)) == FileAction::OpenInViewer)
        StartProgram(FilePath::fromLocalBytes("C:\\lview2\\lviewp1b.exe"), {fullPath.localBytes()});
    else if (texts.contains(name.right(4)))
        StartProgram(FilePath::fromLocalBytes("notepad.exe"), {fullPath.localBytes()});
}
