// SPDX-License-Identifier: MIT
#include "browser/browserwindow.h"
#include "controls/directorylistbox.h"
#include "controls/drivelistbox.h"
#include "controls/filelistbox.h"
#include "controls/longlistbox.h"
#include "controls/windows.h"
#include "dialogs/unknowntypequestion.h"
#include "drops.h"
#include "events.h"
#include "fixture.h"
#include "recorder.h"
#include "search/searchwindow.h"
#include "searching.h"
#include "shared/fileentries.h"
#include "system/names/filenames.h"
#include "system/names/filepath.h"
#include "system/programs/programs.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWindow>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

LongListBox *found(SearchWindow *w)
{
    return Control<LongListBox>(w, "lstFoundFiles");
}

// The actions are found as a child object of the list. Without them a test could not go on, so the
// run is aborted with the list's name instead of a null pointer being passed on.
FileEntryActions *actionsOf(QAbstractItemView *list)
{
    auto *actions = list->findChild<FileEntryActions *>();
    if (!actions)
        qFatal("no entry actions on %s", qPrintable(list->objectName()));
    return actions;
}

// The texts keep their ampersands, and a separator would show up as an empty text, so comparing
// the whole list also fixes the menu's order and grouping.
QStringList texts(const QMenu *menu)
{
    QStringList list;
    for (const QAction *a : menu->actions())
        list << a->text();
    return list;
}

// The text must match exactly, ampersand included. qFatal ends the program, so the result is not
// null.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    qFatal("no menu entry %s", qPrintable(text));
}

// A tooltip's text as a reader sees it, markup or not.
QString plain(const QString &toolTip)
{
    // Plain text is passed through unchanged: read as HTML, a file name with an angle bracket
    // could lose characters.
    return Qt::mightBeRichText(toolTip) ? QTextDocumentFragment::fromHtml(toolTip).toPlainText()
                                        : toolTip;
}

// Asks for the tooltip over a point of a list, as a hover does.
void hoverAt(QAbstractItemView *list, const QPoint &at)
{
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    // Sent straight to the viewport, so the test does not have to wait for the pointer to rest
    // there.
    QApplication::sendEvent(list->viewport(), &help);
}

// The tooltip shown over a point of a list; empty when none shows.
QString toolTipAt(QAbstractItemView *list, const QPoint &at)
{
    hoverAt(list, at);
    // The tooltip may appear a little after the event. If the wait runs out, the empty result
    // makes the caller's comparison fail.
    if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }))
        return {};
    return plain(QToolTip::text());
}

} // namespace

// Checks what can be done with a file in the search results and in the main window's file list:
// the menu, copying, dragging and the tooltips, and also the tooltip on the search count. Program
// starts are seen from two sides: ProgramStartWatch notes in m_started what the program asked for,
// and the Recorder helpers report what the started process received.
class TestEntries : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menuEntriesPerList_data();
    void menuEntriesPerList();
    void showInBrowserLandsOnTheFile_data();
    void showInBrowserLandsOnTheFile();
    void showInBrowserWithoutMainWindowDoesNothing();
    void copyPathPutsTheFullPathOnTheClipboard();
    void dragCarriesExactlyEncodedNames_data();
    void dragCarriesExactlyEncodedNames();
    void toolTipSaysWhatTheDoubleClickStarts_data();
    void toolTipSaysWhatTheDoubleClickStarts();
    void toolTipShowsOnHoverAsPlainText();
    void countToolTipNamesSkippedFolders();
    void countToolTipNamesHiddenFolders();
    void countToolTipNamesAnotherVolume();

private:
    std::unique_ptr<WindowFixture> fx;
    std::unique_ptr<Recorder> viewer, editor;
    // One text for each start, the program and its arguments joined by "|". Emptied before each
    // test.
    QStringList m_started;
    // Its callback writes to m_started. Being declared after that list, it is destroyed before it.
    std::unique_ptr<ProgramStartWatch> m_watch;
};

void TestEntries::init()
{
    fx = std::make_unique<WindowFixture>();
    viewer = std::make_unique<Recorder>(fx->files, "bin/viewer");
    editor = std::make_unique<Recorder>(fx->files, "bin/editor");
    // The editor's helper path carries an option of its own; no archiver is set up.
    fx->useHelpers(viewer->path(), editor->path() + " --new-window");
    // Copied into the volume source below, which therefore does not depend on the fixture still
    // being there.
    const QString data = fx->files.path();
    // Two volumes, one inside the other: the root and the test folder labelled DATA. Files of the
    // tests lie under both, and the deeper one must win.
    SetVolumeSource([data] { return QList<Volume>{{"/", ""}, {data, "DATA"}}; });
    m_started.clear();
    m_watch = std::make_unique<ProgramStartWatch>(
        [this](const QString &program, const QStringList &args) {
            // The bar keeps the arguments apart where a blank would not: "editor|--new-window|a
            // b.txt" has two arguments, not three.
            m_started << QStringList(QStringList{program} + args).join(u'|');
        });
}

void TestEntries::cleanup()
{
    // The watch goes first, so that nothing is noted while windows close. The fixture goes last,
    // as the windows use it.
    m_watch.reset();
    CloseAllWindows();
    fx.reset();
}

// Two lists and three ways to ask for the menu give six rows. The row names are built at run time;
// newRow keeps a copy of them.
void TestEntries::menuEntriesPerList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("how");
    for (const char *list : {"found", "files"})
        for (const char *how : {"right click", "Menu key", "Shift+F10"})
            QTest::newRow(qPrintable(QString("%1, %2").arg(list, how))) << list << how;
}

void TestEntries::menuEntriesPerList()
{
    QFETCH(QString, list);
    QFETCH(QString, how);
    fx->files.file("M/first.txt");
    fx->files.file("M/second.txt");
    QAbstractItemView *view = nullptr;
    QWidget *window = nullptr;
    if (list == "found") {
        SearchWindow *w = SearchIn(*fx, fx->files.path("M"), "*.txt");
        view = found(w);
        window = w;
    } else {
        BrowserWindow *f = ShowWindow<BrowserWindow>();
        Control<FileListBox>(f, "File1")->setPath(fx->files.path("M"));
        view = Control<FileListBox>(f, "File1");
        window = f;
    }
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    view->setFocus();
    // The second row is used so that a menu which simply took the first entry would be found out.
    const QRect second = view->visualRect(view->model()->index(1, 0));
    // Through the window, as the window system delivers them, so that the
    // toolkit turns a right click and the Menu key into a menu request.
    QWindow *handle = window->windowHandle();
    // visualRect gives viewport coordinates, but a click sent to a QWindow is placed relative to
    // the window, so each point has to be converted.
    auto inWindow = [&](const QPoint &p) { return view->viewport()->mapTo(window, p); };
    if (how == "right click") {
        // Below the last entry there is no menu; on an entry, it is that entry's.
        QTest::mouseClick(handle, Qt::RightButton, {},
                          inWindow(QPoint(5, view->viewport()->height() - 3)));
        RunQueuedEvents(); // the menu request the click brings, had there been one
        QVERIFY(!QApplication::activePopupWidget());
        QTest::mouseClick(handle, Qt::RightButton, {}, inWindow(second.center()));
    } else {
        // A keyboard request has no position of its own to go by, so the row must be highlighted
        // beforehand. A right click has to move the highlight itself, which is checked once the
        // menu is open.
        HighlightRow(view, 1);
        if (how == "Menu key") {
            // The window system turns the key into a keyboard menu request
            // for the focused control; this is that request.
            QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
            QApplication::sendEvent(QApplication::focusWidget(), &request);
        } else
            QTest::keyClick(handle, Qt::Key_F10, Qt::ShiftModifier);
    }
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // A failed check returns from the function at once. The guard closes the menu even then, so
    // that it does not catch the input of the next case.
    const auto close = qScopeGuard([menu] { menu->close(); });
    QCOMPARE(HighlightedRow(view), 1);
    if (list == "found")
        QCOMPARE(texts(menu), (QStringList{"&Open", "Show in &Browser", "&Copy Path"}));
    else
        QCOMPARE(texts(menu), (QStringList{"&Open", "&Copy Path"}));
    QCOMPARE(menu->defaultAction()->text(), QString("&Open"));
    // "Open" is the double-click, on the entry the menu is for.
    entry(menu, "&Open")->trigger();
    // The option from the editor's setting comes first and the file last, each as an argument of
    // its own.
    QCOMPARE(editor->waitForArguments(),
             (QStringList{"--new-window", fx->files.path("M/second.txt")}));
}

// With "*.doc" the file list would not show target.txt, so the pattern has to give way to "*.*". A
// pattern that already shows the file is left as it was.
void TestEntries::showInBrowserLandsOnTheFile_data()
{
    QTest::addColumn<QString>("mainPattern");
    QTest::addColumn<QString>("patternAfter");
    QTest::newRow("pattern shows it") << "*.*"
                                      << "*.*";
    QTest::newRow("pattern hid it") << "*.doc"
                                    << "*.*";
}

void TestEntries::showInBrowserLandsOnTheFile()
{
    QFETCH(QString, mainPattern);
    QFETCH(QString, patternAfter);
    // In S/b/deep the target stands between a.txt and z.txt, so a list that merely highlighted its
    // first or last entry would fail.
    for (const char *name :
         {"S/a/one.txt", "S/b/deep/a.txt", "S/b/deep/target.txt", "S/b/deep/z.txt"})
        fx->files.file(name);
    BrowserWindow *main = ShowWindow<BrowserWindow>();
    // Starting on the root volume makes the change of drive visible: afterwards the drive list
    // must stand on the test folder's own volume.
    Control<DriveListBox>(main, "Drive1")->setDrive("/");
    Control<QLineEdit>(main, "Text1")->setText(mainPattern);
    SearchWindow *w = SearchIn(*fx, fx->files.path("S"), "target.txt");
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    found(w)->setListIndex(0);
    // The menu is handed over to the caller, hence the owning pointer.
    std::unique_ptr<QMenu> menu(actionsOf(found(w))->menu());
    QAction *show = entry(menu.get(), "Show in &Browser");
    QVERIFY(show->isEnabled());
    show->trigger();

    QCOMPARE(Control<DriveListBox>(main, "Drive1")->mountPath(), fx->files.path());
    QCOMPARE(Control<DirectoryListBox>(main, "Dir1")->path(), fx->files.path("S/b/deep"));
    auto *files = Control<FileListBox>(main, "File1");
    QCOMPARE(files->path(), fx->files.path("S/b/deep"));
    QCOMPARE(files->highlightedFileName(), QString("target.txt"));
    QCOMPARE(Control<QLineEdit>(main, "Text1")->text(), patternAfter);
    // The window system activates a window in its own time, so this is polled.
    QTRY_VERIFY(main->isActiveWindow());
    // The search window keeps its results.
    QCOMPARE(found(w)->model()->rowCount(), 1);
}

void TestEntries::showInBrowserWithoutMainWindowDoesNothing()
{
    fx->files.file("S/target.txt");
    // The search window is opened with no main window present, so there is nowhere to show the
    // file and the entry has to be disabled.
    SearchWindow *w = SearchIn(*fx, fx->files.path("S"), "*.txt");
    found(w)->setListIndex(0);
    std::unique_ptr<QMenu> menu(actionsOf(found(w))->menu());
    QAction *show = entry(menu.get(), "Show in &Browser");
    QVERIFY(!show->isEnabled());
    show->trigger(); // even when asked
    QVERIFY(!LoadedWindow<BrowserWindow>());
    QVERIFY(m_started.isEmpty() && fx->boxes.isEmpty());

    // A main window opened while the menu's list was already there is found.
    BrowserWindow *main = ShowWindow<BrowserWindow>();
    // The row chosen above is still highlighted, so the new menu concerns the same file.
    menu.reset(actionsOf(found(w))->menu());
    QVERIFY(entry(menu.get(), "Show in &Browser")->isEnabled());
    entry(menu.get(), "Show in &Browser")->trigger();
    QCOMPARE(Control<FileListBox>(main, "File1")->highlightedFileName(), QString("target.txt"));
}

void TestEntries::copyPathPutsTheFullPathOnTheClipboard()
{
    fx->files.file("C/a b#1%.txt");
    fx->files.dir("C/odd");
    // The byte E9 followed by a dot is not valid UTF-8. The name is put together as bytes, since
    // decoding it to a QString in the ordinary way would lose that byte.
    const QByteArray raw = QFile::encodeName(fx->files.path("C/odd")) + "/caf\xE9.txt";
    // The system call takes the bytes as they are. Closing at once leaves an empty file, which is
    // enough for its name to be found.
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    SearchWindow *w = SearchIn(*fx, fx->files.path("C"), "*.txt");
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    found(w)->setFocus();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The search lists the file in the subfolder first, so row 1 is the one directly in C. Its
    // blank, "#" and "%" must reach the clipboard as they are, not percent-encoded.
    found(w)->setListIndex(1);
    QTest::keyClick(found(w), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), fx->files.path("C/a b#1%.txt"));
    // A name that is not UTF-8: shown as text with a replacement mark, and
    // the exact bytes as a URI list, as a drag carries them.
    found(w)->setListIndex(0);
    std::unique_ptr<QMenu> menu(actionsOf(found(w))->menu());
    entry(menu.get(), "&Copy Path")->trigger();
    QCOMPARE(clipboard->text(), fx->files.path("C/odd/caf\uFFFD.txt"));
    // The slash is exempt from encoding, so the folders stay readable while the byte E9 becomes
    // %E9. Lines of a URI list end with a carriage return and a line feed.
    QCOMPARE(clipboard->mimeData()->data("text/uri-list"),
             "file://" + raw.toPercentEncoding("/") + "\r\n");
    // The way back: the URL has to yield the very bytes of the name on disk.
    QCOMPARE(FilePath::fromUrl(clipboard->mimeData()->urls().value(0)).localBytes(), raw);

    // The main window's file list, the same way.
    BrowserWindow *main = ShowWindow<BrowserWindow>();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    auto *files = Control<FileListBox>(main, "File1");
    files->setPath(fx->files.path("C"));
    files->setFocus();
    // The file list shows the folder itself without its subfolders, so the same file is row 0 here
    // and not row 1.
    files->setListIndex(0);
    QTest::keyClick(files, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), fx->files.path("C/a b#1%.txt"));
}

// Bytes that mean something in a URL are written as "%" and two hex digits: "%" itself is 25, so
// 100%.txt becomes 100%25.txt. An accented e takes two bytes in UTF-8 and gives %C3%A9, while the
// lone byte E9 stays one byte, %E9, and is shown as the replacement character.
void TestEntries::dragCarriesExactlyEncodedNames_data()
{
    QTest::addColumn<QByteArray>("name");    // the bytes on disk
    QTest::addColumn<QByteArray>("encoded"); // in the URI list
    QTest::addColumn<QString>("shown");      // as text
    QTest::newRow("blank") << QByteArray("a b.txt") << QByteArray("a%20b.txt") << "a b.txt";
    QTest::newRow("percent") << QByteArray("100%.txt") << QByteArray("100%25.txt") << "100%.txt";
    QTest::newRow("hash and query")
        << QByteArray("#1?.txt") << QByteArray("%231%3F.txt") << "#1?.txt";
    QTest::newRow("non-ASCII") << QByteArray("caf\xC3\xA9.txt") << QByteArray("caf%C3%A9.txt")
                               << "caf\u00E9.txt";
    QTest::newRow("not UTF-8") << QByteArray("caf\xE9.txt") << QByteArray("caf%E9.txt")
                               << "caf\uFFFD.txt";
    QTest::newRow("markup") << QByteArray("<b>&.txt") << QByteArray("%3Cb%3E%26.txt") << "<b>&.txt";
}

void TestEntries::dragCarriesExactlyEncodedNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, encoded);
    QFETCH(QString, shown);
    const QByteArray folder = QFile::encodeName(fx->files.dir("D"));
    // This decoding must be reversible, since the checks below get the original bytes back from
    // the path made here.
    const QString path = DecodeFileName(folder + '/' + name);
    // The file does not exist yet at this point: the data is made from the name alone. It is
    // created further down, for the drop.
    std::unique_ptr<QMimeData> data(FilesMimeData({FilePath::fromText(path)}));
    QCOMPARE(data->data("text/uri-list"),
             "file://" + folder.toPercentEncoding("/") + '/' + encoded + "\r\n");
    QCOMPARE(data->urls().size(), 1);
    QCOMPARE(FilePath::fromUrl(data->urls().first()).localBytes(), folder + '/' + name);
    // The text form is meant for reading, so a byte that cannot be decoded may be replaced here,
    // unlike in the URL.
    QCOMPARE(data->text(), QFile::decodeName(folder) + '/' + shown);

    // Dropped on the main window, it opens as any drop does: by its bytes.
    const int fd = ::open((folder + '/' + name).constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    BrowserWindow *main = ShowWindow<BrowserWindow>();
    QVERIFY(DeliverDrop(main, data.get()));
    // Compared as raw bytes: once decoded, a damaged name and the right one could look alike.
    QCOMPARE(editor->waitForRawArguments(),
             (QList<QByteArray>{"--new-window", folder + '/' + name}));
}

// The paths are known only at run time, so the rows use {viewer}, {editor} and {file}, which the
// test fills in. Nine rows for each of the two windows and the two for the .h file make 20.
void TestEntries::toolTipSaysWhatTheDoubleClickStarts_data()
{
    QTest::addColumn<QString>("window"); // whose table: "main" or "search"
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("batchMode");
    QTest::addColumn<QString>("toolTip");
    // What the double-click then starts: program|arguments, "question",
    // "no sound" or "" for nothing at all.
    QTest::addColumn<QString>("started");
    const QString editorRuns = "Opens in {editor}, as: {editor} --new-window {file}";
    for (const char *window : {"main", "search"}) {
        // Returns the new row with its window column already filled, so the calls below go on with
        // the name.
        auto row = [window](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(QString("%1: %2").arg(window, what))) << window;
        };
        row("gif") << "photo.gif" << 0 << "Opens in {viewer}"
                   << "{viewer}|{file}";
        row("txt") << "notes.txt" << 0 << editorRuns << "{editor}|--new-window|{file}";
        // The quotation marks belong to the displayed command alone. The start itself passes the
        // name as one argument without them.
        row("blank in name") << "read me.ini" << 0
                             << "Opens in {editor}, as: {editor} --new-window \"{file}\""
                             << "{editor}|--new-window|{file}";
        row("asm") << "boot.asm" << 0 << editorRuns << "{editor}|--new-window|{file}";
        row("bat edited") << "go.bat" << 0 << editorRuns << "{editor}|--new-window|{file}";
        // The batch file is the program here, so what is started is its own path with no
        // arguments.
        row("bat run") << "go.bat" << 1 << "Runs the batch file"
                       << "{file}";
        row("zip, no archiver") << "pack.zip" << 0 << "No archiver is set up for this type"
                                << "";
        row("doc") << "letter.doc" << 0 << "Asks which helper to use"
                   << "question";
        row("wav") << "beep.wav" << 0 << "Says that no sound card is detected"
                   << "no sound";
    }
    // The one row where the two tables differ.
    QTest::newRow("main: h") << "main"
                             << "defs.h" << 0 << editorRuns << "{editor}|--new-window|{file}";
    QTest::newRow("search: h") << "search"
                               << "defs.h" << 0 << "Asks which helper to use"
                               << "question";
}

void TestEntries::toolTipSaysWhatTheDoubleClickStarts()
{
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(int, batchMode);
    QFETCH(QString, toolTip);
    QFETCH(QString, started);
    Shared().BatchMode = batchMode == 1 ? BatchFiles::Run : BatchFiles::Edit;
    // Creates the file under the name being tested, and it is the one entry in the folder T, so
    // row 0 is known to be this file.
    Recorder file(fx->files, "T/" + name); // a batch file that runs records itself
    // Takes the text by value, because replace() changes it in place and the row's own text is
    // needed again.
    auto fill = [&](QString text) {
        return text.replace("{viewer}", viewer->path())
            .replace("{editor}", editor->path())
            .replace("{file}", file.path());
    };
    QAbstractItemView *list = nullptr;
    if (window == "main") {
        auto *files = Control<FileListBox>(ShowWindow<BrowserWindow>(), "File1");
        // setPath returns 0 when the folder could be read. Checking it here keeps an unreadable
        // folder from looking like a wrong tooltip.
        QCOMPARE(files->setPath(fx->files.path("T")), 0);
        list = files;
    } else {
        list = found(SearchIn(*fx, fx->files.path("T"), "*.*"));
    }
    QCOMPARE(list->model()->rowCount(), 1);
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    const QRect first = list->visualRect(list->model()->index(0, 0));
    QCOMPARE(toolTipAt(list, first.center()), fill(toolTip));
    // bottomLeft() is still the row's last pixel line. With a row 16 high starting at 0 that is
    // 15, and adding the height gives 31, in the empty space where a second row would be.
    const QPoint below = first.bottomLeft() + QPoint(0, first.height());
    // A point outside the viewport would give no tooltip for the wrong reason.
    QVERIFY(list->viewport()->rect().contains(below));
    hoverAt(list, below);
    QTRY_VERIFY(!QToolTip::isVisible()); // no entry, nothing to say

    HighlightRow(list, 0);
    actionsOf(list)->menu()->actions().first()->trigger(); // "Open", the double-click
    if (started == "question") {
        QVERIFY(LoadedWindow<UnknownTypeQuestion>());
        // The question has to be answered before a program may start.
        QVERIFY(m_started.isEmpty());
    } else if (started == "no sound") {
        QCOMPARE(fx->boxes.size(), 1);
        QCOMPARE(fx->boxes.first().text, QString("No Sound Card Detected"));
    } else if (started.isEmpty()) {
        // Both helpers are looked at as well as the watch, so a start that went past the watch
        // would be noticed too.
        QVERIFY(viewer->staysIdle() && editor->staysIdle());
        QVERIFY(m_started.isEmpty());
        // Nothing starts, and the user is told why.
        QCOMPARE(fx->boxes.size(), 1);
        QCOMPARE(fx->boxes.first().text,
                 QString("No archiver is set up: choose one in Options / Setup."));
    } else {
        // Comparing the whole list also rules out a second start.
        QCOMPARE(m_started, QStringList{fill(started)});
        // The real process got exactly those arguments.
        const Recorder &ran = started.startsWith("{viewer}")   ? *viewer
                              : started.startsWith("{editor}") ? *editor
                                                               : file;
        // Puts the process's own report into the same form as the watch's entry, so both are held
        // against one expected text.
        QCOMPARE(QStringList(QStringList{ran.path()} + ran.waitForArguments()).join(u'|'),
                 fill(started));
    }
}

void TestEntries::toolTipShowsOnHoverAsPlainText()
{
    // The name contains a tag and an entity. Shown as markup without escaping, the tag would
    // vanish and "&amp;" would shrink to "&", and the comparison below would fail.
    Recorder file(fx->files, "H/<b>bold &amp;.txt");
    auto *files = Control<FileListBox>(ShowWindow<BrowserWindow>(), "File1");
    QVERIFY(QTest::qWaitForWindowExposed(files->window()));
    QCOMPARE(files->setPath(fx->files.path("H")), 0);
    QTRY_VERIFY(files->visualRect(files->model()->index(0, 0)).isValid());
    const QRect row = files->visualRect(files->model()->index(0, 0));
    QHelpEvent help(QEvent::ToolTip, row.center(), files->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(files->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    // Both occurrences of %1 take the editor's path. Passing the two values in one call replaces
    // them together, so a percent sign in a path is not taken for a placeholder. The blank in the
    // name is why the file is in quotation marks.
    QCOMPARE(plain(QToolTip::text()),
             QString("Opens in %1, as: %1 --new-window \"%2\"").arg(editor->path(), file.path()));
    // A tooltip left showing could be taken for that of the next case.
    QToolTip::hideText();
}

void TestEntries::countToolTipNamesSkippedFolders()
{
    fx->files.file("K/open/z.txt");
    // The number is padded to two digits, locked00 to locked11, so that sorting by name gives the
    // numeric order the expected list is built on.
    for (int i = 0; i < 12; ++i)
        fx->files.file(QString("K/locked%1/y.txt").arg(i, 2, 10, QChar('0')));
    auto unlock = [this] {
        for (int i = 0; i < 12; ++i)
            QFile::setPermissions(fx->files.path(QString("K/locked%1").arg(i, 2, 10, QChar('0'))),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // Gives the permissions back even after a failed check, as folders without any could not be
    // emptied afterwards by an ordinary user.
    const auto unlocked = qScopeGuard(unlock);

    // Nothing skipped: it says so.
    SearchWindow *w = SearchIn(*fx, fx->files.path("K"), "*.txt");
    auto *count = Control<QLabel>(w, "lblCount");
    // Twelve files in the folders to be locked and one in the open folder.
    QCOMPARE(count->text(), QString("13"));
    QCOMPARE(plain(count->toolTip()),
             QString("No folder was skipped: every folder below the start was searched."));
    for (int i = 0; i < 12; ++i)
        QVERIFY(QFile::setPermissions(
            fx->files.path(QString("K/locked%1").arg(i, 2, 10, QChar('0'))), {}));
    // The superuser can read a folder whatever its permissions say, and then nothing would be
    // skipped. The second search therefore runs as a user without that right.
    AsNobody(fx->files, {fx->files.path("K")}, [&] {
        Click(w, "cmdSearch"); // Reset
        // The search goes on in the same window: the label fetched before is the one checked next.
        SearchIn(*fx, fx->files.path("K"), "*.txt");
    });
    QCOMPARE(count->text(), QString("1"));
    QStringList expected{"12 folders were skipped:"};
    // The walk takes subdirectories from the last to the first.
    for (int i = 11; i > 1; --i)
        expected << QString("%1 (unreadable)")
                        .arg(fx->files.path(QString("K/locked%1").arg(i, 2, 10, QChar('0'))));
    // The loop names ten folders, locked11 down to locked02. Of the twelve, locked01 and locked00
    // are left over for this line.
    expected << "and 2 more";
    QCOMPARE(plain(count->toolTip()), expected.join('\n'));
    QVERIFY(fx->boxes.isEmpty()); // nothing else on screen changes
}

void TestEntries::countToolTipNamesHiddenFolders()
{
    // Hidden folders are passed over as the lists pass over them: said, not
    // reported as "every folder was searched".
    fx->files.file("Q/.hdir/inhidden.txt");
    fx->files.file("Q/shown/a.txt");
    SearchWindow *w = SearchIn(*fx, fx->files.path("Q"), "*.txt");
    auto *count = Control<QLabel>(w, "lblCount");
    QCOMPARE(count->text(), QString("1"));
    // A single folder is announced in the singular, unlike the twelve in the test before.
    QCOMPARE(plain(count->toolTip()),
             QString("1 folder was skipped:\n%1 (hidden)").arg(fx->files.path("Q/.hdir")));
}

void TestEntries::countToolTipNamesAnotherVolume()
{
    // /dev holds volumes of its own (its pseudo-terminals, shared memory).
    struct stat dev, pts;
    // A different device number means that /dev/pts is a mounted volume of its own. Where it is
    // missing or not separate there is nothing to test, so the case is skipped and does not fail.
    if (stat("/dev", &dev) != 0 || stat("/dev/pts", &pts) != 0 || dev.st_dev == pts.st_dev)
        QSKIP("no volume mounted inside /dev here");
    // Takes away the two made-up volumes set in init, which know nothing of what is mounted under
    // /dev.
    SetVolumeSource({});
    SearchWindow *w = ShowWindow<SearchWindow>();
    Control<DirectoryListBox>(w, "dirList")->setPath("/dev");
    // A pattern that matches nothing is enough, since the skipped folders are noted during the
    // walk and do not depend on what is found.
    Control<QLineEdit>(w, "txtSearchSpec")->setText("no such file");
    QVERIFY(PressSearch(w));
    // Looks for one entry and not the whole text, because other folders under /dev may be skipped
    // as well, depending on the machine and the user.
    QVERIFY(plain(Control<QLabel>(w, "lblCount")->toolTip()).contains("/dev/pts (another volume)"));
}

QTEST_MAIN(TestEntries)
#include "tst_entries.moc"
