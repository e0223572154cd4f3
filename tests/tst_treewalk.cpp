// SPDX-License-Identifier: MIT
#include "system/treewalk.h"
#include "testdir.h"

#include <QTest>

#include <cerrno>
#include <sys/stat.h>

class TestTreeWalk : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void walkStaysOnItsVolumeAndOffLinks();
    void largeDirectoryLetsEventsRunWhileRead();

private:
    TestDir m_files;
};

void TestTreeWalk::init()
{
    m_files.file("P/A/a.txt");
    m_files.file("P/B/b.txt");
    m_files.file("P/B/deeper/d.TXT");
    m_files.file("P/p.txt");
    m_files.file("P/readme.doc");
}

namespace {

class Collect : public TreeWalkVisitor
{
public:
    bool enter(const FilePath &directory) override
    {
        entered << directory.text();
        return true;
    }
    bool found(const FilePath &directory, const QStringList &files) override
    {
        for (const QString &f : files)
            paths << directory.child(f).text();
        return true;
    }
    void skipped(const FilePath &directory, int error) override
    {
        skips << directory.text() + " " + QString::number(error);
    }
    bool reading(const FilePath &directory) override
    {
        readingIn << directory.text();
        return keepReading;
    }
    QStringList entered, paths, skips, readingIn;
    bool keepReading = true;
};

} // namespace

void TestTreeWalk::walkStaysOnItsVolumeAndOffLinks()
{
    // A loop back to the top and a link into a sibling: neither is followed.
    m_files.link(m_files.path("P"), "P/A/loop");
    m_files.link(m_files.path("P/B"), "P/A/toB");
    Collect walk;
    QCOMPARE(WalkTree(FilePath::fromText(m_files.path("P")), FilePattern("*.txt"), {}, walk),
             WalkEnd::Finished);
    QCOMPARE(walk.paths.size(), 4);
    QCOMPARE(walk.paths.removeDuplicates(), 0);
    QVERIFY(walk.skips.isEmpty());
    // A start that is itself a link is searched: the user opened it.
    m_files.link(m_files.path("P/B"), "linkToB");
    Collect viaLink;
    WalkTree(FilePath::fromText(m_files.path("linkToB")), FilePattern("*.txt"), {}, viaLink);
    QCOMPARE(viaLink.paths.size(), 2);

    // Another volume inside the tree is not entered, and the listing says why.
    const DirectoryListing here =
        ListDirectory(FilePath::fromText(m_files.path("P")), FilePattern());
    WalkStep otherVolume;
    otherVolume.onDevice = here.device + 1;
    QCOMPARE(ListDirectory(FilePath::fromText(m_files.path("P")), FilePattern(), {},
                           ListingParts::Both, otherVolume)
                 .error,
             EXDEV);
    struct stat st;
    if (stat("/proc", &st) == 0 && stat("/", &st) == 0) {
        struct stat proc;
        stat("/proc", &proc);
        if (proc.st_dev != st.st_dev) {
            // A real mount: the walk from "/" proper would take minutes, so
            // walk one step down from a folder that holds a mount point.
            Collect fromRoot;
            WalkStep fromRootStep;
            fromRootStep.onDevice = quint64(st.st_dev);
            fromRootStep.refuseLink = true;
            QCOMPARE(ListDirectory(FilePath::fromLocalBytes("/proc"), FilePattern(), {},
                                   ListingParts::Both, fromRootStep)
                         .error,
                     EXDEV);
        }
    }
}

void TestTreeWalk::largeDirectoryLetsEventsRunWhileRead()
{
    // One directory of more entries than a listing reads between two pauses.
    const int n = 2 * WalkStep::ReadingPauseEntries + 10;
    for (int i = 0; i < n; ++i)
        m_files.file(QString("wide/huge/f%1.txt").arg(i));
    m_files.file("wide/w.txt");
    Collect all;
    QCOMPARE(WalkTree(FilePath::fromText(m_files.path("wide")), FilePattern("*.txt"), {}, all),
             WalkEnd::Finished);
    QCOMPARE(all.paths.size(), n + 1);
    QCOMPARE(all.readingIn, QStringList(2, m_files.path("wide/huge")));

    // Cancelled at the first pause: nothing of it is reported, and the walk ends.
    Collect stopped;
    stopped.keepReading = false;
    QCOMPARE(WalkTree(FilePath::fromText(m_files.path("wide")), FilePattern("*.txt"), {}, stopped),
             WalkEnd::Abandoned);
    QCOMPARE(stopped.readingIn.size(), 1);
    QVERIFY(stopped.paths.isEmpty());
}

QTEST_GUILESS_MAIN(TestTreeWalk)
#include "tst_treewalk.moc"
