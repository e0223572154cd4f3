// SPDX-License-Identifier: MIT
// The file routines the settings file is written with: links followed to the
// file they name, folders made by their bytes, and a replace that leaves the
// old file whole when it fails.
#include "system/files/files.h"
#include "testdir.h"

#include <QDir>
#include <QTest>

#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Runs the file routines against real files, links, a FIFO and a pipe. Tests that need files make
// their own TestDir, call one routine, and then look at what is on disk as well as at the returned
// result and error text. Listing the folder after a replace shows whether anything was left beside
// the file. One test lowers the file-size limit of the whole process, so it has to put it back
// before any check can leave the test early.
class TestFiles : public QObject
{
    Q_OBJECT
private slots:
    void followLinksToFile_data();
    void followLinksToFile();
    void makeFoldersByTheirBytes();
    void replaceKeepsModeAndLeavesNoTemporary();
    void failedReplaceLeavesTheOldFile();
    void readAndWriteFullyAcrossAPipe();
};

void TestFiles::followLinksToFile_data()
{
    // The word picks a branch in followLinksToFile, so a new setup needs a branch there too.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("target"); // relative; empty: refused
    QTest::newRow("regular file") << "file"
                                  << "file";
    // A path where nothing exists is accepted as it stands, and so is the target of a dangling
    // link below: the file may still have to be made.
    QTest::newRow("missing") << "none"
                             << "missing";
    QTest::newRow("link to a file") << "link"
                                    << "real";
    QTest::newRow("link to a link to a file") << "chain"
                                              << "real";
    QTest::newRow("dangling link") << "dangling"
                                   << "notyet";
    QTest::newRow("FIFO") << "fifo"
                          << "";
    QTest::newRow("link loop") << "loop"
                               << "";
}

void TestFiles::followLinksToFile()
{
    QFETCH(QString, setup);
    QFETCH(QString, target);
    TestDir dir;
    QString start = dir.path(setup == "none" ? "missing" : "start");
    // The text of the link is stored as given, so a relative one such as "real" counts from the
    // folder that holds the link, not from the working directory. A failed QCOMPARE here returns
    // from the lambda only.
    auto link = [&](const QString &to, const QString &at) {
        QCOMPARE(
            symlink(QFile::encodeName(to).constData(), QFile::encodeName(dir.path(at)).constData()),
            0);
    };
    if (setup == "file") {
        start = dir.file("file");
    } else if (setup == "link") {
        dir.file("real");
        link("real", "start");
    } else if (setup == "chain") {
        dir.file("real");
        // This link is absolute and the next one relative, so the chain covers both kinds.
        link(dir.path("real"), "middle");
        link("middle", "start");
    } else if (setup == "dangling") {
        link("notyet", "start");
    } else if (setup == "fifo") {
        start = dir.fifo("start");
    } else if (setup == "loop") {
        link("start", "start");
    }
    FilePath found;
    QString error;
    const bool ok = FollowLinksToFile(FilePath::fromText(start), &found, &error);
    QCOMPARE(ok, !target.isEmpty());
    if (ok)
        QCOMPARE(found.text(), dir.path(target));
    else
        QVERIFY(!error.isEmpty());
}

void TestFiles::makeFoldersByTheirBytes()
{
    TestDir dir;
    // A lone E9 is not valid UTF-8, so the path is given as bytes. None of the three levels exists
    // yet.
    const FilePath deep = FilePath::fromLocalBytes(QFile::encodeName(dir.path()) + "/caf\xE9/a/b");
    QString error;
    QVERIFY(MakeFolders(deep, &error));
    QVERIFY(IsDirectory(deep));
    QVERIFY(MakeFolders(deep, &error)); // already there
    // A plain file stands where a folder would have to be, which the system reports as ENOTDIR.
    const FilePath underFile = FilePath::fromText(dir.file("plain")).child(QByteArray("x"));
    QVERIFY(!MakeFolders(underFile, &error));
    QVERIFY(error.contains(ErrnoText(ENOTDIR)));
}

void TestFiles::replaceKeepsModeAndLeavesNoTemporary()
{
    TestDir dir;
    const QString path = dir.file("settings", "old", QFile::ReadOwner | QFile::WriteOwner);
    QString error;
    QVERIFY(ReplaceFileAtomically(FilePath::fromText(path), "new\r\n", &error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("new\r\n"));
    // The mask leaves out the other flags Qt reports, such as those for the current user.
    // ReadGroup is in it to catch a new file made with a wider mode than the old one.
    QCOMPARE(f.permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup),
             QFile::ReadOwner | QFile::WriteOwner);
    // Hidden files are listed too, as a temporary file may have a name with a leading dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings"});
}

void TestFiles::failedReplaceLeavesTheOldFile()
{
    // Past a file-size limit: the write fails (no SIGXFSZ ends the test),
    // the old file stays whole, and no temporary file is left.
    TestDir dir;
    const QString path = dir.file("settings", "old");
    IgnoreFileSizeSignal(); // as the program does at its start
    rlimit before;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit tight = before;
    // Only the soft limit drops. The hard one stays, so that an ordinary process may raise the
    // soft one again.
    tight.rlim_cur = 10;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
    QString error;
    // The result is kept and checked only after the limit is back: a failing QVERIFY returns at
    // once and would leave the later tests with 10 bytes.
    const bool written =
        ReplaceFileAtomically(FilePath::fromText(path), QByteArray(100, 'n'), &error);
    setrlimit(RLIMIT_FSIZE, &before);
    QVERIFY(!written);
    QCOMPARE(error, ErrnoText(EFBIG));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings"});
}

void TestFiles::readAndWriteFullyAcrossAPipe()
{
    int fds[2];
    QCOMPARE(pipe(fds), 0);
    // Small enough for the pipe to hold. The same thread reads only afterwards, so a block larger
    // than the pipe's buffer would wait for ever.
    const QByteArray data(1000, 'x');
    QVERIFY(WriteFully(fds[1], data));
    // With the write end still open, the last ReadFully would wait for more instead of meeting the
    // end.
    close(fds[1]);
    QByteArray back(1000, '\0');
    QVERIFY(ReadFully(fds[0], back.data(), size_t(back.size())));
    QCOMPARE(back, data);
    char more;
    QVERIFY(!ReadFully(fds[0], &more, 1)); // the end before the byte asked for
    close(fds[0]);
}

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
