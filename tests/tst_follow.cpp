// SPDX-License-Identifier: MIT
// The lists follow the disk: what another program makes, removes or renames
// in a shown folder appears or goes by itself, the highlighted entry and
// the scroll position stay, a folder that goes gives way to the nearest one
// above it; where the system watches nothing, F5 still reads again. And the
// keys people expect of a file browser.
#include "browser/browserwindow.h"
#include "controls/directorylistbox.h"
#include "controls/drivelistbox.h"
#include "controls/filelistbox.h"
#include "controls/windows.h"
#include "fixture.h"
#include "rows.h"
#include "search/searchwindow.h"
#include "searching.h"
#include "system/folders/backgroundlisting.h"
#include "system/folders/listing.h"
#include "system/names/filenames.h"
#include "system/shown/folder.h"
#include "system/shown/folderwatch.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Another program at work in the folder: plain system calls, no Qt.
void makeFile(const QByteArray &path)
{
    FILE *f = std::fopen(path.constData(), "w");
    QVERIFY(f);
    std::fclose(f);
}

void makeFile(const QString &path)
{
    makeFile(QFile::encodeName(path));
}

} // namespace

class TestFollow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void changesOnDiskReachBothLists();
    void changesAreRowsPlacedAsAListingWouldPlaceThem_data();
    void changesAreRowsPlacedAsAListingWouldPlaceThem();
    void largeFolderIsReadBesideTheWindow();
    void listsOfOneFolderShareItsReadingAndItsLooks();
    void highlightAndScrollStay();
    void highlightFoundAgainByItsBytes();
    void shownFolderRemovedGivesWayToTheNearestAbove();
    void withoutWatchesF5StillReads();
    void searchWindowFollowsButNotWhileSearching();
    void keys_data();
    void keys();

private:
    std::unique_ptr<WindowFixture> fx;
};

void TestFollow::init()
{
    fx = std::make_unique<WindowFixture>();
    fx->useHelpers("/bin/true", "/bin/true", "/bin/true");
    const QString data = fx->files.path();
    SetVolumeSource([data] { return QList<Volume>{{"/", ""}, {data, "DATA"}}; });
    fx->files.file("docs/a.txt");
}

void TestFollow::cleanup()
{
    FolderWatch::tunings().watchesRefused = false;
    SearchWindow::tunings().turnMilliseconds = -1;
    CloseAllWindows();
    fx.reset();
}

void TestFollow::changesOnDiskReachBothLists()
{
    BrowserWindow *w = ShowWindow<BrowserWindow>();
    auto *dirs = Control<DirectoryListBox>(w, "Dir1");
    QCOMPARE(dirs->setPath(fx->files.path("docs")), 0);
    FileListBox *files = w->fileList();
    QVERIFY(files->watchingDisk() && dirs->watchingDisk());

    makeFile(fx->files.path("docs/saved.txt"));
    QTRY_COMPARE_WITH_TIMEOUT(FileNames(files), (QStringList{"a.txt", "saved.txt"}), 2000);
    QVERIFY(::rename(QFile::encodeName(fx->files.path("docs/saved.txt")).constData(),
                     QFile::encodeName(fx->files.path("docs/final.txt")).constData()) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(FileNames(files), (QStringList{"a.txt", "final.txt"}), 2000);
    // A name whose type changes: the file goes, the folder comes.
    QVERIFY(QFile::remove(fx->files.path("docs/final.txt")));
    QVERIFY(QDir().mkdir(fx->files.path("docs/final.txt")));
    QTRY_COMPARE_WITH_TIMEOUT(FileNames(files), QStringList{"a.txt"}, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(Subfolders(dirs), QStringList{"final.txt"}, 2000);
    // A name that is not UTF-8 comes in with its bytes.
    makeFile(QFile::encodeName(fx->files.path("docs")) + "/caf\xE9.txt");
    QTRY_COMPARE_WITH_TIMEOUT(files->fileCount(), 2, 2000);
    QCOMPARE(files->filePath(1).baseName(), QByteArray("caf\xE9.txt"));
    // A burst, the window running its events between the files, so that the
    // watch reads some of it and rests while the rest comes: all of it is told.
    for (int i = 0; i < 200; ++i) {
        makeFile(fx->files.path(QString("docs/burst%1.txt").arg(i)));
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE_WITH_TIMEOUT(files->fileCount(), 202, 5000);
}

void TestFollow::changesAreRowsPlacedAsAListingWouldPlaceThem_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("system");
    QTest::newRow("every file") << "*.*" << false << false;
    QTest::newRow("a pattern") << "*.txt" << false << false;
    QTest::newRow("hidden and system files shown") << "*.*" << true << true;
}

void TestFollow::changesAreRowsPlacedAsAListingWouldPlaceThem()
{
    // Each change comes as the rows it makes or removes, never as the whole
    // list again, and the lists end as a fresh listing of the folder would
    // have them, whatever the switches.
    QFETCH(QString, pattern);
    QFETCH(bool, hidden);
    QFETCH(bool, system);
    BrowserWindow *w = ShowWindow<BrowserWindow>();
    auto *dirs = Control<DirectoryListBox>(w, "Dir1");
    FileListBox *files = w->fileList();
    files->setPattern(pattern);
    files->setShowHidden(hidden);
    files->setShowSystem(system);
    const QString folder = fx->files.path("docs");
    QCOMPARE(dirs->setPath(folder), 0);
    QSignalSpy fileResets(files->model(), &QAbstractItemModel::modelReset);
    QSignalSpy dirResets(dirs->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(files->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(files->model(), &QAbstractItemModel::modelReset);
    const auto listedAsAListingWould = [&] {
        const DirectoryListing fresh = ListDirectory(FilePath::fromText(folder),
                                                     files->filePattern(), files->listingOptions());
        QStringList freshDirs;
        for (qsizetype i = 0; i < fresh.directories.size(); ++i)
            freshDirs << fresh.directories.text(i);
        return FileNames(files) == fresh.files.texts() && Subfolders(dirs) == freshDirs;
    };
    const QByteArray at = QFile::encodeName(folder) + '/';
    for (const char *name : {"b.txt", "c.doc", ".h.txt", "A.TXT", "caf\xE9.txt"})
        makeFile(at + name);
    QVERIFY(mkfifo(at + "pipe.txt", 0644) == 0);
    QVERIFY(::mkdir(at + "sub.txt", 0755) == 0);
    QVERIFY(::mkdir(at + ".hiddendir", 0755) == 0);
    QVERIFY(::symlink("sub.txt", at + "link") == 0);         // to a folder: listed as one
    QVERIFY(::symlink("nowhere", at + "dangling.txt") == 0); // a system file
    QTRY_VERIFY_WITH_TIMEOUT(listedAsAListingWould(), 3000);
    QVERIFY(!inserted.isEmpty());
    // Removed, renamed, and a file that becomes a folder.
    QVERIFY(::unlink(at + "a.txt") == 0);
    QVERIFY(::rename(at + "b.txt", at + "z.txt") == 0);
    QVERIFY(::unlink(at + "c.doc") == 0 && ::mkdir(at + "c.doc", 0755) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(listedAsAListingWould(), 3000);
    QCOMPARE(fileResets.size(), 0);
    QCOMPARE(dirResets.size(), 0);
}

void TestFollow::largeFolderIsReadBesideTheWindow()
{
    // Every folder counts as large here: both lists read it on another
    // thread and the file list takes its rows a turn's worth at a time;
    // what changes on disk meanwhile is placed once all rows are there.
    BackgroundListing::tunings().largeDirectoryBytes = 1;
    const auto restore = qScopeGuard([] { BackgroundListing::tunings().largeDirectoryBytes = 0; });
    const int n = 40000;
    const QByteArray at = QFile::encodeName(fx->files.dir("wide")) + '/';
    for (int i = 0; i < n; ++i)
        makeFile(at + "f" + QByteArray::number(i) + ".txt");
    QVERIFY(::mkdir(at + "sub", 0755) == 0);
    BrowserWindow *w = ShowWindow<BrowserWindow>();
    auto *dirs = Control<DirectoryListBox>(w, "Dir1");
    FileListBox *files = w->fileList();
    QCOMPARE(dirs->setPath(fx->files.path("wide")), 0);
    QCOMPARE(files->path(), fx->files.path("wide"));
    makeFile(at + "late.txt");
    QVERIFY(::unlink(at + "f0.txt") == 0);
    const DirectoryListing expected =
        ListDirectory(FilePath::fromText(fx->files.path("wide")), FilePattern("*.*"));
    QTRY_COMPARE_WITH_TIMEOUT(FileNames(files), expected.files.texts(), 10000);
    QCOMPARE(Subfolders(dirs), QStringList{"sub"});
    // Its entries' rights are watched once it has been read and the kernel
    // has marked them (on another thread): a file made executable joins the
    // programs.
    QTRY_COMPARE_WITH_TIMEOUT(FolderWatch::tunings().entryWatchesUnderWay.load(), 0, 10000);
    w->fileList()->setPattern("*.exe");
    QCOMPARE(files->fileCount(), 0);
    QVERIFY(::chmod(at + "f7.txt", 0755) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(FileNames(files), QStringList{"f7.txt"}, 10000);
    // Opened at once all the same: a folder that cannot be read says so.
    QCOMPARE(dirs->setPath(fx->files.path("no such folder")), ENOENT);
}

void TestFollow::listsOfOneFolderShareItsReadingAndItsLooks()
{
    // A browser's two lists, and two more lists elsewhere, on one folder.
    BrowserWindow *w = ShowWindow<BrowserWindow>();
    auto *dirs = Control<DirectoryListBox>(w, "Dir1");
    FileListBox *files = w->fileList();
    DirectoryListBox otherDirs;
    FileListBox otherFiles;
    const QString docs = fx->files.path("docs");
    const int readings = Folder::counts().folderReadings.load();
    QCOMPARE(dirs->setPath(docs), 0);
    QCOMPARE(files->path(), docs);
    QCOMPARE(otherDirs.setPath(docs), 0);
    QCOMPARE(otherFiles.setPath(docs), 0);
    QCOMPARE(Folder::counts().folderReadings.load(), readings + 1); // nothing changed in between

    // Each entry a change names is looked at once, whatever shows it.
    const int looks = Folder::counts().entriesLookedAt.load();
    makeFile(fx->files.path("docs/b.txt"));
    QVERIFY(::mkdir(QFile::encodeName(fx->files.path("docs/new")), 0755) == 0);
    const QStringList both{"a.txt", "b.txt"};
    QTRY_COMPARE_WITH_TIMEOUT(FileNames(files), both, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(FileNames(&otherFiles), both, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(Subfolders(dirs), QStringList{"new"}, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(Subfolders(&otherDirs), QStringList{"new"}, 3000);
    QCOMPARE(Folder::counts().entriesLookedAt.load() - looks, 2);
    QCOMPARE(Folder::counts().folderReadings.load(), readings + 1);

    // A list that comes while a change is still to be told shows it at
    // once, and the others get it as before.
    makeFile(fx->files.path("docs/c.txt"));
    FileListBox late;
    QCOMPARE(late.setPath(docs), 0);
    const QStringList three{"a.txt", "b.txt", "c.txt"};
    QCOMPARE(FileNames(&late), three);
    QTRY_COMPARE_WITH_TIMEOUT(FileNames(files), three, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(FileNames(&late), three, 3000);

    // A pattern is the list's own: the others keep theirs.
    otherFiles.setPattern("b*");
    QCOMPARE(FileNames(&otherFiles), QStringList{"b.txt"});
    QCOMPARE(FileNames(files), three);
}

void TestFollow::highlightFoundAgainByItsBytes()
{
    // Two names that show alike ("b\uFFFD.txt"), differing in a byte that
    // is not UTF-8; the second is highlighted when an entry comes before both.
    const QByteArray folder = QFile::encodeName(fx->files.dir("alike"));
    makeFile(folder + "/b\xE8.txt");
    makeFile(folder + "/b\xE9.txt");
    BrowserWindow *w = ShowWindow<BrowserWindow>();
    Control<DirectoryListBox>(w, "Dir1")->setPath(DecodeFileName(folder));
    FileListBox *files = w->fileList();
    QCOMPARE(files->fileCount(), 2);
    files->setListIndex(1);
    const QByteArray highlighted = files->filePath(1).localBytes();
    makeFile(folder + "/a.txt");
    QTRY_COMPARE_WITH_TIMEOUT(files->fileCount(), 3, 2000);
    QCOMPARE(files->filePath(files->listIndex()).localBytes(), highlighted);
}

void TestFollow::highlightAndScrollStay()
{
    for (int i = 0; i < 400; ++i)
        fx->files.file(QString("many/f%1.txt").arg(i, 3, 10, QChar('0')));
    BrowserWindow *w = ShowWindow<BrowserWindow>();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    Control<DirectoryListBox>(w, "Dir1")->setPath(fx->files.path("many"));
    FileListBox *files = w->fileList();
    files->setListIndex(300);
    files->scrollTo(files->currentIndex());
    const int scrolled = files->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    const int onScreen = files->visualRect(files->currentIndex()).top();
    const QString topRow = files->indexAt(QPoint(0, 0)).data().toString();

    // Entries come and go elsewhere in the folder, one of them before it: the
    // highlighted row stays where it is on screen, and the rows around it.
    makeFile(fx->files.path("many/e.txt"));
    QVERIFY(QFile::remove(fx->files.path("many/f399.txt")));
    QTRY_COMPARE_WITH_TIMEOUT(files->fileCount(), 400, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(files->fileName(0), QString("e.txt"), 2000);
    QCOMPARE(files->highlightedFileName(), QString("f300.txt"));
    QCOMPARE(files->visualRect(files->currentIndex()).top(), onScreen);
    QCOMPARE(files->indexAt(QPoint(0, 0)).data().toString(), topRow);

    // The highlighted entry itself removed: the next one takes its place.
    QVERIFY(QFile::remove(fx->files.path("many/f300.txt")));
    QTRY_COMPARE_WITH_TIMEOUT(files->fileCount(), 399, 2000);
    QCOMPARE(files->highlightedFileName(), QString("f301.txt"));
    QCOMPARE(files->visualRect(files->currentIndex()).top(), onScreen);

    // Out of sight, above the view: the top row stays at the top.
    files->setListIndex(files->fileCount() - 1); // f398, the last
    files->scrollTo(files->model()->index(200, 0), QAbstractItemView::PositionAtTop);
    const QString top = files->indexAt(QPoint(0, 0)).data().toString();
    makeFile(fx->files.path("many/a0.txt"));
    QTRY_COMPARE_WITH_TIMEOUT(files->fileCount(), 400, 2000);
    QCOMPARE(files->indexAt(QPoint(0, 0)).data().toString(), top);

    // The last entry highlighted and removed: the one before takes it.
    QVERIFY(QFile::remove(fx->files.path("many/f398.txt")));
    QTRY_COMPARE_WITH_TIMEOUT(files->fileCount(), 399, 2000);
    QCOMPARE(files->highlightedFileName(), QString("f397.txt"));
}

void TestFollow::shownFolderRemovedGivesWayToTheNearestAbove()
{
    fx->files.file("top/mid/low/x.txt");
    fx->files.file("top/y.txt");
    BrowserWindow *w = ShowWindow<BrowserWindow>();
    auto *dirs = Control<DirectoryListBox>(w, "Dir1");
    QCOMPARE(dirs->setPath(fx->files.path("top/mid/low")), 0);
    QVERIFY(QDir(fx->files.path("top/mid")).removeRecursively());
    QTRY_COMPARE_WITH_TIMEOUT(dirs->path(), fx->files.path("top"), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(w->fileList()->path(), fx->files.path("top"), 2000);
    QCOMPARE(FileNames(w->fileList()), QStringList{"y.txt"});

    // Renamed away: the same.
    fx->files.file("top/there/z.txt");
    QCOMPARE(dirs->setPath(fx->files.path("top/there")), 0);
    QVERIFY(QDir().rename(fx->files.path("top/there"), fx->files.path("top/moved")));
    QTRY_COMPARE_WITH_TIMEOUT(dirs->path(), fx->files.path("top"), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(Subfolders(dirs), QStringList{"moved"}, 2000);
}

void TestFollow::withoutWatchesF5StillReads()
{
    FolderWatch::tunings().watchesRefused = true;
    BrowserWindow *w = ShowWindow<BrowserWindow>();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto *dirs = Control<DirectoryListBox>(w, "Dir1");
    QCOMPARE(dirs->setPath(fx->files.path("docs")), 0);
    QVERIFY(!w->fileList()->watchingDisk());
    makeFile(fx->files.path("docs/b.txt"));
    fx->files.dir("docs/new");
    QCOMPARE(FileNames(w->fileList()), QStringList{"a.txt"}); // nothing can tell the list
    w->fileList()->setFocus();
    QTest::keyClick(w, Qt::Key_F5);
    QCOMPARE(FileNames(w->fileList()), (QStringList{"a.txt", "b.txt"}));
    QCOMPARE(Subfolders(dirs), QStringList{"new"});
    // Once watches can be had again, the next read takes one.
    FolderWatch::tunings().watchesRefused = false;
    QTest::keyClick(w, Qt::Key_F5);
    QVERIFY(w->fileList()->watchingDisk());
}

void TestFollow::searchWindowFollowsButNotWhileSearching()
{
    SearchWindow *w = ShowWindow<SearchWindow>();
    auto *dirs = Control<DirectoryListBox>(w, "dirList");
    QCOMPARE(dirs->setPath(fx->files.path("docs")), 0);
    fx->files.dir("docs/fresh");
    QTRY_COMPARE_WITH_TIMEOUT(Subfolders(dirs), QStringList{"fresh"}, 2000);

    // While a search reads the tree, its lists wait; afterwards they catch up.
    SearchWindow::tunings().turnMilliseconds = 0; // events at every folder, in so small a tree
    bool madeDuringSearch = false;
    QTimer during;
    during.setInterval(0);
    connect(&during, &QTimer::timeout, this, [&] {
        if (w->searching() && !madeDuringSearch) {
            fx->files.dir("docs/later");
            madeDuringSearch = true;
        }
    });
    during.start();
    for (int i = 0; i < 30; ++i)
        fx->files.file(QString("docs/fresh/d%1/f.txt").arg(i));
    Control<QLineEdit>(w, "txtSearchSpec")->setText("*.txt");
    QVERIFY(PressSearch(w));
    during.stop();
    QVERIFY(madeDuringSearch);
    QCOMPARE(Control<QLabel>(w, "lblCount")->text(), QString("31"));
    QTRY_COMPARE_WITH_TIMEOUT(Subfolders(dirs), (QStringList{"fresh", "later"}), 2000);
}

void TestFollow::keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Alt+Up") << "alt+up";
    QTest::newRow("Backspace in the directory list") << "backspace dirs";
    QTest::newRow("Backspace in the file list") << "backspace files";
    QTest::newRow("Backspace in the pattern box") << "backspace pattern";
    QTest::newRow("Ctrl+F") << "ctrl+f";
    QTest::newRow("Ctrl+Q") << "ctrl+q";
    QTest::newRow("Ctrl+Q in the search window") << "ctrl+q search";
}

void TestFollow::keys()
{
    QFETCH(QString, key);
    fx->files.file("docs/inner/i.txt");
    BrowserWindow *w = ShowWindow<BrowserWindow>();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto *dirs = Control<DirectoryListBox>(w, "Dir1");
    auto *pattern = Control<QLineEdit>(w, "Text1");
    QCOMPARE(dirs->setPath(fx->files.path("docs/inner")), 0);
    const QString typed = pattern->text();
    if (key == "alt+up") {
        QTest::keyClick(w, Qt::Key_Up, Qt::AltModifier);
    } else if (key.startsWith("backspace")) {
        QWidget *at = key.endsWith("dirs")    ? static_cast<QWidget *>(dirs)
                      : key.endsWith("files") ? static_cast<QWidget *>(w->fileList())
                                              : static_cast<QWidget *>(pattern);
        at->setFocus();
        QTest::keyClick(at, Qt::Key_Backspace);
    } else if (key == "ctrl+f") {
        QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(LoadedWindow<SearchWindow>());
        return;
    } else {
        // Quit from either window ends the program: both windows close, and
        // the browser's place is remembered.
        SearchWindow *search = ShowWindow<SearchWindow>();
        QWidget *at = w;
        if (key.endsWith("search")) {
            search->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(search));
            at = search;
        } else {
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
        }
        QTest::keyClick(at, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!LoadedWindow<BrowserWindow>());
        QVERIFY(!LoadedWindow<SearchWindow>());
        QVERIFY(fx->settingsBytes().contains(QFile::encodeName(fx->files.path("docs/inner"))));
        return;
    }
    if (key == "backspace pattern") {
        QCOMPARE(pattern->text(), typed.chopped(1));
        QCOMPARE(dirs->path(), fx->files.path("docs/inner"));
        return;
    }
    QCOMPARE(dirs->path(), fx->files.path("docs"));
    QCOMPARE(w->fileList()->path(), fx->files.path("docs"));
}

QTEST_MAIN(TestFollow)
#include "tst_follow.moc"
