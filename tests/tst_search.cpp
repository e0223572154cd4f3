// SPDX-License-Identifier: MIT
#include "browser/browserwindow.h"
#include "controls/currentfolders.h"
#include "controls/directorylistbox.h"
#include "controls/drivelistbox.h"
#include "controls/filelistbox.h"
#include "controls/longlistbox.h"
#include "controls/pathlistmodel.h"
#include "controls/windows.h"
#include "dialogs/unknowntypequestion.h"
#include "fixture.h"
#include "recorder.h"
#include "search/searchwindow.h"
#include "searching.h"
#include "shared/sharedroutines.h"
#include "system/files/files.h"
#include "system/walk/treewalk.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Looks the label up by its object name each time instead of keeping a pointer, so a helper call
// is right for whichever window it is given. The text is a plain number: the tests compare it with
// "0", "4" and the like, or turn it into an int.
QLabel *count(SearchWindow *w)
{
    return Control<QLabel>(w, "lblCount");
}

LongListBox *found(SearchWindow *w)
{
    return Control<LongListBox>(w, "lstFoundFiles");
}

// Gives the text the list displays, top row first, so a comparison with it checks order as well as
// content. Displayed text can differ from the bytes on disk, as the case with a name that is not
// UTF-8 shows.
QStringList entries(SearchWindow *w)
{
    QStringList list;
    const QAbstractItemModel *model = found(w)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        list << model->index(row, 0).data().toString();
    return list;
}

// The text comes back with its mnemonic mark, so expected values are written "&Reset" or "E&xit",
// but "Cancel", which has none.
QString caption(SearchWindow *w, const char *button)
{
    return Control<QPushButton>(w, button)->text();
}

// Runs `step` at every run of pending events, with the number of the run.
class EachEventRun : public QObject
{
public:
    explicit EachEventRun(std::function<void(int)> step) : m_step(std::move(step))
    {
        // An interval of zero makes the timer fire whenever the event loop has worked off what was
        // pending. Nothing fires while the code under test keeps the loop from running, so a step
        // stands for a moment in which the user could act.
        m_timer.setInterval(0);
        // The number is raised before the call, so the first run is 1. Runs count from
        // construction, including those before a search has begun, which is why the steps passed
        // in ask searching() first.
        connect(&m_timer, &QTimer::timeout, this, [this] { m_step(++m_runs); });
        m_timer.start();
    }

private:
    // Declared before the timer and so destroyed after it: no timeout can reach a step that is
    // already gone. The steps capture locals by reference, so a test declares those locals before
    // its EachEventRun.
    std::function<void(int)> m_step;
    QTimer m_timer;
    int m_runs = 0;
};

} // namespace

// Drives the search window through its real controls, found by object name, and checks what the
// user would see. init() builds a small folder tree and recording helper programs for each test.
// Most tests then let SearchIn() run a whole search and read the list, the count and the captions,
// while those that interfere with a running search add an EachEventRun beforehand. Message boxes
// are read from fx->boxes, and helper launches from the recorders. The window's tunings outlast a
// window, so a test that changes one relies on cleanup() or on its own guard to put it back.
class TestSearch : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls these two by name around each test function, and around each data row of those
    // with a _data function. cleanup() also runs after a failed check, so what it resets does not
    // leak into the next test.
    void init();
    void cleanup();
    void layout();
    void openedFromTheMainWindowOnce();
    void resultsDeepestFirstOwnFilesLast_data();
    void resultsDeepestFirstOwnFilesLast();
    void namesEqualButForCaseKeepTheListsOrder();
    void cancelKeepsWhatWasFound();
    void bigFolderGoesInBySlices();
    void escapeCancelsAndExitWaitsAMoment_data();
    void escapeCancelsAndExitWaitsAMoment();
    void homeAndEndInTheFoundList();
    void secondPressDuringASearchDoesNothing();
    void searchStartsWhenPressed_data();
    void searchStartsWhenPressed();
    void fullListEndsTheSearchOnce();
    void resetReturnsToTheCriteria();
    void highlightedSubdirectoryOpensFirst();
    void directoryListTakesItsHighlightOnLosingFocus();
    void patternBoxSelectsAllOnFocus();
    void unreadableDriveSpringsBackSilently();
    void unreadableDirectoryIsSkipped();
    void unreadableHighlightedFolderIsTold();
    void fileBeyondThePathLimitIsFoundButNotOpened();
    void doubleClickOpensByTheSearchTable_data();
    void doubleClickOpensByTheSearchTable();
    void enterOnAnEntryOpensItAndKeepsTheResults();
    void foundFileThatCannotBeOpenedIsTold_data();
    void foundFileThatCannotBeOpenedIsTold();
    void nameThatIsNotUtf8IsFoundAndOpenedByItsBytes();
    void waveWithoutSoundDevice();
    void questionTakesTheSelectionAtAnswerTime();
    void backgroundDoubleClick();

private:
    std::unique_ptr<WindowFixture> fx;
    // Each records the arguments it was started with, so a test can tell which helper was launched
    // and with what. Their files lie in the folder of fx, so init() makes them after it.
    std::unique_ptr<Recorder> viewer, editor, archiver;
};

// The order matters: the recorders need the fixture's folder, and useHelpers() needs the
// recorders' paths. Everything goes under fx->files, with the helpers in bin, so a search of P
// cannot come upon them.
void TestSearch::init()
{
    fx = std::make_unique<WindowFixture>();
    viewer = std::make_unique<Recorder>(fx->files, "bin/viewer");
    editor = std::make_unique<Recorder>(fx->files, "bin/editor");
    archiver = std::make_unique<Recorder>(fx->files, "bin/archiver");
    fx->useHelpers(viewer->path(), editor->path(), archiver->path());
    // Events run at every folder, so a small tree gives the user moments to act.
    SearchWindow::tunings().turnMilliseconds = 0;
    // The tree to search; the helpers' folder lies beside it.
    fx->files.file("P/A/a.txt");
    fx->files.file("P/B/b.txt");
    // The upper-case ending shows that patterns ignore case: "*.txt" has to find this file too.
    fx->files.file("P/B/deeper/d.TXT");
    fx->files.file("P/p.txt");
    fx->files.file("P/readme.doc");
    // This file, the one in .cache and the pipe below all have names matching "*.txt", yet none
    // belongs in the results. That leaves four matches in P for "*.txt": a.txt, b.txt, d.TXT and
    // p.txt.
    fx->files.file("P/.hidden.txt");
    fx->files.file("P/.cache/c.txt");
    fx->files.fifo("P/pipe.txt");
    const QString data = fx->files.path();
    // The source is called after init() has returned, so it holds its own copy of the path. Naming
    // the test folder as a volume gives the drive list a second entry that exists on any machine.
    SetVolumeSource([data] { return QList<Volume>{{"/", ""}, {data, "DATA"}}; });
}

// Windows close before the fixture goes, so none is left showing a folder that is being taken
// away. rowsABatch is not reset here: the one test that sets it has its own guard.
void TestSearch::cleanup()
{
    SearchWindow::tunings().listCapacity = 0;
    SearchWindow::tunings().turnMilliseconds = -1;
    CloseAllWindows();
    fx.reset();
}

void TestSearch::layout()
{
    SearchWindow *w = ShowWindow<SearchWindow>();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QString("The Trawler - Full Search"));
    QCOMPARE(w->size(), QSize(271, 236));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // Two pages in one place, the criteria page showing.
    auto *criteria = Control<QWidget>(w, "Picture1");
    auto *results = Control<QWidget>(w, "Picture2");
    QCOMPARE(criteria->pos(), QPoint(0, 0));
    QCOMPARE(results->pos(), QPoint(0, 0));
    QCOMPARE(criteria->width(), w->width());
    QCOMPARE(results->width(), w->width());
    QVERIFY(criteria->isVisible());
    QVERIFY(!results->isVisible());
    QVERIFY(!Control<QWidget>(w, "filList")->isVisible());
    QCOMPARE(Control<QLineEdit>(w, "txtSearchSpec")->text(), QString("*.*"));
    QCOMPARE(count(w)->text(), QString("0"));
    QCOMPARE(caption(w, "cmdSearch"), QString("&Search"));
    QCOMPARE(caption(w, "cmdExit"), QString("E&xit"));
    QVERIFY(Control<QPushButton>(w, "cmdSearch")->isDefault());
    QCOMPARE(w->focusWidget(), Control<QWidget>(w, "cmdSearch"));
    // The focus order, the hidden results page skipped.
    QStringList order;
    QWidget *at = Control<QWidget>(w, "cmdSearch");
    // The focus chain is a ring. Five widgets take the Tab key here, so seven steps go once round
    // and repeat the first two, which proves that the ring closes in the right place.
    for (int i = 0; i < 7; ++i, at = at->nextInFocusChain()) {
        // Passes over widgets that Tab would pass over: those without tab focus, such as labels,
        // and those not visible within the window.
        while (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisibleTo(w))
            at = at->nextInFocusChain();
        order << at->objectName();
    }
    QCOMPARE(order, (QStringList{"cmdSearch", "cmdExit", "txtSearchSpec", "dirList", "drvList",
                                 "cmdSearch", "cmdExit"}));
    // The hint box: white top and left, black bottom and right, around the blue text.
    const QRect hint = Control<QWidget>(w, "Label1")->geometry();
    QVERIFY(QRect(144, 64, 121, 97).contains(hint));
    QCOMPARE(Control<QWidget>(w, "Label1")->palette().color(QPalette::WindowText),
             QColor(0, 0, 255));
    // Both start at the program's current directory.
    QCOMPARE(Control<DirectoryListBox>(w, "dirList")->path(), ProgramCurrentDirectory().text());
}

// The second trigger comes after a finished search. A window made anew would have another address,
// or would show "&Search" and a count of 0, so the pointer, the caption and the count together
// prove that the first one was kept.
void TestSearch::openedFromTheMainWindowOnce()
{
    BrowserWindow *main = ShowWindow<BrowserWindow>();
    Control<QAction>(main, "mnuFullSearch")->trigger();
    SearchWindow *w = LoadedWindow<SearchWindow>();
    QVERIFY(w);
    QVERIFY(LoadedWindow<BrowserWindow>()); // beside it, not instead of it
    SearchIn(*fx, fx->files.path("P"), "*.txt");
    Control<QAction>(main, "mnuFullSearch")->trigger();
    QCOMPARE(LoadedWindow<SearchWindow>(), w); // brought forward as it is
    QCOMPARE(caption(w, "cmdSearch"), QString("&Reset"));
    QCOMPARE(count(w)->text(), QString("4"));
}

// Qt Test calls a _data function before init(), when there is no fixture yet. The rows therefore
// give paths relative to its folder, and the test itself turns them into full ones.
void TestSearch::resultsDeepestFirstOwnFilesLast_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected"); // below the fixture's folder
    // P holds A and B. B, the last, goes first, and within it deeper comes before B's own b.txt.
    // Then follows A, and P's own p.txt closes the list.
    QTest::newRow("subdirectories last to first, own files last")
        << "P"
        << "*.txt" << QStringList{"P/B/deeper/d.TXT", "P/B/b.txt", "P/A/a.txt", "P/p.txt"};
    QTest::newRow("every file, in the file list's order")
        << "P"
        << "*.*"
        << QStringList{"P/B/deeper/d.TXT", "P/B/b.txt", "P/A/a.txt", "P/p.txt", "P/readme.doc"};
    QTest::newRow("no subdirectories") << "P/A"
                                       << "*.*" << QStringList{"P/A/a.txt"};
    // An empty result is still a finished search: the results page shows, with a count of 0 and
    // "&Reset" on the button.
    QTest::newRow("no match") << "P"
                              << "*.zip" << QStringList{};
    // Patterns are split at the semicolon and the space after it does not count. "*.doc" takes
    // readme.doc and "d.*" takes d.TXT; the order of the results follows the folders, not the
    // patterns.
    QTest::newRow("several patterns")
        << "P"
        << "*.doc; d.*" << QStringList{"P/B/deeper/d.TXT", "P/readme.doc"};
}

void TestSearch::resultsDeepestFirstOwnFilesLast()
{
    QFETCH(QString, start);
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    SearchWindow *w = SearchIn(*fx, fx->files.path(start), pattern);
    QStringList want;
    for (const QString &e : std::as_const(expected))
        want << fx->files.path(e);
    QCOMPARE(entries(w), want);
    QCOMPARE(count(w)->text(), QString::number(want.size()));
    QVERIFY(Control<QWidget>(w, "Picture2")->isVisible());
    QVERIFY(!Control<QWidget>(w, "Picture1")->isVisible());
    QCOMPARE(caption(w, "cmdSearch"), QString("&Reset"));
    QCOMPARE(caption(w, "cmdExit"), QString("E&xit"));
    QCOMPARE(w->focusWidget(), Control<QWidget>(w, "cmdSearch"));
    // The criteria page's lists are back at the start directory.
    QCOMPARE(Control<DirectoryListBox>(w, "dirList")->path(), fx->files.path(start));
    QCOMPARE(Control<FileListBox>(w, "filList")->path(), fx->files.path(start));
    // Only the hidden folder was passed over, and that is said.
    using Skips = QList<QPair<QString, LeftOut>>;
    // The comparison is exact, so a folder skipped for another reason fails it as well.
    // P/.hidden.txt is not listed because the record is of folders, not files.
    const Skips hidden =
        start == "P" ? Skips{{fx->files.path("P/.cache"), LeftOut::Hidden()}} : Skips();
    QCOMPARE(w->skippedFolders(), hidden);
}

// The files are made in the opposite order to the one expected, so the order in which a folder
// happens to return them should not pass for sorting. Capital A (65) comes before small a (97)
// when the names differ in case alone.
void TestSearch::namesEqualButForCaseKeepTheListsOrder()
{
    fx->files.file("case/a.txt");
    fx->files.file("case/A.txt");
    SearchWindow *w = SearchIn(*fx, fx->files.path("case"), "*.TXT");
    QCOMPARE(entries(w), (QStringList{fx->files.path("case/A.txt"), fx->files.path("case/a.txt")}));
}

void TestSearch::cancelKeepsWhatWasFound()
{
    // The number is padded to two digits, so 7 gives d07 and the folders run from d00 to d39, each
    // with one match. The number of entries thus tells how many folders were searched.
    for (int i = 0; i < 40; ++i)
        fx->files.file(QString("big/d%1/f.txt").arg(i, 2, 10, QChar('0')));
    SearchWindow *w = ShowWindow<SearchWindow>();
    QStringList countsSeen;
    EachEventRun canceller([&](int run) {
        if (!w->searching())
            return;
        // Whenever the user can see it, the count equals the entries.
        countsSeen << count(w)->text();
        // A failed check in here leaves the lambda, not the test. Qt Test still records the
        // failure, and the search goes on to its end.
        QCOMPARE(count(w)->text().toInt(), found(w)->model()->rowCount());
        QCOMPARE(caption(w, "cmdExit"), QString("Cancel"));
        // The run has to fall within the search, which is why there are 40 folders and events run
        // at each. If it came too early or too late nothing would be clicked, all 40 files would
        // be found, and the check of n below would fail.
        if (run == 20)
            Click(w, "cmdExit");
    });
    SearchIn(*fx, fx->files.path("big"), "*.txt");
    const int n = found(w)->model()->rowCount();
    QVERIFY2(n > 0 && n < 40, qPrintable(QString::number(n)));
    QCOMPARE(count(w)->text(), QString::number(n));
    QCOMPARE(caption(w, "cmdSearch"), QString("&Reset"));
    QCOMPARE(caption(w, "cmdExit"), QString("E&xit"));
    QVERIFY(LoadedWindow<SearchWindow>()); // Cancel does not close
    // The count's tooltip says where it stopped, not that everything was searched.
    QVERIFY2(count(w)->toolTip().contains("The search was cancelled at "),
             qPrintable(count(w)->toolTip()));
}

void TestSearch::bigFolderGoesInBySlices()
{
    // One folder of many files: the window's events run while its files go
    // into the list, so Cancel stops it there, keeping the slices taken.
    const int n = 10000;
    for (int i = 0; i < n; ++i)
        fx->files.file(QString("wide/f%1.txt").arg(i));
    SearchWindow *w = ShowWindow<SearchWindow>();
    // The model is needed by its own type for size(), which QAbstractItemModel does not have. The
    // canceller asks it for the first entries taken in, and rowCount() gives the rows shown.
    const auto *model = qobject_cast<const PathListModel *>(found(w)->model());
    QVERIFY(model);
    // Lets the same canceller stay alive but idle for the second search. It is declared first
    // because the lambda refers to it.
    bool cancelling = true;
    EachEventRun canceller([&](int) {
        if (cancelling && w->searching() && model->size() > 0)
            Click(w, "cmdExit");
    });
    SearchIn(*fx, fx->files.path("wide"), "*.txt");
    const int shown = found(w)->model()->rowCount();
    QVERIFY2(shown > 0 && shown < n, qPrintable(QString::number(shown)));
    QCOMPARE(count(w)->text(), QString::number(shown));
    QVERIFY2(count(w)->toolTip().contains("cancelled at " + fx->files.path("wide")),
             qPrintable(count(w)->toolTip()));

    // Searched to its end, its rows are shown a bounded batch at a time (the
    // view does some work for every row shown), and all of them in order.
    Click(w, "cmdSearch"); // "Reset"
    SearchWindow::tunings().rowsABatch = 1000;
    const auto restore = qScopeGuard([] { SearchWindow::tunings().rowsABatch = 0; });
    // Created after the reset, so it holds insertions of the second search alone. Each record has
    // the parent, the first row and the last row, at 0, 1 and 2.
    QSignalSpy inserted(found(w)->model(), &QAbstractItemModel::rowsInserted);
    cancelling = false;
    SearchIn(*fx, fx->files.path("wide"), "*.txt");
    QCOMPARE(found(w)->model()->rowCount(), n);
    int next = 0;
    for (const QList<QVariant> &rows : std::as_const(inserted)) {
        // Each batch must start right where the one before ended. With rows 0 to 999 the
        // difference below is 999, just under the limit, and next becomes 1000. After the last
        // batch it equals n, so no row was left out or inserted twice.
        QCOMPARE(rows.at(1).toInt(), next);
        QVERIFY2(rows.at(2).toInt() - next < 1000, qPrintable(QString::number(next)));
        next = rows.at(2).toInt() + 1;
    }
    QCOMPARE(next, n);
}

void TestSearch::escapeCancelsAndExitWaitsAMoment_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel, then a late click on the same place") << false;
    QTest::newRow("Escape during the search") << true;
}

// Both ways of cancelling must end on the results page with part of the list kept. Run 10 comes
// well before 40 folders are done; a cancel that did nothing would leave 40 entries and fail the
// first check.
void TestSearch::escapeCancelsAndExitWaitsAMoment()
{
    QFETCH(bool, escape);
    for (int i = 0; i < 40; ++i)
        fx->files.file(QString("big/d%1/f.txt").arg(i, 2, 10, QChar('0')));
    SearchWindow *w = ShowWindow<SearchWindow>();
    EachEventRun canceller([&](int run) {
        if (w->searching() && run == 10) {
            if (escape)
                QTest::keyClick(w, Qt::Key_Escape);
            else
                Click(w, "cmdExit");
        }
    });
    SearchIn(*fx, fx->files.path("big"), "*.txt");
    QVERIFY(found(w)->model()->rowCount() < 40);
    QCOMPARE(w->state(), SearchWindow::State::Results);
    // A click meant for Cancel that comes just after the caption changed
    // keeps the window and its results; a later one closes it.
    Click(w, "cmdExit");
    QCOMPARE(LoadedWindow<SearchWindow>(), w);
    // Each poll clicks Exit again until the waiting time is over and the click is accepted. The
    // test for a loaded window comes first because w is no longer valid once the window has
    // closed, and the macro may evaluate the expression again after that. The value after the
    // comma decides: the window is gone.
    QTRY_VERIFY_WITH_TIMEOUT((LoadedWindow<SearchWindow>() && (Click(w, "cmdExit"), true),
                              !LoadedWindow<SearchWindow>()),
                             3000);
}

void TestSearch::homeAndEndInTheFoundList()
{
    SearchWindow *w = SearchIn(*fx, fx->files.path("P"), "*.txt");
    LongListBox *list = found(w);
    list->setFocus();
    // Starts on the second of four entries, so both keys have to move the highlight: End to 3, the
    // last index counted from 0, and Home to 0.
    list->setListIndex(1);
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->listIndex(), 3);
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(list->listIndex(), 0);
}

void TestSearch::secondPressDuringASearchDoesNothing()
{
    SearchWindow *w = ShowWindow<SearchWindow>();
    int pressed = 0;
    EachEventRun presser([&](int) {
        // The counter rises only while a search is running, because && stops at a false left side.
        // At most three clicks are made, though the count goes on; a value above zero below proves
        // that a press really fell within the search.
        if (w->searching() && pressed++ < 3)
            Click(w, "cmdSearch");
    });
    SearchIn(*fx, fx->files.path("P"), "*.txt");
    QVERIFY(pressed > 0);
    // A nested search would list files twice, and a press taken as "Reset" would empty the list.
    // Four entries rule out both.
    QCOMPARE(entries(w).size(), 4); // once each, no nested search
    QCOMPARE(caption(w, "cmdSearch"), QString("&Reset"));
}

void TestSearch::searchStartsWhenPressed_data()
{
    QTest::addColumn<QString>("press");
    QTest::newRow("a click") << "click";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("a screen reader's press") << "screen reader";
}

// The controls are set by hand here because SearchIn() returns after the search has ended, too
// late to see whether it began with the press.
void TestSearch::searchStartsWhenPressed()
{
    // No button held down a moment first: the search is under way when the
    // press returns, before any other event has run.
    QFETCH(QString, press);
    SearchWindow *w = ShowWindow<SearchWindow>();
    Control<DirectoryListBox>(w, "dirList")->setPath(fx->files.path("P"));
    Control<QLineEdit>(w, "txtSearchSpec")->setText("*.txt");
    auto *button = Control<QPushButton>(w, "cmdSearch");
    button->setFocus();
    if (press == "click") {
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (press == "enter") {
        QTest::keyClick(button, Qt::Key_Return);
    } else {
        // An assistive tool does not send mouse or key events but asks the button's accessible
        // interface to act, so this path needs its own check. The name it reads out must come
        // without the "&" of the caption.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
        QVERIFY(face && face->actionInterface());
        QCOMPARE(face->text(QAccessible::Name), QString("Search"));
        QVERIFY(face->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    QVERIFY(w->searching());
    // Polling runs the event loop, which the search needs in order to go on.
    QTRY_VERIFY(!w->searching());
    QCOMPARE(entries(w).size(), 4);
}

// P has five matches for "*.*" and the list takes three. Abandoning must end the search for all
// folders still open: if each of them went on and met the full list again, there would be more
// than one message box.
void TestSearch::fullListEndsTheSearchOnce()
{
    SearchWindow::tunings().listCapacity = 3;
    SearchWindow *w = SearchIn(*fx, fx->files.path("P"), "*.*");
    QCOMPARE(fx->boxes.size(), 1);
    QCOMPARE(fx->boxes.first().text,
             QString("You've filled the listbox. Search being abandoned..."));
    QCOMPARE(fx->boxes.first().title, QString("The Trawler v1.5"));
    QCOMPARE(fx->boxes.first().icon, QMessageBox::NoIcon);
    QCOMPARE(fx->boxes.first().buttons, QMessageBox::Ok);
    QCOMPARE(entries(w).size(), 3);
    QCOMPARE(count(w)->text(), QString("3"));
    QCOMPARE(caption(w, "cmdSearch"), QString("&Reset"));
    QCOMPARE(caption(w, "cmdExit"), QString("E&xit"));
    QVERIFY2(count(w)->toolTip().startsWith("The list was full at "),
             qPrintable(count(w)->toolTip()));
}

void TestSearch::resetReturnsToTheCriteria()
{
    SearchWindow *w = SearchIn(*fx, fx->files.path("P"), "*.txt");
    QCOMPARE(entries(w).size(), 4);
    Click(w, "cmdSearch"); // "&Reset"
    QCOMPARE(entries(w).size(), 0);
    QCOMPARE(count(w)->text(), QString("0"));
    QVERIFY(Control<QWidget>(w, "Picture1")->isVisible());
    QVERIFY(!Control<QWidget>(w, "Picture2")->isVisible());
    QCOMPARE(caption(w, "cmdSearch"), QString("&Search"));
    QCOMPARE(caption(w, "cmdExit"), QString("E&xit"));
    // The directory goes back to the program's current one, not to P, and the drive follows from
    // it. The pattern is kept, so the user can repeat it elsewhere.
    QCOMPARE(Control<DirectoryListBox>(w, "dirList")->path(), ProgramCurrentDirectory().text());
    QCOMPARE(Control<DriveListBox>(w, "drvList")->mountPath(),
             DriveOfPath(ProgramCurrentDirectory().text(), ListVolumes()));
    QCOMPARE(Control<QLineEdit>(w, "txtSearchSpec")->text(), QString("*.txt"));
    QCOMPARE(w->focusWidget(), Control<QWidget>(w, "txtSearchSpec"));
    // No search was cancelled just before, so a single click is enough here, unlike after a
    // Cancel.
    Click(w, "cmdExit");
    QTRY_VERIFY(!LoadedWindow<SearchWindow>());
}

// A highlighted folder that is not yet open takes the first press for itself. The second one
// searches B with the default "*.*" and finds b.txt and deeper/d.TXT, hence two entries. Index 1
// is B because the hidden .cache is not in the list.
void TestSearch::highlightedSubdirectoryOpensFirst()
{
    SearchWindow *w = ShowWindow<SearchWindow>();
    auto *dirs = Control<DirectoryListBox>(w, "dirList");
    dirs->setPath(fx->files.path("P"));
    dirs->highlightEntry(1); // "B", highlighted only
    Click(w, "cmdSearch");
    QCOMPARE(dirs->path(), fx->files.path("P/B"));
    QVERIFY(Control<QWidget>(w, "Picture1")->isVisible()); // no search yet
    QVERIFY(PressSearch(w));
    QCOMPARE(entries(w).size(), 2);
}

void TestSearch::directoryListTakesItsHighlightOnLosingFocus()
{
    SearchWindow *w = ShowWindow<SearchWindow>();
    w->activateWindow();
    // Focus changes reach the widgets only in an active window. Without this wait the focus-out
    // the test depends on might not happen.
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto *dirs = Control<DirectoryListBox>(w, "dirList");
    dirs->setPath(fx->files.path("P"));
    dirs->setFocus();
    QTest::keyClick(dirs, Qt::Key_Down); // "A"
    QCOMPARE(dirs->path(), fx->files.path("P"));
    Control<QWidget>(w, "txtSearchSpec")->setFocus();
    QCOMPARE(dirs->path(), fx->files.path("P/A"));
    QCOMPARE(Control<FileListBox>(w, "filList")->path(), fx->files.path("P/A"));
}

void TestSearch::patternBoxSelectsAllOnFocus()
{
    SearchWindow *w = ShowWindow<SearchWindow>();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto *box = Control<QLineEdit>(w, "txtSearchSpec");
    box->setText("*.txt;*.doc");
    // Clears any selection the box already had, so the one seen after the click must come from the
    // click.
    box->deselect();
    // A plain click in a line edit puts the cursor at the point and selects nothing, so selecting
    // has to take effect after the mouse is done. That is why the next check polls.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    QTRY_COMPARE(box->selectedText(), QString("*.txt;*.doc"));
    // Every change sets the hidden file list's pattern.
    QTest::keyClicks(box, "*.zip");
    QCOMPARE(Control<FileListBox>(w, "filList")->pattern(), QString("*.zip"));
}

void TestSearch::unreadableDriveSpringsBackSilently()
{
    const QString data = fx->files.path();
    SetVolumeSource([data] {
        return QList<Volume>{{"/", ""}, {data, "DATA"}, {"/no/such/mount", "GONE"}};
    });
    SearchWindow *w = ShowWindow<SearchWindow>();
    auto *drives = Control<DriveListBox>(w, "drvList");
    drives->refresh();
    // Sets a known drive to fall back to. The folder is then moved to P, so the checks can tell a
    // true return from one that jumps to the top of the drive.
    drives->setDrive(data);
    Control<DirectoryListBox>(w, "dirList")->setPath(fx->files.path("P"));
    drives->setDrive("/no/such/mount");
    QCOMPARE(drives->mountPath(), data);
    QCOMPARE(Control<DirectoryListBox>(w, "dirList")->path(), fx->files.path("P"));
    QVERIFY(fx->boxes.isEmpty());
}

void TestSearch::unreadableDirectoryIsSkipped()
{
    fx->files.file("locked/inner/x.txt");
    fx->files.file("locked/y.txt");
    fx->files.file("open/z.txt");
    QVERIFY(QFile::setPermissions(fx->files.path("locked"), {}));
    // Gives the owner access again however the test ends, since a failed check returns at once.
    // Otherwise the folder could not be listed or emptied when the fixture is taken down.
    const auto unlock = qScopeGuard([this] {
        QFile::setPermissions(fx->files.path("locked"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    SearchWindow *w = nullptr;
    // Root is not held back by permission bits, so the search runs through AsNobody() to meet the
    // refusal. The window is kept in w outside the lambda for the checks that follow.
    AsNobody(fx->files, {}, [&] { w = SearchIn(*fx, fx->files.path(), "*.txt"); });
    QVERIFY(w);
    QVERIFY(entries(w).contains(fx->files.path("open/z.txt")));
    QVERIFY(!entries(w).contains(fx->files.path("locked/y.txt")));
    QList<QPair<QString, LeftOut>> unreadable = w->skippedFolders();
    // P/.cache is under the start folder as well and is recorded as hidden. With those entries
    // dropped, one is left: locked itself. Its subfolder inner is not reported, as it could not
    // even be seen.
    unreadable.removeIf([](const QPair<QString, LeftOut> &s) { return s.second.hidden; });
    QCOMPARE(unreadable.size(), 1);
    QCOMPARE(unreadable.first().first, fx->files.path("locked"));
    QCOMPARE(unreadable.first().second, LeftOut::Unread(EACCES));
    QVERIFY(fx->boxes.isEmpty()); // no message, and the program goes on
    QCOMPARE(caption(w, "cmdSearch"), QString("&Reset"));
}

void TestSearch::unreadableHighlightedFolderIsTold()
{
    fx->files.file("locked/y.txt");
    QVERIFY(QFile::setPermissions(fx->files.path("locked"), {}));
    const auto unlock = qScopeGuard([this] {
        QFile::setPermissions(fx->files.path("locked"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    SearchWindow *w = ShowWindow<SearchWindow>();
    auto *dirs = Control<DirectoryListBox>(w, "dirList");
    QCOMPARE(dirs->setPath(fx->files.path()), 0);
    // Looks for the folder by path, so the test does not depend on its place among its neighbours.
    // The check inside ends the test instead of looping for ever if the folder is not in the list.
    for (int i = 0; dirs->highlightedPath() != fx->files.path("locked"); ++i) {
        QVERIFY(i < dirs->subdirectoryCount());
        dirs->highlightEntry(i);
    }
    AsNobody(fx->files, {}, [&] {
        Click(w, "cmdSearch");
        Click(w, "cmdSearch"); // told again: not a silent press
    });
    QCOMPARE(fx->boxes.size(), 2);
    QCOMPARE(fx->boxes.first().text, QString("The folder %1 cannot be searched: Permission denied.")
                                         .arg(fx->files.path("locked")));
    QCOMPARE(fx->boxes.first().icon, QMessageBox::Warning);
    // The refused press changes nothing: the criteria page stays and the list does not enter the
    // folder.
    QCOMPARE(w->state(), SearchWindow::State::Criteria);
    QCOMPARE(dirs->path(), fx->files.path());
}

void TestSearch::fileBeyondThePathLimitIsFoundButNotOpened()
{
    // Twenty times 250 is 5000, more than the 4096 bytes the system accepts in one path. A file
    // there cannot be made by its full path either, so deepFile() makes it.
    const QString deepest = fx->files.deepFolders("deep", 20, 250);
    TestDir::deepFile(deepest, "bottom.txt");
    SearchWindow *w = SearchIn(*fx, fx->files.path("deep"), "*.txt");
    QCOMPARE(entries(w), QStringList{deepest + "/bottom.txt"});
    found(w)->setListIndex(0);
    // Raises the list's own signal without going through the mouse. The highlight is set first
    // because the entry to open is taken from it.
    emit found(w)->dblClick();
    QCOMPARE(fx->boxes.size(), 1);
    QVERIFY2(fx->boxes.first().text.endsWith(
                 "bottom.txt cannot be opened: its path is longer than the system's limit of "
                 "4096 bytes."),
             qPrintable(fx->boxes.first().text.right(120)));
    // The text holds the whole path, so the check looks at its end and a failure prints the last
    // 120 characters. The helper must not be started with a path it could not open.
    QVERIFY(editor->staysIdle());
}

void TestSearch::doubleClickOpensByTheSearchTable_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("helper"); // "" for the question
    QTest::newRow(".zip to the archiver") << "found/pack.zip"
                                          << "archiver";
    QTest::newRow(".gif to the viewer") << "found/pic.gif"
                                        << "viewer";
    QTest::newRow(".txt to the editor") << "found/notes.txt"
                                        << "editor";
    QTest::newRow(".asm to the editor") << "found/boot.asm"
                                        << "editor";
    QTest::newRow(".h asks the question") << "found/defs.h"
                                          << "";
    QTest::newRow(".doc asks the question") << "found/letter.doc"
                                            << "";
}

void TestSearch::doubleClickOpensByTheSearchTable()
{
    QFETCH(QString, file);
    QFETCH(QString, helper);
    fx->files.file(file);
    SearchWindow *w = SearchIn(*fx, fx->files.path("found"), "*.*");
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *list = found(w);
    list->setListIndex(0);
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // An item view gets its mouse events through its viewport, in whose coordinates visualRect()
    // answers. The window has to be exposed before this, so that the row has been laid out.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    const QString path = fx->files.path(file);
    if (helper.isEmpty()) {
        QVERIFY(LoadedWindow<UnknownTypeQuestion>());
        // Both shared values must name this window, so that the question knows where to take the
        // file from when it is answered.
        QCOMPARE(Shared().QuestionCaller, IdentityOf(w));
        QCOMPARE(Shared().SearchWindowHandle, IdentityOf(w));
        QVERIFY(viewer->staysIdle() && editor->staysIdle() && archiver->staysIdle());
        return;
    }
    const Recorder &r = helper == "viewer" ? *viewer : helper == "editor" ? *editor : *archiver;
    // One argument, equal to the full path: the file name is passed whole and nothing is added to
    // it.
    QCOMPARE(r.waitForArguments(), QStringList{path});
    QVERIFY(!LoadedWindow<UnknownTypeQuestion>());
}

void TestSearch::foundFileThatCannotBeOpenedIsTold_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("removed since the search") << "removed";
    QTest::newRow("helper not executable") << "helper";
}

void TestSearch::foundFileThatCannotBeOpenedIsTold()
{
    QFETCH(QString, why);
    const QString file = fx->files.file("gone/notes.txt");
    SearchWindow *w = SearchIn(*fx, fx->files.path("gone"), "*.txt");
    QCOMPARE(entries(w), QStringList{file});
    QString expected;
    // The obstacle is put in place after the search, so the entry is already listed when opening
    // it fails. Without the execute bit the system refuses to start the helper with EACCES, and
    // the expected text takes the wording from ErrnoText().
    if (why == "removed") {
        QVERIFY(QFile::remove(file));
        expected = file + " no longer exists.";
    } else {
        QVERIFY(QFile::setPermissions(editor->path(), QFile::ReadOwner | QFile::WriteOwner));
        expected = editor->path() + " cannot be started: " + ErrnoText(EACCES) + ".";
    }
    found(w)->setListIndex(0);
    emit found(w)->dblClick();
    QVERIFY(editor->staysIdle());
    QCOMPARE(fx->boxes.size(), 1);
    QCOMPARE(fx->boxes.first().text, expected);
    QCOMPARE(fx->boxes.first().title, QString("Error"));
    QCOMPARE(fx->boxes.first().icon, QMessageBox::Warning);
}

// The list must use up the Enter key itself. If it went on to the window, the default button, now
// "&Reset", would empty the results just as the file opened.
void TestSearch::enterOnAnEntryOpensItAndKeepsTheResults()
{
    fx->files.file("found/pack.zip");
    SearchWindow *w = SearchIn(*fx, fx->files.path("found"), "*.zip");
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    found(w)->setFocus();
    found(w)->setListIndex(0);
    QTest::keyClick(found(w), Qt::Key_Return);
    QCOMPARE(archiver->waitForArguments(), QStringList{fx->files.path("found/pack.zip")});
    QCOMPARE(entries(w).size(), 1); // the default button ("&Reset") was not pressed
    QCOMPARE(caption(w, "cmdSearch"), QString("&Reset"));
    // Elsewhere Enter presses the default button.
    Control<QWidget>(w, "cmdSearch")->setFocus();
    QTest::keyClick(w, Qt::Key_Return);
    QCOMPARE(entries(w).size(), 0);
}

void TestSearch::nameThatIsNotUtf8IsFoundAndOpenedByItsBytes()
{
    fx->files.dir("odd/inner");
    // The byte E9 followed by a dot is not valid UTF-8, and a QString could not carry it to the
    // disk unchanged, so the name is built as bytes and the file made with open(). The hex escape
    // ends at the dot; a following letter from a to f would become part of it.
    const QByteArray raw = QFile::encodeName(fx->files.path("odd/inner")) + "/caf\xE9.txt";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    SearchWindow *w = SearchIn(*fx, fx->files.path("odd"), "caf?.txt");
    QCOMPARE(count(w)->text(), QString("1"));
    // The bad byte is shown as one replacement character, which also counts as the single
    // character that "?" stands for.
    QCOMPARE(entries(w), QStringList{fx->files.path("odd/inner/caf\uFFFD.txt")}); // as shown
    found(w)->setListIndex(0);
    emit found(w)->dblClick();
    // Encoding the displayed name again would give the three bytes of the replacement character
    // and so a file that does not exist. The model has to keep the original bytes for opening.
    QCOMPARE(editor->waitForRawArguments(), QList<QByteArray>{raw});
}

void TestSearch::waveWithoutSoundDevice()
{
    if (SoundDeviceCount() > 0)
        QSKIP("this machine has a sound output; the case needs none");
    fx->files.file("found/ding.wav");
    SearchWindow *w = SearchIn(*fx, fx->files.path("found"), "*.wav");
    found(w)->setListIndex(0);
    emit found(w)->dblClick();
    QCOMPARE(fx->boxes.size(), 1);
    QCOMPARE(fx->boxes.first().text, QString("No Sound Card Detected"));
    QCOMPARE(fx->boxes.first().title, QString("The Trawler v1.5"));
    QCOMPARE(fx->boxes.first().icon, QMessageBox::NoIcon);
}

// The question keeps no file name. It opened for a.h, but the highlight has moved to index 1 by
// the time it is answered, so the editor gets b.h.
void TestSearch::questionTakesTheSelectionAtAnswerTime()
{
    fx->files.file("found/a.h");
    fx->files.file("found/b.h");
    SearchWindow *w = SearchIn(*fx, fx->files.path("found"), "*.h");
    found(w)->setListIndex(0);
    emit found(w)->dblClick();
    UnknownTypeQuestion *q = LoadedWindow<UnknownTypeQuestion>();
    QVERIFY(q);
    found(w)->setListIndex(1); // the user picks another entry before answering
    fx->answer(QMessageBox::Yes);
    Click(q, "Command1"); // "Text Editor"
    QCOMPARE(editor->waitForArguments(), QStringList{fx->files.path("found/b.h")});
}

void TestSearch::backgroundDoubleClick()
{
    // The two fixed programs are found on PATH by their names.
    TestDir tools;
    Recorder notepad(tools, "notepad.exe");
    // On a Unix file system backslashes and the colon are ordinary characters, so this is a single
    // file in the tools folder, not a path through several.
    Recorder lview(tools, "C:\\lview2\\lviewp1b.exe");
    const QByteArray oldPath = qgetenv("PATH");
    // The tools folder goes first, so its programs win over others of the same name. The
    // environment belongs to the whole process, and the guard below puts it back for later tests,
    // before the tools folder is removed.
    qputenv("PATH", tools.path().toUtf8() + ":" + oldPath);
    const auto restore = qScopeGuard([oldPath] { qputenv("PATH", oldPath); });

    // A shell would run touch for the part in brackets and stumble over the quotes. The program
    // must get the name as one literal argument.
    fx->files.file("main/$(touch x) 'it'.txt");
    fx->files.file("main/photo.gif");
    BrowserWindow *main = ShowWindow<BrowserWindow>();
    Control<DriveListBox>(main, "Drive1")->setDrive(fx->files.path());
    Control<DirectoryListBox>(main, "Dir1")->setPath(fx->files.path("main"));
    SearchWindow *w = SearchIn(*fx, fx->files.path("P"), "*.txt");
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *page = Control<QWidget>(w, "Picture2");
    // A point near the top right corner. The check that no child lies there makes sure the
    // double-click is on the page itself.
    const QPoint background(page->width() - 3, 3);
    QVERIFY(!page->childAt(background));

    // The file comes from the main window's list, not from the search results, which hold the
    // files of P. The $ sorts before p, so index 0 is the text file and index 1 the picture.
    main->fileList()->setListIndex(0); // "$(touch x) 'it'.txt"
    QTest::mouseDClick(page, Qt::LeftButton, {}, background);
    QCOMPARE(fx->boxes.size(), 1);
    QCOMPARE(fx->boxes.first().text, QString("HI THERE"));
    QCOMPARE(fx->boxes.first().title, QString("The Trawler v1.5"));
    QCOMPARE(notepad.waitForArguments(), QStringList{fx->files.path("main/$(touch x) 'it'.txt")});
    QVERIFY(!QFile::exists(fx->files.path("main/x")));

    main->fileList()->setListIndex(1); // "photo.gif"
    QTest::mouseDClick(page, Qt::LeftButton, {}, background);
    QCOMPARE(lview.waitForArguments(), QStringList{fx->files.path("main/photo.gif")});

    // On the list, the double-click is the list's, not the page's.
    fx->boxes.clear();
    const QPoint onList = Control<QWidget>(w, "lstFoundFiles")->geometry().center();
    // Qt Test sends the event to the widget it is given, whatever lies at that point. The page
    // receives this one and has to notice by itself that the point is on the list.
    QTest::mouseDClick(page, Qt::LeftButton, {}, onList);
    QVERIFY(fx->boxes.isEmpty());
}

// Creates the application object and runs the test slots. The class is declared in a .cpp file, so
// the generated .moc file is included after it.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
