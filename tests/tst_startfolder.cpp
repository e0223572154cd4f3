// SPDX-License-Identifier: MIT
// Started from a working folder whose name is not UTF-8, with no folder
// remembered: the browser and the search show that folder, and "Quit"
// remembers it byte for byte. The folder is entered before anything of the
// program reads the working folder, so this suite has a main of its own.
#include "browser/browserwindow.h"
#include "controls/currentfolders.h"
#include "controls/directorylistbox.h"
#include "controls/filelistbox.h"
#include "controls/windows.h"
#include "fixture.h"
#include "search/searchwindow.h"
#include "system/files/volumes.h"
#include "system/names/filepath.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

namespace {
QByteArray &startFolder()
{
    static QByteArray folder;
    return folder;
}
} // namespace

class TestStartFolder : public QObject
{
    Q_OBJECT
private slots:
    void browserListsAndQuitRemembersIt();
};

void TestStartFolder::browserListsAndQuitRemembersIt()
{
    WindowFixture fx;
    SetVolumeSource([] { return QList<Volume>{{"/", ""}}; });
    fx.writeSettings("/bin/viewer\r\n/bin/editor\r\n/bin/archiver\r\n\r\n\r\n\r\n\r\n");
    QCOMPARE(LoadSettings(), true);
    QCOMPARE(ProgramCurrentDirectory().localBytes(), startFolder());

    BrowserWindow *w = ShowWindow<BrowserWindow>();
    auto *dirs = Control<DirectoryListBox>(w, "Dir1");
    QCOMPARE(FilePath::fromText(dirs->path()).localBytes(), startFolder());
    QCOMPARE(FilePath::fromText(w->fileList()->path()).localBytes(), startFolder());
    QCOMPARE(w->fileList()->fileCount(), 1);
    QCOMPARE(w->fileList()->fileName(0), QString("letter.txt"));

    // The search window starts there too.
    SearchWindow *search = ShowWindow<SearchWindow>();
    QCOMPARE(FilePath::fromText(Control<DirectoryListBox>(search, "dirList")->path()).localBytes(),
             startFolder());
    search->close();

    Control<QAction>(w, "mnuQuit")->trigger();
    const QList<QByteArray> lines = fx.settingsBytes().split('\n');
    QVERIFY(lines.size() >= 7);
    QCOMPARE(lines.at(4), QByteArray("/\r"));
    QCOMPARE(lines.at(5), startFolder() + '\r');
    CloseAllWindows();
}

int main(int argc, char *argv[])
{
    QByteArray base = qgetenv("TMPDIR");
    base = (base.isEmpty() ? QByteArray("/tmp") : base) + "/trawler-start-XXXXXX";
    if (!mkdtemp(base.data()))
        qFatal("cannot make a temporary folder");
    startFolder() = base + "/caf\xE9";
    if (mkdir(startFolder().constData(), 0755) != 0)
        qFatal("cannot make the start folder");
    const int fd = open((startFolder() + "/letter.txt").constData(), O_CREAT | O_WRONLY, 0644);
    close(fd);
    if (fd < 0 || chdir(startFolder().constData()) != 0)
        qFatal("cannot enter the start folder");

    int status;
    {
        QApplication app(argc, argv);
        TestStartFolder test;
        status = QTest::qExec(&test, argc, argv);
    }
    (void)!chdir("/");
    nftw(
        base.constData(),
        [](const char *p, const struct stat *, int, struct FTW *) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
    return status;
}

#include "tst_startfolder.moc"
