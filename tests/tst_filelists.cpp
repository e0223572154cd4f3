// SPDX-License-Identifier: MIT
#include "controls/currentfolders.h"
#include "controls/directorylistbox.h"
#include "controls/drivelistbox.h"
#include "controls/filelistbox.h"
#include "controls/longlistbox.h"
#include "controls/singleline.h"
#include "rows.h"
#include "suitestart.h"
#include "system/files/volumes.h"
#include "system/shown/folder.h"
#include "system/threads/taskbeside.h"
#include "testdir.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QIcon>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

class TestFileLists : public QObject
{
    Q_OBJECT
private slots:
    void currentDirectories();
    void initTestCase();
    void cleanup();
    void driveList_data();
    void driveList();
    void directoryRows();
    void directoryOpenAndHighlight();
    void directoryFailureKeepsPlace();
    void fileListFollowsPatternAndSwitches();
    void fileListEnterIsDoubleClick();
    void mouseDoubleClicks();
    void volumeMountedAfterTheListsExist();
    void drivesFollowMountsEntryByEntry();
    void cursorListLeavesDriveDirectories();
    void fileListWithoutNamesStillChecksItsPath();
    void fileListOfManyRowsKeepsThemAll();
    void longListAnswersKeysClicksAndTheScrollBar();
    void rowsAppendedOutOfSightAreNotDrawnAgain();
    void deepFoldersStayInSight();
    void oneLineBoxDropsLineBreaks();
    void folderPicturesAreDrawnForFineScreens_data();
    void folderPicturesAreDrawnForFineScreens();

private:
    void useSuiteVolumes();
    TestDir m_dir;
};

void TestFileLists::initTestCase()
{
    m_dir.dir("docs/letters");
    m_dir.dir("docs/Archive");
    m_dir.dir("docs/.cache");
    m_dir.file("docs/readme.txt");
    m_dir.file("docs/photo.GIF");
    m_dir.file("docs/.profile");
    m_dir.fifo("docs/pipe");
    useSuiteVolumes();
}

void TestFileLists::useSuiteVolumes()
{
    SetVolumeSource([this] {
        return QList<Volume>{{"/", ""}, {m_dir.path("docs"), "DOCS"}, {"/no/such/mount", "GONE"}};
    });
}

void TestFileLists::cleanup()
{
    ResetDriveCurrentDirectories();
}

void TestFileLists::driveList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("drive");
    const QString docs = m_dir.path("docs");
    QTest::newRow("drive text") << docs + " [DOCS]" << true << docs + " [DOCS]";
    QTest::newRow("plain mount path") << docs << true << docs + " [DOCS]";
    QTest::newRow("root") << "/" << true << "/";
    QTest::newRow("unlisted") << "/media/elsewhere" << false << "/";
}

void TestFileLists::driveList()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, drive);
    DriveListBox box;
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.itemText(0), QString("/"));
    box.setDrive("/");
    QSignalSpy changed(&box, &DriveListBox::driveChanged);
    QCOMPARE(box.setDrive(text), ok);
    QCOMPARE(box.drive(), drive);
    QCOMPARE(changed.count(), drive == "/" ? 0 : 1);
}

void TestFileLists::directoryRows()
{
    DirectoryListBox dirs;
    QCOMPARE(dirs.setPath(m_dir.path("docs")), 0);
    QCOMPARE(dirs.path(), m_dir.path("docs"));
    // Subdirectories sorted, dot-names left out; the current path is row -1.
    QCOMPARE(dirs.subdirectoryCount(), 2);
    QCOMPARE(dirs.entryPath(0), m_dir.path("docs/Archive"));
    QCOMPARE(dirs.entryPath(1), m_dir.path("docs/letters"));
    QCOMPARE(dirs.entryPath(-1), m_dir.path("docs"));
    QCOMPARE(dirs.entryPath(-2), m_dir.path());
    const int depth = int(m_dir.path("docs").count('/'));
    QCOMPARE(dirs.entryPath(-1 - depth), QString("/"));
    QCOMPARE(dirs.model()->rowCount(), depth + 1 + 2);
    QCOMPARE(dirs.model()->index(0, 0).data().toString(), QString("/"));
    QVERIFY(dirs.currentPathHighlighted());
    // The drive remembers the directory last shown on it.
    QCOMPARE(DriveCurrentDirectory(m_dir.path("docs")), m_dir.path("docs"));
}

void TestFileLists::directoryOpenAndHighlight()
{
    DirectoryListBox dirs;
    dirs.setPath(m_dir.path("docs"));
    QSignalSpy changed(&dirs, &DirectoryListBox::pathChanged);
    QSignalSpy highlighted(&dirs, &DirectoryListBox::highlightChanged);

    // The arrow keys only highlight.
    dirs.setFocus();
    QTest::keyClick(&dirs, Qt::Key_Down);
    QCOMPARE(highlighted.count(), 1);
    QCOMPARE(dirs.highlightedEntry(), 0);
    // Nothing highlighted is its own answer, not the current path's -1.
    dirs.setCurrentIndex({});
    QCOMPARE(dirs.highlightedEntry(), std::nullopt);
    QCOMPARE(dirs.highlightedPath(), QString());
    dirs.highlightEntry(0);
    QCOMPARE(dirs.highlightedEntry(), 0);
    QVERIFY(!dirs.currentPathHighlighted());
    QCOMPARE(dirs.highlightedPath(), m_dir.path("docs/Archive"));
    QCOMPARE(changed.count(), 0);

    // Enter opens the highlighted row.
    QTest::keyClick(&dirs, Qt::Key_Return);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(dirs.path(), m_dir.path("docs/Archive"));
    QVERIFY(dirs.currentPathHighlighted());

    // Opening a chain row goes up.
    dirs.highlightEntry(-2);
    QTest::keyClick(&dirs, Qt::Key_Enter);
    QCOMPARE(dirs.path(), m_dir.path("docs"));
}

void TestFileLists::directoryFailureKeepsPlace()
{
    DirectoryListBox dirs;
    dirs.setPath(m_dir.path("docs"));
    QSignalSpy changed(&dirs, &DirectoryListBox::pathChanged);
    QCOMPARE(dirs.setPath("/no/such/mount"), ENOENT);
    QCOMPARE(dirs.setPath(""), ENOENT); // not the working directory
    QCOMPARE(dirs.path(), m_dir.path("docs"));
    QCOMPARE(dirs.subdirectoryCount(), 2);
    QCOMPARE(changed.count(), 0);
}

void TestFileLists::fileListFollowsPatternAndSwitches()
{
    FileListBox files;
    QCOMPARE(files.pattern(), QString("*.*"));
    QCOMPARE(files.setPath(m_dir.path("docs")), 0);
    QCOMPARE(files.fileCount(), 2);
    QCOMPARE(files.fileName(0), QString("photo.GIF"));

    QSignalSpy patternChanged(&files, &FileListBox::patternChanged);
    files.setPattern("*.txt");
    QCOMPARE(files.fileCount(), 1);
    QCOMPARE(files.fileName(0), QString("readme.txt"));
    QCOMPARE(patternChanged.count(), 1);
    files.setPattern("*.*  ");
    QCOMPARE(files.fileCount(), 2);

    files.setShowHidden(true);
    QCOMPARE(files.fileCount(), 3); // a switch takes effect at once, as the pattern does
    files.setShowSystem(true);
    QCOMPARE(files.fileCount(), 4);
    files.setShowHidden(false);
    files.setShowSystem(false);
    QCOMPARE(files.fileCount(), 2);

    QCOMPARE(files.setPath("/no/such/dir"), ENOENT);
    QCOMPARE(files.path(), m_dir.path("docs"));
    QCOMPARE(files.fileCount(), 2);
}

void TestFileLists::fileListEnterIsDoubleClick()
{
    FileListBox files;
    files.setPath(m_dir.path("docs"));
    QSignalSpy dbl(&files, &FileListBox::dblClick);
    files.setFocus();
    QTest::keyClick(&files, Qt::Key_Return);
    QCOMPARE(dbl.count(), 0); // nothing highlighted yet
    QCOMPARE(files.highlightedFileName(), QString());
    files.setListIndex(1);
    QCOMPARE(files.highlightedFileName(), QString("readme.txt"));
    QTest::keyClick(&files, Qt::Key_Return);
    QCOMPARE(dbl.count(), 1);
}

namespace {

void doubleClickRow(QListView *view, int row)
{
    const QRect at = view->visualRect(view->model()->index(row, 0));
    QVERIFY2(at.isValid(), "the row is on screen");
    // As a mouse gives it: a click, then the second press as a double-click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at.center());
}

} // namespace

void TestFileLists::mouseDoubleClicks()
{
    QWidget window;
    auto *dirs = new DirectoryListBox(&window);
    auto *files = new FileListBox(&window);
    dirs->setGeometry(0, 0, 200, 400);
    files->setGeometry(200, 0, 200, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    dirs->setPath(m_dir.path("docs"));
    const int chainRows = int(m_dir.path("docs").count('/')) + 1;
    doubleClickRow(dirs, chainRows + 1); // "letters", after "Archive"
    QCOMPARE(dirs->path(), m_dir.path("docs/letters"));
    doubleClickRow(dirs, chainRows - 1); // the parent row, "docs" now, goes up
    QCOMPARE(dirs->path(), m_dir.path("docs"));

    files->setPath(m_dir.path("docs"));
    QSignalSpy dbl(files, &FileListBox::dblClick);
    doubleClickRow(files, 1);
    QCOMPARE(dbl.count(), 1);
    QCOMPARE(files->highlightedFileName(), QString("readme.txt"));
}

void TestFileLists::volumeMountedAfterTheListsExist()
{
    // The lists are made while only "/" is known; then a volume comes in.
    TestDir mounted;
    const QString folder = mounted.dir("photos");
    QList<Volume> volumes = {{"/", ""}};
    SetVolumeSource([&volumes] { return volumes; });
    const auto restore = qScopeGuard([this] { useSuiteVolumes(); });
    DriveListBox drives;
    DirectoryListBox dirs;
    volumes.append({mounted.path(), "USB"});

    QCOMPARE(dirs.setPath(folder), 0);
    QCOMPARE(DriveCurrentDirectory(mounted.path()), folder);
    QVERIFY(DriveCurrentDirectory("/") != folder); // "/" keeps its own
    drives.refresh();
    QVERIFY(drives.setDrive(mounted.path()));
    QCOMPARE(drives.drive(), mounted.path() + " [USB]");
}

void TestFileLists::drivesFollowMountsEntryByEntry()
{
    // A mount changes the entries that came or went, not the others nor
    // the one chosen: a screen reader hears of each change to the list.
    QList<Volume> volumes = {{"/", ""}, {"/media/b", "B"}, {"/media/d", ""}};
    SetVolumeSource([&volumes] { return volumes; });
    const auto restore = qScopeGuard([this] { useSuiteVolumes(); });
    DriveListBox drives;
    QVERIFY(drives.setDrive("/media/b"));
    QSignalSpy chosen(&drives, &QComboBox::currentIndexChanged);
    QSignalSpy changed(&drives, &DriveListBox::driveChanged);
    const auto entries = [&drives] {
        QStringList texts;
        for (int i = 0; i < drives.count(); ++i)
            texts << drives.itemText(i);
        return texts;
    };

    volumes = {{"/", ""}, {"/media/a", ""}, {"/media/b", "B"}, {"/media/c", ""}};
    drives.followMounts();
    QCOMPARE(entries(), (QStringList{"/", "/media/a", "/media/b [B]", "/media/c"}));
    QCOMPARE(drives.drive(), QString("/media/b [B]"));
    // One index change: the entry put in above it moved it down a row.
    QCOMPARE(chosen.count(), 1);
    drives.followMounts(); // the table changed for a mount not listed
    QCOMPARE(chosen.count(), 1);

    volumes = {{"/", ""}, {"/media/c", ""}};
    drives.followMounts(); // the chosen one went: the drive of its path
    QCOMPARE(entries(), (QStringList{"/", "/media/c"}));
    QCOMPARE(drives.drive(), QString("/"));
    QCOMPARE(changed.count(), 0);
}

void TestFileLists::cursorListLeavesDriveDirectories()
{
    DirectoryListBox shown;
    shown.setPath(m_dir.path("docs/letters"));
    DirectoryListBox cursor;
    cursor.setRecordsDriveDirectory(false);
    QCOMPARE(cursor.setPath(m_dir.path("docs/Archive")), 0);
    QCOMPARE(cursor.path(), m_dir.path("docs/Archive"));
    QCOMPARE(DriveCurrentDirectory(m_dir.path("docs")), m_dir.path("docs/letters"));
}

void TestFileLists::fileListOfManyRowsKeepsThemAll()
{
    // More files than the list shows in one turn, in a folder small enough
    // to be read at once: the rows shown first must stay when the rest come.
    constexpr int Count = 20000;
    const QByteArray folder = QFile::encodeName(m_dir.dir("many"));
    for (int i = 0; i < Count; ++i) {
        const QByteArray name = folder + "/f" + QByteArray::number(i).rightJustified(5, '0') +
                                (i % 2 ? ".txt" : ".dat");
        // Every 997th may be run, for "*.EXE" below.
        const int fd =
            open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, i % 997 ? 0644 : 0755);
        QVERIFY(fd >= 0);
        close(fd);
    }
    FileListBox files;
    QCOMPARE(files.setPath(m_dir.path("many")), 0);
    QTRY_COMPARE(files.fileCount(), Count);
    QCOMPARE(files.fileName(0), QString("f00000.dat"));
    QCOMPARE(files.fileName(Count - 1), QString("f19999.txt"));
    files.setPattern("*.txt");
    QTRY_COMPARE(files.fileCount(), Count / 2);
    QCOMPARE(files.fileName(0), QString("f00001.txt"));

    // "*.EXE" looks at every file for the right to run it, beside the
    // window: here not waited for, so that its rows come in a later turn.
    QStringList programs;
    for (int i = 0; i < Count; i += 997)
        programs.append(QString("f%1.%2").arg(i, 5, 10, QChar('0')).arg(i % 2 ? "txt" : "dat"));
    SetAnswerWaitMilliseconds(1);
    files.setPattern("*.EXE");
    SetAnswerWaitMilliseconds(SuiteAnswerMilliseconds);
    // A look at each of twenty thousand files: slow under the sanitizers.
    QTRY_COMPARE_WITH_TIMEOUT(FileNames(&files), programs, 60000);
    files.setPattern("*.*");
    QTRY_COMPARE(files.fileCount(), Count);
}

void TestFileLists::longListAnswersKeysClicksAndTheScrollBar()
{
    // The list places its rows itself, by one row height: every row must be
    // reachable, drawn where it is clicked, and the scroll bar must count rows.
    constexpr int Count = 1000;
    const QByteArray folder = QFile::encodeName(m_dir.dir("rows"));
    for (int i = 0; i < Count; ++i) {
        const QByteArray name = folder + "/r" + QByteArray::number(i).rightJustified(4, '0');
        const int fd = open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        close(fd);
    }
    FileListBox files;
    files.resize(200, 205);
    files.show();
    QVERIFY(QTest::qWaitForWindowExposed(&files));
    files.setPattern("*.*");
    QCOMPARE(files.setPath(m_dir.path("rows")), 0);
    QTRY_COMPARE(files.fileCount(), Count);
    const QModelIndex first = files.model()->index(0, 0);
    const int height = files.visualRect(first).height();
    QVERIFY(height > 0);
    const int sight = files.viewport()->height() / height;
    QVERIFY(sight > 2 && sight < Count);
    QScrollBar *bar = files.verticalScrollBar();
    QCOMPARE(bar->maximum(), Count - sight);
    QCOMPARE(bar->pageStep(), sight);

    auto row = [&](int r) { return files.model()->index(r, 0); };
    auto top = [&] { return files.indexAt(QPoint(0, 0)).row(); };
    auto wholeInSight = [&](int r) {
        return files.viewport()->rect().contains(files.visualRect(row(r)));
    };

    files.setListIndex(0);
    QTest::keyClick(&files, Qt::Key_PageDown);
    QCOMPARE(files.listIndex(), sight - 1);
    QCOMPARE(top(), 0);
    QTest::keyClick(&files, Qt::Key_PageDown);
    QCOMPARE(files.listIndex(), 2 * (sight - 1));
    QVERIFY(wholeInSight(files.listIndex()));
    QCOMPARE(top(), files.listIndex() - sight + 1); // scrolled just enough
    QTest::keyClick(&files, Qt::Key_End);
    QCOMPARE(files.listIndex(), Count - 1);
    QVERIFY(wholeInSight(Count - 1));
    QCOMPARE(top(), Count - sight);
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(&files, Qt::Key_Up);
    QCOMPARE(files.listIndex(), Count - 2);
    QCOMPARE(top(), Count - sight);
    QTest::keyClick(&files, Qt::Key_Home);
    QCOMPARE(files.listIndex(), 0);
    QCOMPARE(top(), 0);

    // The scroll bar a row a step; a click lands on the row drawn there.
    bar->setValue(500);
    QCOMPARE(top(), 500);
    QCOMPARE(files.visualRect(row(500)).top(), 0);
    QVERIFY(!files.visualRect(row(499)).intersects(files.viewport()->rect()));
    QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, QPoint(10, 2 * height + height / 2));
    QCOMPARE(files.listIndex(), 502);
    QCOMPARE(files.highlightedFileName(), QString("r0502"));
    // Below the last row, nothing.
    bar->setValue(bar->maximum());
    files.setPattern("r000?");
    QTRY_COMPARE(files.fileCount(), 10);
    QCOMPARE(bar->maximum(), std::max(0, 10 - sight));
    QCOMPARE(top(), 0);
    QVERIFY(!files.indexAt(QPoint(10, 10 * height + 1)).isValid());
    // A larger font makes taller rows, and fewer in sight.
    QFont larger = files.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    files.setFont(larger);
    QTRY_VERIFY(files.visualRect(row(1)).top() > height);
    QCOMPARE(files.indexAt(files.visualRect(row(1)).center()).row(), 1);
}

namespace {

// Rows "row 0", "row 1", ..., appended as a search appends its results.
class GrowingRows : public QAbstractListModel
{
public:
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_rows;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QString("row %1").arg(index.row())) : QVariant();
    }
    void grow(int rows)
    {
        beginInsertRows({}, m_rows, m_rows + rows - 1);
        m_rows += rows;
        endInsertRows();
    }

private:
    int m_rows = 0;
};

// Counts what the view's rows area is asked to draw.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

void TestFileLists::rowsAppendedOutOfSightAreNotDrawnAgain()
{
    // The found list grows below the rows in sight batch after batch: those
    // rows are not drawn again for it, yet the scroll bar counts every row
    // at once, and a row that comes in sight is drawn.
    GrowingRows rows;
    LongListBox list;
    list.setModel(&rows);
    list.resize(200, 160);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    PaintCounter counter;
    list.viewport()->installEventFilter(&counter);
    rows.grow(2); // in sight
    QTRY_VERIFY(counter.paints > 0);
    rows.grow(1000);
    const int sight = list.viewport()->height() / list.visualRect(rows.index(0, 0)).height();
    QScrollBar *bar = list.verticalScrollBar();
    QTRY_COMPARE(bar->maximum(), 1002 - sight);
    QTRY_VERIFY(bar->isVisible());
    QCoreApplication::processEvents();
    counter.paints = 0;
    for (int batch = 0; batch < 5; ++batch) {
        rows.grow(1000);
        QCoreApplication::processEvents();
    }
    QCOMPARE(bar->maximum(), 6002 - sight);
    QCOMPARE(counter.paints, 0);
    // End at once after a batch: the range of its rows is there already.
    rows.grow(500);
    list.setFocus();
    list.setListIndex(0);
    QTest::keyClick(&list, Qt::Key_End);
    QCOMPARE(list.listIndex(), 6501);
    QVERIFY(list.viewport()->rect().contains(list.visualRect(rows.index(6501, 0))));
    QTRY_VERIFY(counter.paints > 0);
}

void TestFileLists::fileListWithoutNamesStillChecksItsPath()
{
    FileListBox files;
    files.setListsNames(false);
    QCOMPARE(files.setPath(m_dir.path("docs")), 0);
    files.setPattern("*.txt");
    QCOMPARE(files.path(), m_dir.path("docs"));
    QCOMPARE(files.fileCount(), 0);
    QCOMPARE(files.setPath(m_dir.path("docs/readme.txt")), ENOTDIR);
    QCOMPARE(files.setPath("/no/such/dir"), ENOENT);
    QCOMPARE(files.path(), m_dir.path("docs"));
    files.setListsNames(true);
    QCOMPARE(files.fileCount(), 1);
}

void TestFileLists::deepFoldersStayInSight()
{
    // Ordinary depths keep their step per level.
    QCOMPARE(DirectoryListBox::rowIndent(0, 130), 2);
    QCOMPARE(DirectoryListBox::rowIndent(4, 130), 30);
    // Twenty levels and more: the folder and its name still start in the row.
    for (int level : {20, 40, 200})
        QVERIFY(DirectoryListBox::rowIndent(level, 130) <= 43);

    QString deep = m_dir.path("docs");
    for (int i = 0; i < 22; ++i)
        deep += "/level" + QString::number(i);
    QVERIFY(QDir().mkpath(deep));
    DirectoryListBox dirs;
    dirs.resize(130, 100);
    QCOMPARE(dirs.setPath(deep), 0);
    dirs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dirs));
    // The current row starts its folder in the first third of the row.
    QModelIndex current; // the deepest row: the current folder
    for (int r = 0; r < dirs.model()->rowCount(); ++r) {
        const QModelIndex i = dirs.model()->index(r, 0);
        if (!current.isValid() ||
            i.data(Qt::UserRole + 1).toInt() > current.data(Qt::UserRole + 1).toInt())
            current = i;
    }
    QVERIFY(current.data(Qt::UserRole + 1).toInt() > 22);
    dirs.scrollTo(current);
    const QRect row = dirs.visualRect(current);
    QVERIFY(row.width() > 0);
    QVERIFY(DirectoryListBox::rowIndent(current.data(Qt::UserRole + 1).toInt(), row.width()) <=
            row.width() / 3);
}

void TestFileLists::oneLineBoxDropsLineBreaks()
{
    QLineEdit box;
    KeepOnOneLine(&box);
    box.show();
    QApplication::clipboard()->setText("/usr/bin/viewer\r\n");
    box.paste();
    QCOMPARE(box.text(), QString("/usr/bin/viewer"));
    box.clear();
    box.insert("*.txt\n*.doc");
    QCOMPARE(box.text(), QString("*.txt*.doc"));
}

void TestFileLists::folderPicturesAreDrawnForFineScreens_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1") << 1.0;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
}

void TestFileLists::folderPicturesAreDrawnForFineScreens()
{
    // At 2 (a 4K screen) a folder is drawn with twice the pixels, not a small
    // picture blown up; the view takes the picture of the screen's ratio.
    QFETCH(qreal, ratio);
    DirectoryListBox dirs;
    dirs.setPath(QDir::rootPath());
    const QIcon folder = dirs.model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>();
    const QPixmap drawn = folder.pixmap(dirs.iconSize(), ratio);
    QCOMPARE(drawn.devicePixelRatio(), ratio);
    QCOMPARE(drawn.size(), dirs.iconSize() * ratio);
}

void TestFileLists::currentDirectories()
{
    QTemporaryDir usb;
    const QString mount = usb.path();
    SetVolumeSource([mount] { return QList<Volume>{{"/", ""}, {mount, ""}}; });
    const auto restore = qScopeGuard([this] { useSuiteVolumes(); });
    // At first: the working directory on its own drive, the mount path elsewhere.
    QCOMPARE(DriveCurrentDirectory(mount), mount);
    QCOMPARE(DriveCurrentDirectory(DriveOfPath(ProgramCurrentDirectory().text(), ListVolumes())),
             ProgramCurrentDirectory().text());
    QDir(mount).mkdir("photos");
    SetDriveCurrentDirectory(mount, mount + "/photos");
    QCOMPARE(DriveCurrentDirectory(mount), mount + "/photos");
    // A remembered directory that has gone gives way to the drive's root.
    QDir(mount).rmdir("photos");
    QCOMPARE(DriveCurrentDirectory(mount), mount);
}

QTEST_MAIN(TestFileLists)
#include "tst_filelists.moc"
