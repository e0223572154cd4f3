// SPDX-License-Identifier: MIT
// A folder as the lists share it, on its own: opened and read beside the
// thread that asks, waited for a moment only. Without widgets, so that the
// ThreadSanitizer run covers it.
#include "hungmount.h"
#include "suitestart.h"
#include "system/folders/backgroundlisting.h"
#include "system/shown/folder.h"
#include "system/shown/folderwatch.h"
#include "system/threads/taskbeside.h"
#include "testdir.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

class TestFolder : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void aFolderThatAnswersIsThereAtOnce();
    void aFolderThatDoesNotAnswerComesLater_data();
    void aFolderThatDoesNotAnswerComesLater();
    void aFolderLetGoBeforeItAnswersTellsNobody();
    void aFolderIsReadForItsFilesOnlyForAListOfThem();
    void aReadingNotWaitedForComesToItsCallback();
    void aSecondListGetsWhatIsOnDiskNow_data();
    void aSecondListGetsWhatIsOnDiskNow();

private:
    /// "here", holding "sub" and "b.txt", opened and answered in time; null if it failed.
    std::shared_ptr<Folder> openHere();

    std::unique_ptr<TestDir> dir;
    HungMount hung;
    QString noMount; // why the hung mount cannot be had here
};

void TestFolder::init()
{
    dir = std::make_unique<TestDir>();
    noMount = hung.mount(dir->path("mnt"));
    SetAnswerWaitMilliseconds(0); // the program's own wait
}

void TestFolder::cleanup()
{
    hung.unmount();
    FolderWatch::tunings().watchesRefused = false;
    SetAnswerWaitMilliseconds(SuiteAnswerMilliseconds);
    dir.reset();
}

std::shared_ptr<Folder> TestFolder::openHere()
{
    SetAnswerWaitMilliseconds(SuiteAnswerMilliseconds); // however loaded the machine
    dir->dir("here/sub");
    dir->file("here/b.txt");
    int error = -1;
    std::shared_ptr<Folder> folder = Folder::Open(FilePath::fromText(dir->path("here")), &error);
    return error == 0 ? folder : nullptr;
}

void TestFolder::aFolderThatAnswersIsThereAtOnce()
{
    const std::shared_ptr<Folder> folder = openHere();
    QVERIFY(folder);
    int error = -1;
    QVERIFY(!folder->opening());
    QVERIFY(folder->watching());
    folder->addFileList(); // as a file list of it would
    std::optional<FolderContents> got;
    QObject context;
    folder->takeContents(&context, [&](const FolderContents &c) { got = c; });
    QVERIFY(got.has_value()); // before it returned
    QCOMPARE(got->files, QStringList{"b.txt"});
    QCOMPARE(got->directories, QStringList{"sub"});
    // Shared, and opened again: one that has become unreadable says so.
    QCOMPARE(Folder::Open(FilePath::fromText(dir->path("here")), &error), folder);
    QCOMPARE(Folder::Open(FilePath::fromText(dir->path("none")), &error), nullptr);
    QCOMPARE(error, ENOENT);
    QCOMPARE(Folder::Open(FilePath::fromText(dir->path("here/b.txt")), &error), nullptr);
    QCOMPARE(error, ENOTDIR);
}

void TestFolder::aFolderThatDoesNotAnswerComesLater_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("it answers: its contents come") << false;
    QTest::newRow("it fails: it is gone") << true;
}

void TestFolder::aFolderThatDoesNotAnswerComesLater()
{
    QFETCH(bool, fails);
    if (!noMount.isEmpty())
        QSKIP(qPrintable(noMount));
    const FilePath path = FilePath::fromText(hung.path("hung"));
    int error = -1;
    const std::shared_ptr<Folder> folder = Folder::Open(path, &error);
    QVERIFY(folder);
    QCOMPARE(error, 0);
    QVERIFY(folder->opening());
    // Taken again while it says nothing: the same folder, no new opening.
    QCOMPARE(Folder::Open(path, &error), folder);
    QCOMPARE(Folder::counts().openingsUnderWay.load(), 1);
    folder->addFileList();

    QSignalSpy relisted(folder.get(), &Folder::relisted);
    QSignalSpy gone(folder.get(), &Folder::gone);
    std::optional<FolderContents> got;
    QObject context;
    folder->takeContents(&context, [&](const FolderContents &c) { got = c; });
    folder->reread();
    QVERIFY(!got.has_value());

    hung.release(fails);
    QTRY_VERIFY(got.has_value());
    QVERIFY(!folder->opening());
    if (fails) {
        QCOMPARE(got->error, EIO);
        QCOMPARE(gone.count(), 1);
        QCOMPARE(relisted.count(), 0);
    } else {
        QCOMPARE(got->error, 0);
        QCOMPARE(got->files, (QStringList{"b.txt", "c.wav", "d.avi"}));
        QCOMPARE(relisted.count(), 1); // the reread, once
        QCOMPARE(relisted.at(0).at(0).value<FolderContents>().files,
                 (QStringList{"b.txt", "c.wav", "d.avi"}));
        QCOMPARE(gone.count(), 0);
    }
    QTRY_COMPARE(Folder::counts().openingsUnderWay.load(), 0);
}

void TestFolder::aFolderLetGoBeforeItAnswersTellsNobody()
{
    if (!noMount.isEmpty())
        QSKIP(qPrintable(noMount));
    const FilePath path = FilePath::fromText(hung.path("hung"));
    bool told = false;
    {
        int error = -1;
        std::shared_ptr<Folder> folder = Folder::Open(path, &error);
        QVERIFY(folder && folder->opening());
        QObject context;
        folder->takeContents(&context, [&](const FolderContents &) { told = true; });
    }
    // Nobody holds it now: opened afresh, it is another opening.
    int error = -1;
    std::shared_ptr<Folder> again = Folder::Open(path, &error);
    QVERIFY(again && again->opening());
    QCOMPARE(Folder::counts().openingsUnderWay.load(), 2);
    again.reset();
    hung.release();
    QTRY_COMPARE(Folder::counts().openingsUnderWay.load(), 0);
    QCoreApplication::processEvents(); // whatever they might have sent
    QVERIFY(!told);
}

void TestFolder::aFolderIsReadForItsFilesOnlyForAListOfThem()
{
    const std::shared_ptr<Folder> folder = openHere();
    QVERIFY(folder);
    int error = -1;
    QObject context;
    // No list shows its files (a search's directory list): its directories alone.
    std::optional<FolderContents> dirsOnly;
    folder->takeContents(&context, [&](const FolderContents &c) { dirsOnly = c; });
    QVERIFY(dirsOnly.has_value());
    QCOMPARE(dirsOnly->directories, QStringList{"sub"});
    QVERIFY(dirsOnly->files.isEmpty());
    QVERIFY(!dirsOnly->filesRead);
    // A list of its files comes: what was read without them does not serve it.
    folder->addFileList();
    std::optional<FolderContents> all;
    folder->takeContents(&context, [&](const FolderContents &c) { all = c; });
    QVERIFY(all.has_value());
    QCOMPARE(all->files, QStringList{"b.txt"});
    QCOMPARE(all->directories, QStringList{"sub"});

    // A large folder is read beside the window: a list of its files that
    // comes while its directories alone are read gets them all the same,
    // and so does the list that asked first.
    BackgroundListing::tunings().largeDirectoryBytes = 1;
    const auto restore = qScopeGuard([] { BackgroundListing::tunings().largeDirectoryBytes = 0; });
    dir->dir("large/sub");
    dir->file("large/c.txt");
    const std::shared_ptr<Folder> large =
        Folder::Open(FilePath::fromText(dir->path("large")), &error);
    QVERIFY(large && !large->opening());
    std::optional<FolderContents> first, second;
    large->takeContents(&context, [&](const FolderContents &c) { first = c; });
    QVERIFY(large->reading());
    large->addFileList();
    large->takeContents(&context, [&](const FolderContents &c) { second = c; });
    QTRY_VERIFY(first.has_value() && second.has_value());
    for (const FolderContents &c : {*first, *second}) {
        QCOMPARE(c.files, QStringList{"c.txt"});
        QCOMPARE(c.directories, QStringList{"sub"});
    }
}

void TestFolder::aReadingNotWaitedForComesToItsCallback()
{
    if (!noMount.isEmpty())
        QSKIP(qPrintable(noMount));
    std::optional<FolderContents> later;
    BackgroundListing reading(FilePath::fromText(hung.path("hung")), 1,
                              [&](FolderContents c) { later = std::move(c); });
    QVERIFY(!reading.takeAnswer().has_value()); // it could not come within the wait
    hung.release();
    QTRY_VERIFY(later.has_value());
    QCOMPARE(later->files, (QStringList{"b.txt", "c.wav", "d.avi"}));
}

void TestFolder::aSecondListGetsWhatIsOnDiskNow_data()
{
    QTest::addColumn<bool>("watched");
    QTest::newRow("a change not yet told") << true;
    QTest::newRow("a folder without a watch") << false;
}

void TestFolder::aSecondListGetsWhatIsOnDiskNow()
{
    // The contents kept for the first list are given to the next only while
    // they are known to stand: a change the watch has not told yet, or a
    // folder no watch follows, sends the next one to the disk.
    QFETCH(bool, watched);
    FolderWatch::tunings().watchesRefused = !watched;
    const std::shared_ptr<Folder> folder = openHere();
    QVERIFY(folder);
    QCOMPARE(folder->watching(), watched);
    folder->addFileList();
    QObject first, second;
    std::optional<FolderContents> got;
    folder->takeContents(&first, [&](const FolderContents &c) { got = c; });
    QTRY_VERIFY(got.has_value());
    QCOMPARE(got->files, QStringList{"b.txt"});

    dir->file("here/new.txt"); // no turn of the event loop since
    got.reset();
    folder->takeContents(&second, [&](const FolderContents &c) { got = c; });
    QTRY_VERIFY(got.has_value());
    QCOMPARE(got->files, (QStringList{"b.txt", "new.txt"}));
}

QTEST_GUILESS_MAIN(TestFolder)
#include "tst_folder.moc"
