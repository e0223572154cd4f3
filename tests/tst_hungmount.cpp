// SPDX-License-Identifier: MIT
// The search over a mount that hangs, as a network mount does: a FUSE file
// system of the tests' own whose folder /hung blocks until released.
#include "browser/browserwindow.h"
#include "controls/directorylistbox.h"
#include "controls/filelistbox.h"
#include "controls/windows.h"
#include "fixture.h"
#include "search/searchwindow.h"
#include "searching.h"
#include "system/backgroundwalk.h"
#include "system/filepath.h"
#include "system/folder.h"

#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

dev_t deviceOf(const QString &path)
{
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : 0;
}

} // namespace

class TestHungMount : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cancelOverAHungFolderAnswersAtOnce_data();
    void cancelOverAHungFolderAnswersAtOnce();
    void browsingIntoAHungFolderAnswersAtOnce_data();
    void browsingIntoAHungFolderAnswersAtOnce();

private:
    void release(const char *how = "release\n");

    std::unique_ptr<WindowFixture> fx;
    QProcess fs;
    QString mount;
};

void TestHungMount::init()
{
#ifndef HUNGFS
    QSKIP("the hung-mount file system was not built (libfuse3-dev was missing)");
#else
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        QSKIP("no /dev/fuse here (FUSE unavailable): the hung-mount cases need one");
    if (QStandardPaths::findExecutable("fusermount3").isEmpty())
        QSKIP("no fusermount3 here (Debian's fuse3): the hung-mount cases need one");
    fx = std::make_unique<WindowFixture>();
    fx->files.file("other/o.txt");
    mount = fx->files.dir("mnt");
    const dev_t outside = deviceOf(fx->files.path());
    fs.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fs.start(HUNGFS, {mount});
    QVERIFY2(fs.waitForStarted(), qPrintable(fs.errorString()));
    // Mounted once the folder is on a volume of its own.
    const bool mounted = QTest::qWaitFor(
        [&] { return fs.state() != QProcess::Running || deviceOf(mount) != outside; }, 10000);
    if (!mounted || fs.state() != QProcess::Running)
        QSKIP("the FUSE file system could not be mounted here");
    const QString data = fx->files.path();
    SetVolumeSource([data] { return QList<Volume>{{"/", ""}, {data, "DATA"}}; });
    Folder::SetAnswerWait(0); // the program's own wait for a folder to answer
#endif
}

void TestHungMount::release(const char *how)
{
    if (fs.state() == QProcess::Running) {
        fs.write(how);
        fs.waitForBytesWritten();
    }
}

void TestHungMount::cleanup()
{
    CloseAllWindows();
    release();
    if (fs.state() == QProcess::Running) {
        QProcess::execute("fusermount3", {"-u", "-z", mount});
        if (!fs.waitForFinished(10000))
            fs.kill();
    }
    fs.waitForFinished();
    fx.reset();
}

void TestHungMount::cancelOverAHungFolderAnswersAtOnce_data()
{
    QTest::addColumn<bool>("readAhead");
    QTest::newRow("read ahead by workers") << true;
    QTest::newRow("one folder at a time") << false;
}

void TestHungMount::cancelOverAHungFolderAnswersAtOnce()
{
    QFETCH(bool, readAhead);
    SearchWindow::SetWalkMode(readAhead ? WalkMode::ReadAhead : WalkMode::Sequential);
    const auto restore = qScopeGuard([] { SearchWindow::SetWalkMode(WalkMode::ReadAhead); });
    auto *browser = ShowWindow<BrowserWindow>();
    SearchWindow *w = ShowWindow<SearchWindow>();
    auto *dirs = Control<DirectoryListBox>(w, "dirList");
    QCOMPARE(dirs->setPath(mount), 0); // its top lists; /hung below it does not
    Control<QLineEdit>(w, "txtSearchSpec")->setText("*.txt");
    Click(w, "cmdSearch");
    QVERIFY(w->searching());
    // "open" comes first (the last subfolder is walked first), then the
    // walk waits on "hung" for as long as the mount hangs.
    QTRY_COMPARE(Control<QLabel>(w, "lblCount")->text(), QString("1"));
    QVERIFY(w->searching());
    const int walks = BackgroundWalk::Running();
    QVERIFY(walks >= 1);

    // Cancel gives control back at once: the results are there when it returns.
    Click(w, "cmdExit");
    QCOMPARE(w->state(), SearchWindow::State::Results);
    QCOMPARE(Control<QLabel>(w, "lblCount")->text(), QString("1"));
    QVERIFY2(Control<QLabel>(w, "lblCount")->toolTip().contains("cancelled at"),
             qPrintable(Control<QLabel>(w, "lblCount")->toolTip()));
    QCOMPARE(BackgroundWalk::Running(), walks); // still stuck, and nobody waits for it

    // The window answers, and a second search elsewhere runs to its end.
    Click(w, "cmdSearch"); // Reset
    QCOMPARE(w->state(), SearchWindow::State::Criteria);
    QCOMPARE(dirs->setPath(fx->files.path("other")), 0);
    QVERIFY(PressSearch(w));
    QCOMPARE(w->state(), SearchWindow::State::Results);
    QCOMPARE(Control<QLabel>(w, "lblCount")->text(), QString("1"));

    // A search over the hung folder again, then Quit while it hangs: every
    // window goes at once.
    Click(w, "cmdSearch"); // Reset
    QCOMPARE(dirs->setPath(mount), 0);
    Click(w, "cmdSearch");
    QTRY_COMPARE(Control<QLabel>(w, "lblCount")->text(), QString("1"));
    QVERIFY(w->searching());
    const QPointer<SearchWindow> search(w);
    Control<QAction>(browser, "mnuQuit")->trigger();
    QTRY_VERIFY(!search && !LoadedWindow<BrowserWindow>());

    // Released, the stuck walks find nobody to hand anything to and end.
    release();
    QTRY_COMPARE_WITH_TIMEOUT(BackgroundWalk::Running(), 0, 10000);
}

namespace {
QStringList names(const FileListBox *files)
{
    QStringList out;
    for (int i = 0; i < files->fileCount(); ++i)
        out << files->fileName(i);
    return out;
}

QStringList subfolders(const DirectoryListBox *dirs)
{
    QStringList out;
    for (int i = 0; i < dirs->subdirectoryCount(); ++i)
        out << FilePath::fromText(dirs->entryPath(i)).name();
    return out;
}
} // namespace

void TestHungMount::browsingIntoAHungFolderAnswersAtOnce_data()
{
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<bool>("fails");
    QTest::newRow("the mount comes back: its rows come") << QByteArray("release\n") << false;
    QTest::newRow("the mount fails: the lists give way") << QByteArray("fail\n") << true;
}

void TestHungMount::browsingIntoAHungFolderAnswersAtOnce()
{
    QFETCH(QByteArray, ending);
    QFETCH(bool, fails);
    auto *browser = ShowWindow<BrowserWindow>();
    auto *dirs = Control<DirectoryListBox>(browser, "Dir1");
    auto *files = Control<FileListBox>(browser, "File1");
    const QString hung = mount + "/hung";

    // Into the hung folder: the lists take it at once and show it empty
    // while it says nothing.
    QCOMPARE(dirs->setPath(hung), 0);
    QCOMPARE(dirs->path(), hung);
    QCOMPARE(files->path(), hung);
    QCOMPARE(dirs->subdirectoryCount(), 0);
    QCOMPARE(files->fileCount(), 0);

    // The window answers meanwhile: another folder is shown at once, and
    // the hung one taken again, twice, waits for its one opening.
    QCOMPARE(dirs->setPath(fx->files.path("other")), 0);
    QCOMPARE(names(files), QStringList{"o.txt"});
    QCOMPARE(dirs->setPath(hung), 0);
    QCOMPARE(dirs->setPath(hung), 0);
    QCOMPARE(files->fileCount(), 0);

    release(ending.constData());
    if (fails) {
        // Nothing can be read there: the lists give way to the folder above.
        QTRY_COMPARE_WITH_TIMEOUT(dirs->path(), mount, 10000);
        QTRY_COMPARE(files->path(), mount);
        QCOMPARE(subfolders(dirs), (QStringList{"hung", "open"}));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(names(files), QStringList{"b.txt"}, 10000);
        QCOMPARE(dirs->path(), hung);
    }
}

QTEST_MAIN(TestHungMount)
#include "tst_hungmount.moc"
