// SPDX-License-Identifier: MIT
#include "system/folders/backgroundlisting.h"
#include "system/threads/workercrew.h"
#include "system/walk/backgroundwalk.h"
#include "system/walk/treewalk.h"
#include "testdir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <latch>
#include <mutex>

#include <sys/resource.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

class TestTreeWalk : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void walkStaysOnItsVolumeAndOffLinks();
    void largeDirectoryLetsEventsRunWhileRead();
    void readAheadFindsWhatTheSequentialWalkFinds_data();
    void readAheadFindsWhatTheSequentialWalkFinds();
    void readAheadStopsWhenAbandoned();
    void readAheadUnderATightDescriptorLimit_data();
    void readAheadUnderATightDescriptorLimit();
    void foldersRemovedWhileWalking();
    void fileDeeperThanThePathLimit();
    void otherVolumeInsideTheTreeIsNotEntered();
    void bindMountOfTheTreeInsideItselfIsAnotherVolume();
    void workersAreKeptBetweenWalks();
    void readersHoldNoDescriptorOfTheProcess();
    void theEndWaitsForWhatRunsBesideForAMomentOnly();
    void walkBesideHandsOverWhatTheWalkFinds_data();
    void walkBesideHandsOverWhatTheWalkFinds();
    void walkBesideLetGoOfWhileItRuns();
    void walkBesideSaysWhereItsResultsStop();
    void listingBesideIsTheListing();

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
    bool found(FilePath &&directory, NameList &&files) override
    {
        for (qsizetype i = 0; i < files.size(); ++i)
            paths << directory.child(files.bytes(i)).text();
        return true;
    }
    void skipped(const FilePath &directory, LeftOut why) override
    {
        skips << directory.text() + " " +
                     (why.hidden ? QStringLiteral("hidden") : QString::number(why.error));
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
    WalkRules otherVolume;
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
            WalkRules fromRootStep;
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
    const int n = 2 * WalkRules::ReadingPauseEntries + 10;
    for (int i = 0; i < n; ++i)
        m_files.file(QString("wide/huge/f%1.txt").arg(i));
    m_files.file("wide/w.txt");
    Collect all;
    // Read on the walk's own thread: there the pauses fall every few thousand entries.
    QCOMPARE(WalkTree(FilePath::fromText(m_files.path("wide")), FilePattern("*.txt"), {}, all,
                      WalkMode::Sequential),
             WalkEnd::Finished);
    QCOMPARE(all.paths.size(), n + 1);
    // Once before its first entry, as a large folder, and after every few
    // thousand; never in the small one above it.
    QCOMPARE(all.readingIn, QStringList(3, m_files.path("wide/huge")));

    // Cancelled at the first pause: nothing of it is reported, and the walk ends.
    Collect stopped;
    stopped.keepReading = false;
    QCOMPARE(WalkTree(FilePath::fromText(m_files.path("wide")), FilePattern("*.txt"), {}, stopped,
                      WalkMode::Sequential),
             WalkEnd::Abandoned);
    QCOMPARE(stopped.readingIn.size(), 1);
    QVERIFY(stopped.paths.isEmpty());
}

namespace {

// A tmpfs mounted at `folder`, seen by this test process alone (it enters
// a mount namespace of its own the first time); false where that cannot be
// had: not root, or no namespaces here.
bool ownMountNamespace()
{
    static const bool own = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return own;
}

bool mountScratchVolume(const QString &folder)
{
    return ownMountNamespace() &&
           mount("none", QFile::encodeName(folder).constData(), "tmpfs", 0, nullptr) == 0;
}

// `folder` mounted again at `at`, as `mount --bind` does, in the same namespace.
bool bindMount(const QString &folder, const QString &at)
{
    return ownMountNamespace() &&
           mount(QFile::encodeName(folder).constData(), QFile::encodeName(at).constData(), nullptr,
                 MS_BIND, nullptr) == 0;
}

void unmountScratchVolume(const QString &folder)
{
    umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

// A tree of random shape from a seed: folders of very different sizes, names
// that differ only in case, hidden ones, links back up (loops) and across,
// dangling links, FIFOs, and (when not run as root) unreadable folders,
// which are locked only once everything inside them is made. Returns those.
QStringList randomTree(TestDir &dir, const QString &root, quint32 seed)
{
    QStringList locked;
    QRandomGenerator random(seed);
    QStringList folders{root};
    dir.dir(root);
    const int folderCount = 20 + int(random.bounded(120));
    for (int i = 0; i < folderCount; ++i) {
        const QString parent = folders.at(int(random.bounded(qsizetype(folders.size()))));
        const QString name =
            random.bounded(5) == 0 ? QString("Dir%1").arg(i % 7) : QString("dir%1").arg(i);
        const QString folder = parent + '/' + (random.bounded(12) == 0 ? "." : "") + name;
        dir.dir(folder);
        folders << folder;
    }
    for (const QString &folder : std::as_const(folders)) {
        const int files = random.bounded(10) == 0 ? 300 : int(random.bounded(12));
        for (int f = 0; f < files; ++f)
            dir.file(folder + QString("/%1%2.%3")
                                  .arg(random.bounded(2) ? "f" : "F")
                                  .arg(f)
                                  .arg(random.bounded(3) == 0 ? "txt" : "dat"));
        switch (random.bounded(8)) {
        case 0:
            dir.link(dir.path(root), folder + "/loop");
            break;
        case 1:
            dir.link(dir.path(folders.at(int(random.bounded(qsizetype(folders.size()))))),
                     folder + "/across");
            break;
        case 2:
            dir.link(dir.path(folder + "/nowhere"), folder + "/dangling.txt");
            break;
        case 3:
            dir.fifo(folder + "/pipe.txt");
            break;
        case 4:
            if (folder != root && geteuid() != 0)
                locked << dir.path(folder);
            break;
        }
    }
    // Innermost first, so that each is still reachable when it is locked.
    for (auto f = locked.crbegin(); f != locked.crend(); ++f)
        QFile::setPermissions(*f, {});
    return locked;
}

} // namespace

void TestTreeWalk::readAheadFindsWhatTheSequentialWalkFinds_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<qsizetype>("listings"); // what may wait read ahead
    QTest::addColumn<qsizetype>("bytes");
    const ReadAheadLimits usual;
    for (quint32 seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u}) {
        QTest::addRow("seed %u, *.txt", seed)
            << seed << "*.txt" << false << qsizetype(usual.listings) << qsizetype(usual.bytes);
        QTest::addRow("seed %u, *.* with hidden and system", seed)
            << seed << "*.*" << true << qsizetype(usual.listings) << qsizetype(usual.bytes);
    }
    // The workers held back at once: by the count, by the memory, by both.
    for (quint32 seed : {1u, 2u, 3u}) {
        QTest::addRow("seed %u, one listing ahead", seed)
            << seed << "*.*" << true << qsizetype(1) << qsizetype(usual.bytes);
        QTest::addRow("seed %u, three listings ahead", seed)
            << seed << "*.txt" << false << qsizetype(3) << qsizetype(usual.bytes);
        QTest::addRow("seed %u, one byte ahead", seed)
            << seed << "*.*" << false << qsizetype(usual.listings) << qsizetype(1);
        QTest::addRow("seed %u, two listings or 2 KB", seed)
            << seed << "*.*" << true << qsizetype(2) << qsizetype(2048);
    }
}

void TestTreeWalk::readAheadFindsWhatTheSequentialWalkFinds()
{
    QFETCH(quint32, seed);
    QFETCH(QString, pattern);
    QFETCH(bool, hidden);
    QFETCH(qsizetype, listings);
    QFETCH(qsizetype, bytes);
    TestDir dir;
    randomTree(dir, "tree", seed);
    // Another volume inside, where one can be mounted.
    const QString volume = dir.dir("tree/dir0/volume");
    const bool mounted = mountScratchVolume(volume);
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            unmountScratchVolume(volume);
    });
    dir.file("tree/dir0/volume/on.txt");
    if (seed == 1) {
        // A folder of many folders, which the workers take in batches; a few
        // of them large, at whose start a worker hands on what it read of its
        // batch and gives the rest back.
        for (int i = 0; i < 1200; ++i)
            dir.file(QString("tree/wide/w%1/%2.txt").arg(i).arg(i % 3 ? "a" : ".b"));
        for (int i = 5; i < 1200; i += 240)
            for (int f = 0; f < 2000; ++f)
                dir.file(QString("tree/wide/w%1/f%2.txt").arg(i).arg(f));
    }
    const FilePath start = FilePath::fromText(dir.path("tree"));
    Collect sequential, ahead;
    const ListingOptions options{hidden, hidden};
    QCOMPARE(WalkTree(start, FilePattern(pattern), options, sequential, WalkMode::Sequential),
             WalkEnd::Finished);
    QCOMPARE(WalkTree(start, FilePattern(pattern), options, ahead, WalkMode::ReadAhead,
                      {size_t(listings), size_t(bytes)}),
             WalkEnd::Finished);
    QVERIFY(!sequential.paths.isEmpty());
    QCOMPARE(ahead.paths, sequential.paths); // the same files, in the same order
    QCOMPARE(ahead.entered, sequential.entered);
    QCOMPARE(ahead.skips, sequential.skips);
    if (mounted)
        QVERIFY(sequential.skips.contains(volume + " " + QString::number(EXDEV)));
    // Make the tree removable again.
    for (const QString &folder : sequential.entered)
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString &skip : sequential.skips)
        QFile::setPermissions(skip.section(' ', 0, -2),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestTreeWalk::readAheadUnderATightDescriptorLimit_data()
{
    QTest::addColumn<int>("spare"); // descriptors free beside those open now
    QTest::newRow("one spare, as few as one folder at a time needs") << 1;
    QTest::newRow("three spare") << 3;
    QTest::newRow("ten spare") << 10;
}

void TestTreeWalk::readAheadUnderATightDescriptorLimit()
{
    // The workers' own descriptors must not make folders look unreadable:
    // under any limit at which the one-at-a-time walk runs, reading ahead
    // finds the same.
    QFETCH(int, spare);
    TestDir dir;
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 6; ++j)
            dir.file(QString("tree/d%1/e%2/f.txt").arg(i).arg(j));
    const FilePath start = FilePath::fromText(dir.path("tree"));
    Collect sequential, ahead;
    QCOMPARE(WalkTree(start, FilePattern("*.txt"), {}, sequential, WalkMode::Sequential),
             WalkEnd::Finished);
    QCOMPARE(sequential.paths.size(), 360);

    rlimit before;
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &before), 0);
    const auto restore = qScopeGuard([&] { setrlimit(RLIMIT_NOFILE, &before); });
    // A new descriptor takes the lowest free number below the limit: the
    // limit that leaves exactly `spare` of them free.
    QList<int> used;
    for (const QString &fd : QDir("/proc/self/fd").entryList(QDir::Files | QDir::System))
        used << fd.toInt();
    rlimit tight = before;
    int limit = 0;
    for (int free = 0; free < spare || used.contains(limit); ++limit)
        free += used.contains(limit) ? 0 : 1;
    tight.rlim_cur = rlim_t(limit);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &tight), 0);
    Collect control;
    const WalkEnd sequentialEnd =
        WalkTree(start, FilePattern("*.txt"), {}, control, WalkMode::Sequential);
    const WalkEnd aheadEnd = WalkTree(start, FilePattern("*.txt"), {}, ahead, WalkMode::ReadAhead);
    setrlimit(RLIMIT_NOFILE, &before);
    QCOMPARE(sequentialEnd, WalkEnd::Finished);
    QCOMPARE(control.paths, sequential.paths); // the limit leaves room for one folder at a time
    QCOMPARE(aheadEnd, WalkEnd::Finished);
    QVERIFY2(ahead.skips.isEmpty(), qPrintable(ahead.skips.mid(0, 3).join(", ")));
    QCOMPARE(ahead.paths, sequential.paths);
}

void TestTreeWalk::readAheadStopsWhenAbandoned()
{
    // Cancel early in a big tree, and a second walk at once: the workers of
    // the first are gone before the second begins, and nothing is reported
    // after the walk said it was abandoned.
    TestDir dir;
    for (int d = 0; d < 60; ++d)
        for (int f = 0; f < 20; ++f)
            dir.file(QString("big/d%1/e%2/f%3.txt").arg(d).arg(d % 3).arg(f));
    const FilePath start = FilePath::fromText(dir.path("big"));
    for (int stopAt : {1, 5, 30}) {
        Collect stopped;
        int entered = 0;
        struct Stopper : Collect
        {
            int *count;
            int at;
            bool enter(const FilePath &d) override
            {
                Collect::enter(d);
                return ++*count < at;
            }
        } stopper;
        stopper.count = &entered;
        stopper.at = stopAt;
        QCOMPARE(WalkTree(start, FilePattern("*.txt"), {}, stopper, WalkMode::ReadAhead),
                 WalkEnd::Abandoned);
        QCOMPARE(entered, stopAt);
        Collect whole;
        QCOMPARE(WalkTree(start, FilePattern("*.txt"), {}, whole, WalkMode::ReadAhead),
                 WalkEnd::Finished);
        QCOMPARE(whole.paths.size(), 60 * 20);
    }
}

void TestTreeWalk::foldersRemovedWhileWalking()
{
    // Folders go while the walk runs (read ahead or not yet): the walk ends,
    // finds only files that were there, and reports a folder it could not
    // read as removed rather than failing.
    TestDir dir;
    for (int d = 0; d < 40; ++d)
        for (int f = 0; f < 5; ++f)
            dir.file(QString("gone/d%1/sub/f%2.txt").arg(d, 2, 10, QChar('0')).arg(f));
    QSet<QString> before;
    for (int d = 0; d < 40; ++d)
        for (int f = 0; f < 5; ++f)
            before << dir.path(QString("gone/d%1/sub/f%2.txt").arg(d, 2, 10, QChar('0')).arg(f));
    struct Remover : Collect
    {
        TestDir *dir;
        int entered = 0;
        bool enter(const FilePath &d) override
        {
            Collect::enter(d);
            if (++entered % 3 == 0) // every third folder takes a few others with it
                for (int k = 0; k < 40; k += 7)
                    QDir(dir->path(QString("gone/d%1").arg(k, 2, 10, QChar('0'))))
                        .removeRecursively();
            return true;
        }
    } remover;
    remover.dir = &dir;
    QCOMPARE(WalkTree(FilePath::fromText(dir.path("gone")), FilePattern("*.txt"), {}, remover,
                      WalkMode::ReadAhead),
             WalkEnd::Finished);
    for (const QString &p : std::as_const(remover.paths))
        QVERIFY2(before.contains(p), qPrintable(p));
    for (const QString &s : std::as_const(remover.skips))
        QVERIFY2(s.endsWith(" " + QString::number(ENOENT)), qPrintable(s));
}

void TestTreeWalk::fileDeeperThanThePathLimit()
{
    // A tree deeper than PATH_MAX (each folder made inside the last one):
    // its bottom file is found, in its place, whichever way the tree is read.
    TestDir dir;
    const QString deepest = dir.deepFolders("deep", 20, 250);
    QVERIFY(QFile::encodeName(deepest).size() > PATH_MAX);
    TestDir::deepFile(deepest, "bottom.txt");
    dir.file("deep/top.txt");
    for (const WalkMode mode : {WalkMode::Sequential, WalkMode::ReadAhead}) {
        Collect walk;
        QCOMPARE(
            WalkTree(FilePath::fromText(dir.path("deep")), FilePattern("*.txt"), {}, walk, mode),
            WalkEnd::Finished);
        QCOMPARE(walk.paths, (QStringList{deepest + "/bottom.txt", dir.path("deep/top.txt")}));
        QVERIFY(walk.skips.isEmpty());
        QCOMPARE(walk.entered.size(), 21);
    }
}

void TestTreeWalk::otherVolumeInsideTheTreeIsNotEntered()
{
    // A volume mounted inside the tree: the walk reports its folder as
    // another volume and finds nothing on it, whichever way it reads.
    TestDir dir;
    dir.file("vol/here.txt");
    if (!mountScratchVolume(dir.dir("vol/mnt")))
        QSKIP("mounting a volume needs root and a mount namespace");
    const auto unmount = qScopeGuard([&] { unmountScratchVolume(dir.path("vol/mnt")); });
    dir.file("vol/mnt/there.txt");
    dir.file("vol/mnt/deeper/x.txt");
    for (const WalkMode mode : {WalkMode::Sequential, WalkMode::ReadAhead}) {
        Collect walk;
        QCOMPARE(
            WalkTree(FilePath::fromText(dir.path("vol")), FilePattern("*.txt"), {}, walk, mode),
            WalkEnd::Finished);
        QCOMPARE(walk.paths, QStringList{dir.path("vol/here.txt")});
        QCOMPARE(walk.skips, QStringList{dir.path("vol/mnt") + " " + QString::number(EXDEV)});
    }
    // Searched from the mount point, the volume is the start's own.
    Collect inside;
    WalkTree(FilePath::fromText(dir.path("vol/mnt")), FilePattern("*.txt"), {}, inside,
             WalkMode::ReadAhead);
    QCOMPARE(inside.paths,
             (QStringList{dir.path("vol/mnt/deeper/x.txt"), dir.path("vol/mnt/there.txt")}));
}

void TestTreeWalk::bindMountOfTheTreeInsideItselfIsAnotherVolume()
{
    // The same device below the mount point: only the mount table tells it
    // is another mount. Searched into, every result below would come twice.
    TestDir dir;
    dir.file("tree/a.txt");
    dir.file("tree/sub/b.txt");
    if (!bindMount(dir.path("tree"), dir.dir("tree/sub/loop")))
        QSKIP("a bind mount needs root and a mount namespace");
    const auto unmount = qScopeGuard([&] { unmountScratchVolume(dir.path("tree/sub/loop")); });
    // The start as the mount table spells it, and through a link to it.
    QVERIFY(QFile::link(dir.path("tree"), dir.path("link")));
    for (const QString &start : {dir.path("tree"), dir.path("link")}) {
        for (const WalkMode mode : {WalkMode::Sequential, WalkMode::ReadAhead}) {
            Collect walk;
            QCOMPARE(WalkTree(FilePath::fromText(start), FilePattern("*.txt"), {}, walk, mode),
                     WalkEnd::Finished);
            QCOMPARE(walk.paths, (QStringList{start + "/sub/b.txt", start + "/a.txt"}));
            QCOMPARE(walk.skips, QStringList{start + "/sub/loop " + QString::number(EXDEV)});
        }
    }
}

namespace {
int threadsOfTheProcess()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    return -1;
}
} // namespace

void TestTreeWalk::workersAreKeptBetweenWalks()
{
    // The read-ahead workers of one walk read for the next: ten more walks
    // start no thread.
    Collect first;
    const FilePath start = FilePath::fromText(m_files.path("P"));
    QCOMPARE(WalkTree(start, FilePattern("*.*"), {}, first, WalkMode::ReadAhead),
             WalkEnd::Finished);
    const int threads = threadsOfTheProcess();
    QVERIFY(threads > 1);
    for (int i = 0; i < 10; ++i) {
        Collect again;
        QCOMPARE(WalkTree(start, FilePattern("*.*"), {}, again, WalkMode::ReadAhead),
                 WalkEnd::Finished);
        QCOMPARE(again.paths, first.paths);
    }
    QVERIFY2(threadsOfTheProcess() <= threads,
             qPrintable(QString("%1 threads, %2 before").arg(threadsOfTheProcess()).arg(threads)));
}

void TestTreeWalk::readersHoldNoDescriptorOfTheProcess()
{
    // The threads that read ahead each have a table of descriptors of their
    // own, with none of the process's but the standard three: one started
    // after a pipe was made does not hold its end open (what reads the pipe
    // would wait for an end of input that never comes), and the parts of a
    // reader's sort go to threads like it. The other crew shares the
    // process's table.
    if (!WorkerCrew::ReadersHaveTablesOfTheirOwn())
        QSKIP("the readers share the process's descriptors in this build");
    int ends[2];
    QCOMPARE(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const auto closeEnds = qScopeGuard([&] {
        close(ends[0]);
        if (ends[1] >= 0)
            close(ends[1]);
    });
    const auto holds = [fd = ends[1]] { return fcntl(fd, F_GETFD) != -1; };

    // More at once than the process has threads: one at least is new.
    const int together = threadsOfTheProcess() + 1;
    std::latch started(together), done(together + 1);
    std::atomic<int> readersHolding = 0, partsHolding = 0, othersHolding = 0;
    std::vector<WorkerCrew::Task> tasks;
    for (int i = 0; i < together; ++i)
        tasks.push_back({[&] {
                             readersHolding += holds() ? 1 : 0;
                             started.arrive_and_wait();
                         },
                         [&] { done.count_down(); }});
    WorkerCrew::readers().run(std::move(tasks));
    started.wait();
    WorkerCrew::readers().run({{[&] {
                                    WorkerCrew::ofThisThread().runParts(
                                        4, [&](int) { partsHolding += holds() ? 1 : 0; });
                                },
                                [&] { done.count_down(); }}});
    done.wait();
    std::latch other(1);
    WorkerCrew::instance().run(
        {{[&] { othersHolding += holds() ? 1 : 0; }, [&] { other.count_down(); }}});
    other.wait();
    QCOMPARE(readersHolding.load(), 0);
    QCOMPARE(partsHolding.load(), 0);
    QCOMPARE(othersHolding.load(), 1);

    close(std::exchange(ends[1], -1));
    char byte;
    QCOMPARE(read(ends[0], &byte, 1), ssize_t(0)); // the end of input, not "try again"
}

void TestTreeWalk::theEndWaitsForWhatRunsBesideForAMomentOnly()
{
    // A task stuck (as on a hung mount), of either crew or a release: the
    // end of the process waits its moment and no more; once they are done,
    // it finds nothing under way.
    QVERIFY(WorkerCrew::SettleWithin(10000)); // what earlier cases left
    for (int which = 0; which < 3; ++which) {
        std::mutex mutex;
        std::condition_variable changed;
        bool stuck = true, ended = false;
        auto stuckTask = [&] {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !stuck; });
            ended = true;
            changed.notify_all();
        };
        if (which == 0)
            WorkerCrew::instance().run(stuckTask);
        else if (which == 1)
            WorkerCrew::readers().run({{stuckTask, [] {}}});
        else
            WorkerCrew::instance().letGo(stuckTask);
        QVERIFY(!WorkerCrew::SettleWithin(20));
        {
            const std::lock_guard lock(mutex);
            stuck = false;
        }
        changed.notify_all();
        QVERIFY(WorkerCrew::SettleWithin(10000));
        const std::lock_guard lock(mutex);
        QVERIFY(ended);
    }
}

void TestTreeWalk::walkBesideHandsOverWhatTheWalkFinds_data()
{
    QTest::addColumn<bool>("readAhead");
    QTest::newRow("read ahead") << true;
    QTest::newRow("one folder at a time") << false;
}

void TestTreeWalk::walkBesideHandsOverWhatTheWalkFinds()
{
    // The same reports in the same order as the walk on the asker's thread,
    // taken a few at a time as a window takes them, then finished().
    QFETCH(bool, readAhead);
    TestDir dir;
    randomTree(dir, "tree", 7);
    dir.dir("tree/.hidden");
    const FilePath start = FilePath::fromText(dir.path("tree"));
    const WalkMode mode = readAhead ? WalkMode::ReadAhead : WalkMode::Sequential;
    Collect here;
    QCOMPARE(WalkTree(start, FilePattern("*.*"), {}, here, mode), WalkEnd::Finished);
    BackgroundWalk walk(start, FilePattern("*.*"), {}, mode);
    QStringList paths, skips;
    bool finished = false;
    connect(&walk, &BackgroundWalk::finished, this, [&] { finished = true; });
    std::function<void()> takeSome;
    takeSome = [&] {
        for (int i = 0; i < 3; ++i) {
            std::optional<WalkReport> report = walk.take();
            if (!report)
                return;
            if (const std::optional<LeftOut> why = report->leftOut)
                skips << report->directory.text() + " " +
                             (why->hidden ? QStringLiteral("hidden") : QString::number(why->error));
            for (qsizetype f = 0; report->files && f < report->files->size(); ++f)
                paths << report->directory.child(report->files->bytes(f)).text();
            walk.giveBack(std::move(*report)); // freed on the walk's side
        }
        // More waits: the taker comes back, as the window does a turn later.
        QMetaObject::invokeMethod(this, takeSome, Qt::QueuedConnection);
    };
    connect(&walk, &BackgroundWalk::ready, this, takeSome);
    QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
    QCOMPARE(walk.end(), WalkEnd::Finished);
    QCOMPARE(paths, here.paths);
    QCOMPARE(skips, here.skips);
    QVERIFY(skips.contains(dir.path("tree/.hidden") + " " + QStringLiteral("hidden")));
    QTRY_COMPARE(BackgroundWalk::Running(), 0);
}

void TestTreeWalk::walkBesideLetGoOfWhileItRuns()
{
    // Cancelled, then destroyed at once, many times over while the walks
    // read: nothing waits, nothing is handed to anyone, every thread ends.
    TestDir dir;
    randomTree(dir, "tree", 11);
    const FilePath start = FilePath::fromText(dir.path("tree"));
    for (int i = 0; i < 20; ++i) {
        auto walk =
            std::make_unique<BackgroundWalk>(start, FilePattern("*.*"), ListingOptions{},
                                             i % 2 ? WalkMode::ReadAhead : WalkMode::Sequential);
        if (i % 3 == 0) {
            QTest::qWait(1); // sometimes with something handed over first,
            if (std::optional<WalkReport> report = walk->take())
                walk->giveBack(std::move(*report)); // and taken and given back
        }
        if (i % 2)
            walk->cancel();
        const FilePath at = walk->position();
        QVERIFY(at.text().startsWith(start.text()));
    }
    QTRY_COMPARE_WITH_TIMEOUT(BackgroundWalk::Running(), 0, 10000);
}

void TestTreeWalk::walkBesideSaysWhereItsResultsStop()
{
    // Asked for whenever everything handed over has been taken (as a Cancel
    // asks), where the walk is never lies past the first result not taken:
    // it is that result's folder, or a folder entered before it was found.
    // What the walk has gathered for its next hand-over comes before the
    // folder it is entering.
    TestDir dir;
    for (int a = 0; a < 40; ++a)
        for (int b = 0; b < 40; ++b)
            for (int f = 0; f < 3; ++f)
                dir.file(QString("tree/a%1/b%2/f%3.txt").arg(a).arg(b).arg(f));
    const FilePath start = FilePath::fromText(dir.path("tree"));
    struct Order : TreeWalkVisitor
    {
        QHash<QString, int> entered, foundAt;
        QStringList results; // the folders found, in order
        int events = 0;
        bool enter(const FilePath &directory) override
        {
            entered.insert(directory.text(), events++);
            return true;
        }
        bool found(FilePath &&directory, NameList &&) override
        {
            foundAt.insert(directory.text(), events++);
            results << directory.text();
            return true;
        }
        void skipped(const FilePath &, LeftOut) override {}
    } order;
    QCOMPARE(WalkTree(start, FilePattern("*.*"), {}, order), WalkEnd::Finished);
    int asked = 0;
    for (int i = 0; i < 10; ++i) {
        BackgroundWalk walk(start, FilePattern("*.*"), {}, WalkMode::ReadAhead);
        bool finished = false;
        connect(&walk, &BackgroundWalk::finished, this, [&] { finished = true; });
        qsizetype taken = 0;
        QStringList misplaced;
        // Taken when told that reports wait, as the window takes them, and
        // asked for at every turn besides, as a Cancel may ask at any time.
        const auto takeAndAsk = [&] {
            while (std::optional<WalkReport> report = walk.take()) {
                if (report->directory.text() != order.results.value(taken))
                    misplaced << report->directory.text();
                ++taken;
                walk.giveBack(std::move(*report));
            }
            if (taken < order.results.size()) {
                const QString at = walk.position().text();
                const QString next = order.results.at(taken);
                ++asked;
                if (at != next && !(order.entered.contains(at) &&
                                    order.entered.value(at) < order.foundAt.value(next)))
                    misplaced << at + " lies past " + next;
            }
        };
        connect(&walk, &BackgroundWalk::ready, this, takeAndAsk);
        QElapsedTimer waited;
        waited.start();
        while (!finished && waited.elapsed() < 10000) {
            takeAndAsk();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        }
        QVERIFY(finished);
        QCOMPARE(misplaced, QStringList());
        QCOMPARE(taken, order.results.size());
    }
    QVERIFY(asked > 0);
}

void TestTreeWalk::listingBesideIsTheListing()
{
    TestDir dir;
    randomTree(dir, "tree", 3);
    const FilePath folder = FilePath::fromText(dir.path("tree"));
    const FolderContents here = ReadFolder(folder);
    QVERIFY(here.ok() && !here.files.isEmpty() && !here.directories.isEmpty());
    std::optional<FolderContents> there;
    BackgroundListing listing(folder, 0, [&](FolderContents read) { there = std::move(read); });
    QTRY_VERIFY(there.has_value());
    QCOMPARE(there->files, here.files);
    QCOMPARE(there->directories, here.directories);
    QCOMPARE(there->special, here.special);
    QCOMPARE(there->error, 0);
    // Let go of before it is done: the result goes nowhere.
    bool told = false;
    {
        BackgroundListing dropped(folder, 0, [&](FolderContents) { told = true; });
    }
    BackgroundListing after(folder, 0, [&](FolderContents) { there.reset(); });
    QTRY_VERIFY(!there.has_value()); // a later listing has come, the dropped one never
    QVERIFY(!told);
    // Waited for: the answer is there when it returns, and comes only so.
    BackgroundListing awaited(folder, 60000, [&](FolderContents) { told = true; });
    const std::optional<FolderContents> answer = awaited.takeAnswer();
    QVERIFY(answer.has_value());
    QCOMPARE(answer->files, here.files);
    QCOMPARE(answer->directories, here.directories);
    QVERIFY(!awaited.takeAnswer().has_value());
    BackgroundListing last(folder, 0, [&](FolderContents) { there = FolderContents(); });
    QTRY_VERIFY(there.has_value());
    QVERIFY(!told);
}

QTEST_GUILESS_MAIN(TestTreeWalk)
#include "tst_treewalk.moc"
