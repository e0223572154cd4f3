// SPDX-License-Identifier: MIT
// A walk that remembers the trees it walked, against one that does not:
// the same results, the same order, the same skips, whatever happened to
// the tree between two walks; a file system whose times cannot be trusted
// read every time; the kept file trusted only when whole and the user's.
#include "hungmount.h"
#include "system/files/volumes.h"
#include "system/walk/rememberedtrees.h"
#include "system/walk/treefile.h"
#include "system/walk/treewalk.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <linux/fscrypt.h>
#include <linux/landlock.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

class TestRememberedTrees : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void aWalkThatRemembersGivesWhatAWalkGives_data();
    void aWalkThatRemembersGivesWhatAWalkGives();
    void aFuseFolderIsReadEveryTime();
    void aHungCacheFolderHoldsNoWalkAndNoEnd();
    void aKeptFileIsTrustedOnlyWholeAndOwn_data();
    void aKeptFileIsTrustedOnlyWholeAndOwn();
    void theReaderRefusesWhatNoWalkWrites_data();
    void theReaderRefusesWhatNoWalkWrites();
    void aStartSpelledOtherwiseIsNotRememberedAgain();
    void theCacheFolderIsTheUsersOwn_data();
    void theCacheFolderIsTheUsersOwn();
    void aFolderIsListedFromMemoryOnlyForWhoMayReadIt_data();
    void aFolderIsListedFromMemoryOnlyForWhoMayReadIt();
    void anEncryptedFolderIsNeverRemembered();
    void theLeastRecentlySearchedAreLetGoOfFirst();
    void aFolderTooFreshlyChangedProvesNothing_data();
    void aFolderTooFreshlyChangedProvesNothing();
    void foldersGoneFromTheDiskAreForgotten();
    void twoInstancesKeepWhatEachLearned();
    void aNewFileSystemOnTheSameDeviceIsNotTheOld();
    void theCacheFileIsFoundByItsBytes();
};

namespace {

constexpr uid_t Nobody = 65534;
// Long enough after a change that the folder it changed is remembered.
constexpr qint64 PastRacy = RacyMargin + 10'000'000;

class Collect : public TreeWalkVisitor
{
public:
    bool enter(const FilePath &) override { return true; }
    bool found(FilePath &&directory, NameList &&files) override
    {
        for (qsizetype i = 0; i < files.size(); ++i)
            paths << directory.child(files.bytes(i)).localBytes();
        return true;
    }
    void skipped(const FilePath &directory, LeftOut why) override
    {
        skips << directory.localBytes() + ' ' +
                     (why.hidden ? QByteArray("hidden") : QByteArray::number(why.error));
    }
    QByteArrayList paths, skips;
};

struct WalkResult
{
    WalkEnd end;
    QByteArrayList found, skips;
};

WalkResult walk(const QByteArray &start, const QString &pattern, ListingOptions options,
                WalkMode mode, RememberedTrees *memory)
{
    Collect c;
    const WalkEnd end = WalkTree(FilePath::fromLocalBytes(start), FilePattern(pattern), options, c,
                                 mode, {}, memory);
    return {end, c.paths, c.skips};
}

bool localTimes(const QString &path)
{
    const std::optional<VolumeIdentity> volume = IdentifyVolume(FilePath::fromText(path));
    return volume && KeepsFolderTimes(volume->type);
}

// A folder for the tree on a volume whose folders' times are trusted: the
// system's temporary folder, or else shared memory's.
QString trustedBase()
{
    for (const QString &base : {QDir::tempPath(), QStringLiteral("/dev/shm")})
        if (localTimes(base))
            return base;
    return {};
}

// A mount namespace of this process's own, for the volumes it makes: had
// before any thread is started, since a thread's namespace is its own and
// the walk's threads must see the mounts the test thread makes.
bool ownMountNamespace()
{
    static const bool own = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return own;
}

// Runs a command to its end, as fork() and exec() (QProcess's vfork() would
// share this process's memory with the child, which ThreadSanitizer does
// not bear); true when it succeeded. What it writes goes to `output` when
// given, and the wait's status to `status`.
bool run(const QList<QByteArray> &command, const QByteArray &output = "/dev/null",
         int *status = nullptr)
{
    std::vector<char *> argv;
    for (const QByteArray &word : command)
        argv.push_back(const_cast<char *>(word.constData()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int waited = 0;
    const bool ended = child > 0 && waitpid(child, &waited, 0) == child;
    if (status)
        *status = ended ? waited : -1;
    return ended && WIFEXITED(waited) && WEXITSTATUS(waited) == 0;
}

// An ext4 volume whose inodes are too small for anything finer than whole
// seconds, mounted at `at` in this process's own namespace: what the rule
// for folders changed as they were read is there for. Empty, or why not.
QString mountSecondsVolume(const QString &image, const QString &at)
{
    if (!ownMountNamespace())
        return QStringLiteral("not root, or no mount namespace here");
    const QString mkfs = QStandardPaths::findExecutable("mkfs.ext4", {"/usr/sbin", "/sbin"});
    const QString mount = QStandardPaths::findExecutable("mount", {"/usr/bin", "/bin"});
    if (mkfs.isEmpty() || mount.isEmpty())
        return QStringLiteral("no mkfs.ext4 or mount here");
    QFile img(image);
    if (!img.open(QIODevice::WriteOnly) || !img.resize(16 << 20))
        return QStringLiteral("no room for the volume's image");
    img.close();
    if (!run({QFile::encodeName(mkfs), "-q", "-F", "-I", "128", "-O", "^has_journal",
              QFile::encodeName(image)}))
        return QStringLiteral("mkfs.ext4 failed");
    QDir().mkpath(at);
    if (!run({QFile::encodeName(mount), "-o", "loop", QFile::encodeName(image),
              QFile::encodeName(at)}))
        return QStringLiteral("no loop device to mount it on");
    return {};
}

// The effective user changed for every thread of the process while it
// lives, so that a folder's rights hold against the walk as root's do not.
class AsUser
{
public:
    explicit AsUser(uid_t user) : m_was(geteuid())
    {
        m_changed = m_was == 0 && setegid(gid_t(user)) == 0 && seteuid(user) == 0;
    }
    ~AsUser()
    {
        if (m_changed) {
            [[maybe_unused]] const int u = seteuid(m_was);
            [[maybe_unused]] const int g = setegid(0);
        }
    }
    bool changed() const { return m_changed; }

private:
    uid_t m_was;
    bool m_changed = false;
};

qint64 nowNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// A tree, and the changes a user's disk goes through, at random.
class RandomTree
{
public:
    RandomTree(const QByteArray &root, quint32 seed) : m_root(root), m_random(seed)
    {
        mkdir(m_root.constData(), 0755);
        mkdir((m_root + "/targets").constData(), 0755);
        for (int i = 0; i < 25; ++i)
            change(3); // folders
        for (int i = 0; i < 60; ++i)
            change(0); // files
        for (int i = 0; i < 6; ++i)
            change(9); // links to things that change kind
        for (int i = 0; i < 30; ++i)
            change();
    }

    /// One change of any kind, or of `kind`.
    void change(int kind = -1)
    {
        if (kind < 0)
            kind = int(m_random.bounded(12));
        const QList<QByteArray> folders = all(true), files = all(false);
        const QByteArray folder = pick(folders);
        switch (kind) {
        case 0: { // a file made
            const QByteArray path = folder + '/' + fileName();
            const int fd = open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0)
                close(fd);
            break;
        }
        case 11: // a FIFO made: a system file
            mkfifo((folder + "/p" + QByteArray::number(m_names++) + ".txt").constData(), 0644);
            break;
        case 1: // a file removed
            if (!files.isEmpty())
                unlink(pick(files).constData());
            break;
        case 2: // a file renamed, maybe into another folder
            if (!files.isEmpty())
                rename(pick(files).constData(), (folder + '/' + fileName()).constData());
            break;
        case 3: // a folder made
            mkdir((folder + '/' + folderName()).constData(), 0755);
            break;
        case 4: // a folder removed, with all it held
            if (folders.size() > 3)
                std::filesystem::remove_all(pick(folders, true).toStdString(), m_error);
            break;
        case 5: { // a folder renamed, maybe into another
            const QByteArray moved = pick(folders, true);
            if (!moved.isEmpty() && !(folder + '/').startsWith(moved + '/'))
                rename(moved.constData(), (folder + '/' + folderName()).constData());
            break;
        }
        case 6: { // a folder replaced by a file of its name
            const QByteArray replaced = pick(folders, true);
            if (!replaced.isEmpty()) {
                std::filesystem::remove_all(replaced.toStdString(), m_error);
                const int fd = open(replaced.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (fd >= 0)
                    close(fd);
            }
            break;
        }
        case 7: { // a folder's rights taken away, or given back
            const QByteArray locked = pick(folders, true);
            struct stat st;
            if (!locked.isEmpty() && lstat(locked.constData(), &st) == 0)
                chmod(locked.constData(), (st.st_mode & 0777) == 0755 ? 0 : 0755);
            break;
        }
        case 8: { // a file made executable, or not
            if (files.isEmpty())
                break;
            const QByteArray file = pick(files);
            struct stat st;
            if (lstat(file.constData(), &st) == 0 && S_ISREG(st.st_mode))
                chmod(file.constData(), (st.st_mode & 0111) ? 0644 : 0755);
            break;
        }
        case 9: { // a link to a target elsewhere, which is a file or a folder by turns
            const QByteArray target = m_root + "/targets/t" + QByteArray::number(m_links);
            const int fd = open(target.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0755);
            if (fd >= 0)
                close(fd);
            // None where the folder's rights were taken away.
            [[maybe_unused]] const int made =
                symlink(target.constData(),
                        (folder + "/link" + QByteArray::number(m_links++) + ".txt").constData());
            break;
        }
        case 10: { // a link's target swapped between a file and a folder
            if (m_links == 0)
                break;
            const QByteArray target =
                m_root + "/targets/t" + QByteArray::number(m_random.bounded(m_links));
            struct stat st;
            if (lstat(target.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
                rmdir(target.constData());
                const int fd = open(target.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0755);
                if (fd >= 0)
                    close(fd);
            } else {
                unlink(target.constData());
                mkdir(target.constData(), 0755);
            }
            break;
        }
        }
        m_lastChange = nowNanoseconds();
    }

    qint64 lastChange() const { return m_lastChange; }

private:
    // Every folder (or every file, FIFOs and links too) below the root but
    // the link targets' folder, as far as the rights let it be seen.
    QList<QByteArray> all(bool folders)
    {
        QList<QByteArray> found;
        if (folders)
            found << m_root;
        namespace fs = std::filesystem;
        fs::recursive_directory_iterator it(m_root.toStdString(),
                                            fs::directory_options::skip_permission_denied, m_error),
            end;
        for (; it != end; it.increment(m_error)) {
            const std::string path = it->path().string();
            if (path.rfind(m_root.toStdString() + "/targets", 0) == 0) {
                it.disable_recursion_pending();
                continue;
            }
            const bool folder = it->is_directory(m_error) && !it->is_symlink(m_error);
            if (folder == folders)
                found << QByteArray::fromStdString(path);
        }
        return found;
    }
    QByteArray pick(const QList<QByteArray> &from, bool notRoot = false)
    {
        const qsizetype first = notRoot ? 1 : 0;
        if (from.size() <= first)
            return {};
        return from[first + qsizetype(m_random.bounded(quint32(from.size() - first)))];
    }
    QByteArray fileName()
    {
        static const char *const kinds[] = {"%1.txt", "%1.TXT", ".%1.txt", "run%1", "%1.doc"};
        return QString::fromLatin1(kinds[m_random.bounded(5)]).arg(m_names++).toUtf8();
    }
    QByteArray folderName()
    {
        return (m_random.bounded(6) == 0 ? ".h" : "d") + QByteArray::number(m_names++);
    }

    QByteArray m_root;
    QRandomGenerator m_random;
    std::error_code m_error;
    int m_names = 0;
    quint32 m_links = 0;
    qint64 m_lastChange = 0;
};

} // namespace

void TestRememberedTrees::initTestCase()
{
    ownMountNamespace();
}

void TestRememberedTrees::aWalkThatRemembersGivesWhatAWalkGives_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("hiddenAndSystem");
    QTest::addColumn<bool>("readAhead");
    QTest::addColumn<bool>("wholeSeconds"); // on a volume that keeps times to the second
    QTest::newRow("*.txt, read ahead") << "*.txt" << false << true << false;
    QTest::newRow("*.EXE, hidden and system, read ahead") << "*.EXE" << true << true << false;
    QTest::newRow("*.*, hidden and system, one folder at a time")
        << "*.*" << true << false << false;
    QTest::newRow("*.txt, times kept to the second") << "*.txt" << true << true << true;
}

void TestRememberedTrees::aWalkThatRemembersGivesWhatAWalkGives()
{
    QFETCH(QString, pattern);
    QFETCH(bool, hiddenAndSystem);
    QFETCH(bool, readAhead);
    QFETCH(bool, wholeSeconds);
    const ListingOptions options{hiddenAndSystem, hiddenAndSystem};
    const WalkMode mode = readAhead ? WalkMode::ReadAhead : WalkMode::Sequential;

    QString base = trustedBase();
    QTemporaryDir volumeDir; // the seconds volume's image and mount, as root
    if (wholeSeconds) {
        const QString why =
            mountSecondsVolume(volumeDir.filePath("image"), volumeDir.filePath("mount"));
        if (!why.isEmpty())
            QSKIP(qPrintable("a volume kept to the second cannot be had here: " + why));
        base = volumeDir.filePath("mount");
        QCOMPARE(chown(QFile::encodeName(base).constData(), Nobody, Nobody), 0);
        chmod(QFile::encodeName(volumeDir.path()).constData(), 0755);
    }
    if (base.isEmpty())
        QSKIP("no volume here whose folders' times can be trusted");
    const auto unmount = qScopeGuard([&] {
        if (wholeSeconds)
            umount2(QFile::encodeName(base).constData(), MNT_DETACH);
    });
    QTemporaryDir scratch(base + "/remembered-XXXXXX");
    QVERIFY(scratch.isValid());
    const QByteArray root = QFile::encodeName(scratch.path()) + "/tree";
    // As another user than root, whom a folder's rights would not stop.
    if (geteuid() == 0)
        QCOMPARE(chown(QFile::encodeName(scratch.path()).constData(), Nobody, Nobody), 0);
    const AsUser user(Nobody);
    // TRAWLER_TEST_SEED replays a run that failed.
    bool given = false;
    const quint32 given_seed = qEnvironmentVariable("TRAWLER_TEST_SEED").toUInt(&given);
    const quint32 seed = given ? given_seed : QRandomGenerator::global()->generate();
    qInfo("seed %u (TRAWLER_TEST_SEED=%u replays it)", seed, seed);
    RandomTree tree(root, seed);
    RememberedTrees memory;
    // A folder changed within this of its reading proves nothing later.
    const qint64 margin = wholeSeconds ? RacyMarginWholeSeconds + 100'000'000 : PastRacy;
    for (int round = 0; round < (wholeSeconds ? 8 : 16); ++round) {
        for (int i = 0; i < 12; ++i)
            tree.change();
        if (round % 2 == 0) // the folders changed may be proved unchanged
            QTRY_VERIFY_WITH_TIMEOUT(nowNanoseconds() > tree.lastChange() + margin, 10000);
        else if (wholeSeconds) // the changes below in the second of the reading
            QTRY_VERIFY(nowNanoseconds() % 1'000'000'000 < 300'000'000);
        const WalkResult first = walk(root, pattern, options, mode, &memory);
        // At once: within the clock's tick, or the second, of the reading.
        for (int i = 0; i < 4; ++i)
            tree.change();
        const WalkResult remembered = walk(root, pattern, options, mode, &memory);
        const WalkResult walked = walk(root, pattern, options, mode, nullptr);
        QCOMPARE(first.end, WalkEnd::Finished);
        QCOMPARE(remembered.end, WalkEnd::Finished);
        QCOMPARE(remembered.found, walked.found);
        QCOMPARE(remembered.skips, walked.skips);
        memory.settle();
    }
    // What this is about: folders not read again.
    QVERIFY2(memory.foldersProved() > 0, qPrintable(QStringLiteral("%1 proved, %2 read")
                                                        .arg(memory.foldersProved())
                                                        .arg(memory.foldersRead())));
    if (user.changed()) {
        const QByteArray locked = root + "/locked";
        mkdir(locked.constData(), 0);
        const WalkResult remembered = walk(root, pattern, options, mode, &memory);
        QVERIFY(remembered.skips.contains(locked + ' ' + QByteArray::number(EACCES)));
    }
}

void TestRememberedTrees::aFuseFolderIsReadEveryTime()
{
    QTemporaryDir scratch(trustedBase() + "/remembered-XXXXXX");
    QVERIFY(scratch.isValid());
    const QByteArray local = QFile::encodeName(scratch.path()) + "/local";
    mkdir(local.constData(), 0755);
    mkdir((local + "/sub").constData(), 0755);
    close(open((local + "/sub/a.txt").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    HungMount fuse;
    const QString why = fuse.mount(scratch.filePath("local/mount"));
    if (!why.isEmpty())
        QSKIP(qPrintable(why));

    RememberedTrees memory;
    // The local tree is remembered; the mount inside it is another volume,
    // passed over untouched.
    const QByteArray mounted = local + "/mount";
    const qint64 ready = nowNanoseconds() + PastRacy;
    QTRY_VERIFY(nowNanoseconds() > ready);
    for (int i = 0; i < 2; ++i) {
        const WalkResult r = walk(local, "*.txt", {}, WalkMode::ReadAhead, &memory);
        QCOMPARE(r.found, QByteArrayList{local + "/sub/a.txt"});
        QCOMPARE(r.skips, QByteArrayList{mounted + ' ' + QByteArray::number(EXDEV)});
    }
    QCOMPARE(memory.foldersRead(), 2);
    QCOMPARE(memory.foldersProved(), 2);
    QCOMPARE(fuse.openings(), 0);
    // From the FUSE folder itself: read each time, nothing of it remembered.
    const size_t remembered = memory.folders();
    for (int i = 1; i <= 3; ++i) {
        const WalkResult r = walk(mounted + "/open", "*.txt", {}, WalkMode::ReadAhead, &memory);
        QCOMPARE(r.found, QByteArrayList{mounted + "/open/a.txt"});
        QCOMPARE(fuse.openings(), i);
    }
    QCOMPARE(memory.folders(), remembered);
}

void TestRememberedTrees::aHungCacheFolderHoldsNoWalkAndNoEnd()
{
    // The kept file on a share that has stopped answering: the first walk
    // waits for its reading a bounded moment and then reads every folder,
    // the next does not wait at all, and the end of the program may wait for
    // the save for a bounded moment too.
    QTemporaryDir scratch(trustedBase() + "/hungcache-XXXXXX");
    const QByteArray local = QFile::encodeName(scratch.path()) + "/local";
    mkdir(local.constData(), 0755);
    mkdir((local + "/sub").constData(), 0755);
    close(open((local + "/sub/a.txt").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    HungMount fuse;
    const QString why = fuse.mount(scratch.filePath("share"));
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    const auto unmount = qScopeGuard([&] { fuse.unmount(); });
    QVERIFY(fuse.hangEverything());
    const qint64 ready = nowNanoseconds() + PastRacy;
    QTRY_VERIFY(nowNanoseconds() > ready);
    RememberedTrees memory;
    memory.keepIn(FilePath::fromText(fuse.path("cache/trawler/trees")));
    memory.loadBeside();
    QElapsedTimer clock;
    clock.start();
    WalkResult r = walk(local, "*.txt", {}, WalkMode::ReadAhead, &memory);
    QCOMPARE(r.found, QByteArrayList{local + "/sub/a.txt"});
    QCOMPARE(memory.foldersRead(), 2);
    QVERIFY(clock.elapsed() >= RememberedTrees::LoadWaitMilliseconds / 2);
    clock.restart();
    r = walk(local, "*.txt", {}, WalkMode::ReadAhead, &memory);
    QCOMPARE(r.found, QByteArrayList{local + "/sub/a.txt"});
    QVERIFY2(clock.elapsed() < RememberedTrees::LoadWaitMilliseconds / 2,
             "the second walk waited for the kept file again");
    // The save after a walk waits on the share: the end may not wait for it.
    QVERIFY(!memory.settleWithin(100));
    fuse.release();
    QVERIFY(memory.settleWithin(10000));
}

void TestRememberedTrees::aKeptFileIsTrustedOnlyWholeAndOwn_data()
{
    QTest::addColumn<QString>("harm");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("as written") << "" << true;
    QTest::newRow("cut short") << "cut" << false;
    QTest::newRow("one byte changed") << "byte" << false;
    QTest::newRow("another version") << "version" << false;
    QTest::newRow("another machine") << "machine" << false;
    QTest::newRow("readable by others") << "mode" << false;
    QTest::newRow("another user's") << "owner" << false;
    QTest::newRow("a link to it") << "link" << false;
}

void TestRememberedTrees::aKeptFileIsTrustedOnlyWholeAndOwn()
{
    QFETCH(QString, harm);
    QFETCH(bool, trusted);
    if (harm == "owner" && geteuid() != 0)
        QSKIP("a file of another user's can only be made by root");
    QTemporaryDir scratch(trustedBase() + "/remembered-XXXXXX");
    QVERIFY(scratch.isValid());
    const QByteArray tree = QFile::encodeName(scratch.path()) + "/tree";
    for (const char *folder : {"", "/a", "/a/b", "/c"})
        mkdir((tree + folder).constData(), 0755);
    for (const char *file : {"/a/x.txt", "/a/b/y.txt", "/c/z.txt", "/w.doc"})
        close(open((tree + file).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    const qint64 ready = nowNanoseconds() + PastRacy;
    QTRY_VERIFY(nowNanoseconds() > ready);
    const WalkResult walked = walk(tree, "*.txt", {}, WalkMode::ReadAhead, nullptr);
    QCOMPARE(walked.found.size(), 3);

    const FilePath file =
        FilePath::fromLocalBytes(QFile::encodeName(scratch.path()) + "/cache/trawler/trees");
    {
        RememberedTrees first;
        first.keepIn(file);
        walk(tree, "*.txt", {}, WalkMode::ReadAhead, &first);
        first.settle();
    }
    struct stat st;
    QCOMPARE(stat(file.localPath(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    QCOMPARE(stat(file.parent().localPath(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);

    QFile kept(file.text());
    QByteArray bytes;
    if (kept.open(QIODevice::ReadOnly))
        bytes = kept.readAll();
    kept.close();
    QVERIFY(DecodeTreeFile(bytes, TreeFileOrigin::Here()));
    const auto rewrite = [&](const QByteArray &with) {
        QVERIFY(kept.open(QIODevice::WriteOnly | QIODevice::Truncate));
        kept.write(with);
        kept.close();
    };
    if (harm == "cut") {
        rewrite(bytes.left(bytes.size() - 7));
    } else if (harm == "byte") {
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
        rewrite(bytes);
    } else if (harm == "version") {
        bytes[8] = char(bytes[8] + 1);
        rewrite(bytes);
    } else if (harm == "machine") {
        TreeFileOrigin elsewhere = TreeFileOrigin::Here();
        elsewhere.machine = "0123456789abcdef0123456789abcdef";
        std::optional<TreeFileContents> contents = DecodeTreeFile(bytes, TreeFileOrigin::Here());
        QVERIFY(contents);
        rewrite(EncodeTreeFile(elsewhere, *contents));
    } else if (harm == "mode") {
        chmod(file.localPath(), 0644);
    } else if (harm == "owner") {
        QCOMPARE(chown(file.localPath(), Nobody, Nobody), 0);
    } else if (harm == "link") {
        const QByteArray elsewhere = file.localBytes() + ".elsewhere";
        rename(file.localPath(), elsewhere.constData());
        QCOMPARE(symlink(elsewhere.constData(), file.localPath()), 0);
    }

    RememberedTrees second;
    second.keepIn(file);
    const WalkResult again = walk(tree, "*.txt", {}, WalkMode::ReadAhead, &second);
    QCOMPARE(again.found, walked.found);
    QCOMPARE(again.skips, walked.skips);
    QCOMPARE(second.loadedFromFile(), trusted);
    // Trusted, nothing is read; else everything is, and the file is set aside.
    QCOMPARE(second.foldersRead(), trusted ? 0 : 4);
    QCOMPARE(second.foldersProved(), trusted ? 4 : 0);
    QCOMPARE(QFile::exists(file.text() + ".set-aside"), !trusted);
    second.settle();
    // What the walk read is kept again, in a file that is the user's alone.
    QCOMPARE(lstat(file.localPath(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    QCOMPARE(st.st_mode & 0777, 0600u);
    QCOMPARE(st.st_uid, geteuid());
}

void TestRememberedTrees::theReaderRefusesWhatNoWalkWrites_data()
{
    // A file whose checksum holds may still say what no walk could have
    // written (by hand, or by a fault): refused whole, as a damaged one is.
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<quint32>("nanoseconds");
    const QByteArrayList names{"a.txt", "B.txt", "c"};
    QTest::newRow("as a walk writes it") << QByteArray("/t") << names << 5u;
    QTest::newRow("the root") << QByteArray("/") << names << 5u;
    QTest::newRow("a name with a slash") << QByteArray("/t") << QByteArrayList{"a/b"} << 5u;
    QTest::newRow("a name \"..\"") << QByteArray("/t") << QByteArrayList{".."} << 5u;
    QTest::newRow("a name with a NUL")
        << QByteArray("/t") << QByteArrayList{QByteArray("a\0b", 3)} << 5u;
    QTest::newRow("names out of order")
        << QByteArray("/t") << QByteArrayList{"B.txt", "a.txt"} << 5u;
    QTest::newRow("a name twice") << QByteArray("/t") << QByteArrayList{"a.txt", "a.txt"} << 5u;
    QTest::newRow("a second of nanoseconds") << QByteArray("/t") << names << 1'000'000'000u;
    QTest::newRow("a path with \"..\"") << QByteArray("/a/../a") << names << 5u;
    QTest::newRow("a path with \".\"") << QByteArray("/t/./a") << names << 5u;
    QTest::newRow("a path with two slashes") << QByteArray("//t") << names << 5u;
    QTest::newRow("a path that ends in a slash") << QByteArray("/t/") << names << 5u;
    QTest::newRow("a relative path") << QByteArray("t") << names << 5u;
}

void TestRememberedTrees::theReaderRefusesWhatNoWalkWrites()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArrayList, names);
    QFETCH(quint32, nanoseconds);
    auto folder = std::make_shared<RememberedFolder>();
    folder->path = path;
    QByteArray block;
    std::vector<uint32_t> ends;
    for (const QByteArray &name : names) {
        block += name;
        ends.push_back(uint32_t(block.size()));
        folder->entries.kinds.push_back(FolderEntries::Regular);
    }
    folder->entries.names = NameList(block, ends);
    folder->entries.stamp = {7, 11, 1'000'000'000, 1'000'000'000, nanoseconds, 5};
    TreeFileContents contents;
    contents.volumes.insert(7, 99);
    contents.folders.push_back(folder);
    const TreeFileOrigin here = TreeFileOrigin::Here();
    const bool sound = QByteArray(QTest::currentDataTag()).startsWith("as a walk") ||
                       QByteArray(QTest::currentDataTag()) == "the root";
    const std::optional<TreeFileContents> read =
        DecodeTreeFile(EncodeTreeFile(here, contents), here);
    QCOMPARE(read.has_value(), sound);
    if (sound) {
        QCOMPARE(read->folders.size(), size_t(1));
        QCOMPARE(read->folders.front()->path, path);
        QCOMPARE(read->folders.front()->entries.names.size(), names.size());
    }
}

void TestRememberedTrees::aStartSpelledOtherwiseIsNotRememberedAgain()
{
    // One folder, one record: a walk from "//t", "/./t" or "t/" gives what a
    // walk gives and remembers nothing under that spelling.
    QTemporaryDir scratch(trustedBase() + "/spelled-XXXXXX");
    const QByteArray tree = QFile::encodeName(scratch.path()) + "/t";
    for (const char *folder : {"", "/a", "/a/b"})
        mkdir((tree + folder).constData(), 0755);
    close(open((tree + "/a/b/x.txt").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    const qint64 ready = nowNanoseconds() + PastRacy;
    QTRY_VERIFY(nowNanoseconds() > ready);
    RememberedTrees memory;
    walk(tree, "*.txt", {}, WalkMode::ReadAhead, &memory);
    memory.settle();
    const size_t folders = memory.folders();
    QCOMPARE(folders, size_t(3));
    const QByteArray base = QFile::encodeName(scratch.path());
    for (const QByteArray &spelled : {"/" + tree, base + "/./t", tree + "/"}) {
        const WalkResult plain = walk(spelled, "*.txt", {}, WalkMode::ReadAhead, nullptr);
        QCOMPARE(plain.found.size(), 1);
        QCOMPARE(walk(spelled, "*.txt", {}, WalkMode::ReadAhead, &memory).found, plain.found);
        memory.settle();
        QCOMPARE(memory.folders(), folders);
    }
}

void TestRememberedTrees::theCacheFolderIsTheUsersOwn_data()
{
    QTest::addColumn<QString>("folder"); // what the program's cache folder is before the save
    QTest::addColumn<bool>("saved");
    QTest::addColumn<uint>("modeAfter");
    QTest::newRow("missing") << "missing" << true << 0700u;
    QTest::newRow("made by hand for all to read") << "open" << true << 0700u;
    QTest::newRow("a link to another folder") << "link" << false << 0u;
    QTest::newRow("made read-only by the user") << "read-only" << (geteuid() == 0) << 0500u;
    QTest::newRow("another user's") << "another's" << false << 0755u;
    QTest::newRow("with what killed saves left") << "leftovers" << true << 0700u;
}

void TestRememberedTrees::theCacheFolderIsTheUsersOwn()
{
    QFETCH(QString, folder);
    QFETCH(bool, saved);
    QFETCH(uint, modeAfter);
    if (folder == "another's" && geteuid() != 0)
        QSKIP("a folder of another user's can only be made by root");
    QTemporaryDir scratch(trustedBase() + "/cachefolder-XXXXXX");
    const QByteArray base = QFile::encodeName(scratch.path());
    const QByteArray tree = base + "/t", cache = base + "/cache/trawler";
    mkdir(tree.constData(), 0755);
    mkdir((base + "/cache").constData(), 0755);
    const QByteArray elsewhere = base + "/elsewhere";
    mkdir(elsewhere.constData(), 0755);
    pid_t gone = 0;
    if (folder == "link") {
        QCOMPARE(symlink(elsewhere.constData(), cache.constData()), 0);
    } else if (folder != "missing") {
        QCOMPARE(mkdir(cache.constData(), 0755), 0);
        chmod(cache.constData(), folder == "read-only" ? 0500 : 0755);
        if (folder == "another's")
            QCOMPARE(chown(cache.constData(), Nobody, Nobody), 0);
        if (folder == "leftovers") {
            // A process that is gone, and one that lives (this one's parent).
            gone = fork();
            if (gone == 0)
                _exit(0);
            QCOMPARE(waitpid(gone, nullptr, 0), gone);
            for (pid_t pid : {gone, getppid()})
                QVERIFY(
                    QFile(QString::fromLocal8Bit(cache + "/trees.tmp-" + QByteArray::number(pid)))
                        .open(QIODevice::WriteOnly));
        }
    }
    const qint64 ready = nowNanoseconds() + PastRacy;
    QTRY_VERIFY(nowNanoseconds() > ready);
    RememberedTrees memory;
    memory.keepIn(FilePath::fromLocalBytes(cache + "/trees"));
    walk(tree, "*.txt", {}, WalkMode::ReadAhead, &memory);
    memory.settle();
    QString why;
    QCOMPARE(memory.save(&why), saved);
    QCOMPARE(why.isEmpty(), saved);
    struct stat st;
    if (folder == "link") {
        QCOMPARE(lstat(cache.constData(), &st), 0);
        QVERIFY(S_ISLNK(st.st_mode)); // left as it was, and what it leads to too
        QCOMPARE(stat(elsewhere.constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0755u);
        QCOMPARE(QDir(QString::fromLocal8Bit(elsewhere))
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
        return;
    }
    QCOMPARE(stat(cache.constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, modeAfter);
    if (folder == "another's")
        QCOMPARE(st.st_uid, Nobody);
    QCOMPARE(QFile::exists(QString::fromLocal8Bit(cache + "/trees")), saved);
    if (folder == "leftovers") {
        QVERIFY(!QFile::exists(
            QString::fromLocal8Bit(cache + "/trees.tmp-" + QByteArray::number(gone))));
        QVERIFY(QFile::exists(
            QString::fromLocal8Bit(cache + "/trees.tmp-" + QByteArray::number(getppid()))));
    }
}

namespace {

// Whether this kernel lets a process fence itself in (Landlock).
bool canSandbox()
{
    return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) > 0;
}

// What tree_walker found and skipped, run as `prefix` says (setpriv and its
// options, or nothing) with `options`; "failed" when it did not run through.
QByteArray walkApart(const QByteArray &walker, const QList<QByteArray> &prefix,
                     const QList<QByteArray> &options)
{
    QTemporaryDir out;
    const QByteArray file = QFile::encodeName(out.filePath("out"));
    chmod(QFile::encodeName(out.path()).constData(), 0777); // for a walker of another user
    const QByteArray said = QFile::encodeName(out.filePath("said"));
    int status = 0;
    // LeakSanitizer stops every thread at the end to look for leaks; threads
    // started before a sandbox lie outside it, where the sandboxed process
    // may not stop them, and it would call their objects leaked.
    const QByteArray sanitizer = "ASAN_OPTIONS=" + qgetenv("ASAN_OPTIONS") + ":detect_leaks=0";
    if (!run(prefix + QList<QByteArray>{"/usr/bin/env", sanitizer, walker, file} + options, said,
             &status)) {
        QFile f(QString::fromLocal8Bit(said));
        return "failed with status " + QByteArray::number(status) + ": " +
               (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    QFile f(QString::fromLocal8Bit(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("no output");
}

} // namespace

void TestRememberedTrees::aFolderIsListedFromMemoryOnlyForWhoMayReadIt_data()
{
    // How the remembering walk that comes first runs, and how the second
    // (which must give what a walk without memory gives) runs.
    QTest::addColumn<QByteArrayList>("first");
    QTest::addColumn<QByteArrayList>("second");
    QTest::addColumn<QByteArrayList>("walkerOptions"); // the second's
    QTest::addColumn<bool>("needsRoot");
    QTest::addColumn<bool>("ownMemory"); // the second remembers only what it read itself
    const QByteArray setpriv = "/usr/bin/setpriv";
    QTest::newRow("a sandbox taken on after the process's own walk")
        << QByteArrayList{} << QByteArrayList{}
        << QByteArrayList{"--no-new-privs", "--sandbox-below", "OTHER", "--sandbox-after-a-walk"}
        << false << true;
    QTest::newRow("a sandboxed process, the kept file from one without")
        << QByteArrayList{} << QByteArrayList{}
        << QByteArrayList{"--no-new-privs", "--sandbox-below", "OTHER"} << false << false;
    QTest::newRow("the rights to read any folder dropped")
        << QByteArrayList{} << QByteArrayList{setpriv, "--inh-caps=-all", "--bounding-set=-all"}
        << QByteArrayList{} << true << false;
    QTest::newRow("a group left") << QByteArrayList{setpriv, "--reuid=5000", "--regid=5000",
                                                    "--groups=4242"}
                                  << QByteArrayList{setpriv, "--reuid=5000", "--regid=5000",
                                                    "--clear-groups"}
                                  << QByteArrayList{} << true << false;
}

void TestRememberedTrees::aFolderIsListedFromMemoryOnlyForWhoMayReadIt()
{
    // A folder's stamp says nothing of who reads it: a right lost leaves it
    // as it was. What was remembered with the right must not list it for a
    // reader without it, who gets what a walk gives: the folder skipped.
    QFETCH(QByteArrayList, first);
    QFETCH(QByteArrayList, second);
    QFETCH(QByteArrayList, walkerOptions);
    QFETCH(bool, needsRoot);
    QFETCH(bool, ownMemory);
    if (needsRoot && geteuid() != 0)
        QSKIP("another process's credentials can be set up by root alone");
    if (!needsRoot && !canSandbox())
        QSKIP("this kernel has no Landlock to fence a process in");
    const QString base = trustedBase();
    if (base.isEmpty())
        QSKIP("no volume here whose folders' times can be trusted");
    QTemporaryDir dir(base + "/rights-XXXXXX");
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray start = root + "/start", other = root + "/other";
    const QByteArray kept = root + "/cache/trees";
    for (const QByteArray &folder :
         {start, start + "/closed", start + "/open", other, root + "/cache"})
        QVERIFY(mkdir(folder.constData(), 0755) == 0 || errno == EEXIST);
    for (const QByteArray &file :
         {start + "/top.txt", start + "/closed/inside.txt", start + "/open/beside.txt"})
        QVERIFY(QFile(QString::fromLocal8Bit(file)).open(QIODevice::WriteOnly));
    if (needsRoot) {
        // Another user's folder, which root reads by its rights alone and
        // the walker's user by its group.
        QVERIFY(chown((start + "/closed").constData(), Nobody, 4242) == 0);
        QVERIFY(chmod((start + "/closed").constData(), 0750) == 0);
        chmod(root.constData(), 0755);
        if (!first.isEmpty())
            QVERIFY(chown((root + "/cache").constData(), 5000, 5000) == 0);
    }
    std::replace(walkerOptions.begin(), walkerOptions.end(), QByteArray("OTHER"), other);
    // Past the changes' times, so that every folder is remembered.
    const qint64 ready = nowNanoseconds() + PastRacy;
    QTRY_VERIFY(nowNanoseconds() > ready);

    // A walker another user can start: the build's folder may be root's alone.
    if (first.contains("--reuid=5000")) {
        for (QByteArray up = root; up.size() > 1; up = up.left(qMax(1, up.lastIndexOf('/')))) {
            struct stat st;
            if (stat(up.constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
                QSKIP("the temporary folder is closed to another user (TMPDIR 0700?)");
        }
    }
    const QByteArray walker = root + "/tree_walker";
    QVERIFY(QFile::copy(TREE_WALKER, QString::fromLocal8Bit(walker)));
    QVERIFY(chmod(walker.constData(), 0755) == 0);
    const QByteArray read = walkApart(walker, first, {start, "*.txt", kept});
    QVERIFY2(read.contains("inside.txt"), read.constData());
    const QByteArray fresh =
        walkApart(walker, second, QByteArrayList{start, "*.txt"} + walkerOptions);
    QVERIFY2(!fresh.contains("inside.txt") && fresh.contains("skipped"), fresh.constData());
    const QByteArray memory = ownMemory ? kept + ".own" : kept;
    QCOMPARE(walkApart(walker, second, QByteArrayList{start, "*.txt", memory} + walkerOptions),
             fresh);
}

void TestRememberedTrees::anEncryptedFolderIsNeverRemembered()
{
    // fscrypt needs an ext4 volume made for it, a key and root; the rule is
    // that a folder the kernel says is encrypted is read at every walk.
    if (!ownMountNamespace())
        QSKIP("not root, or no mount namespace for an encrypted volume here");
    QTemporaryDir dir(trustedBase() + "/crypt-XXXXXX");
    const QString at = dir.filePath("volume");
    const QString mkfs = QStandardPaths::findExecutable("mkfs.ext4", {"/usr/sbin", "/sbin"});
    const QString mount = QStandardPaths::findExecutable("mount", {"/usr/bin", "/bin"});
    QFile img(dir.filePath("image"));
    QVERIFY(img.open(QIODevice::WriteOnly) && img.resize(16 << 20));
    img.close();
    if (mkfs.isEmpty() || !run({QFile::encodeName(mkfs), "-q", "-F", "-O", "encrypt",
                                QFile::encodeName(img.fileName())}))
        QSKIP("no mkfs.ext4 here that makes an encrypted volume");
    QDir().mkpath(at);
    if (!run({QFile::encodeName(mount), "-o", "loop", QFile::encodeName(img.fileName()),
              QFile::encodeName(at)}))
        QSKIP("no loop device to mount a volume on");
    const auto unmount =
        qScopeGuard([&] { umount2(QFile::encodeName(at).constData(), MNT_DETACH); });
    const QByteArray volume = QFile::encodeName(at);
    const int root = open(volume.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(root >= 0);
    // A key of the volume, and a folder under it.
    alignas(fscrypt_add_key_arg) char keyArg[sizeof(fscrypt_add_key_arg) + 64] = {};
    auto *add = reinterpret_cast<fscrypt_add_key_arg *>(keyArg);
    add->key_spec.type = FSCRYPT_KEY_SPEC_TYPE_IDENTIFIER;
    add->raw_size = 64;
    for (int i = 0; i < 64; ++i)
        add->raw[i] = char(i * 7 + 1);
    if (ioctl(root, FS_IOC_ADD_ENCRYPTION_KEY, add) != 0) {
        close(root);
        QSKIP("this kernel adds no fscrypt key here");
    }
    const QByteArray privateFolder = volume + "/private";
    QVERIFY(mkdir(privateFolder.constData(), 0755) == 0);
    fscrypt_policy_v2 policy{};
    policy.version = FSCRYPT_POLICY_V2;
    policy.contents_encryption_mode = FSCRYPT_MODE_AES_256_XTS;
    policy.filenames_encryption_mode = FSCRYPT_MODE_AES_256_CTS;
    policy.flags = FSCRYPT_POLICY_FLAGS_PAD_32;
    std::memcpy(policy.master_key_identifier, add->key_spec.u.identifier,
                FSCRYPT_KEY_IDENTIFIER_SIZE);
    const int folder = open(privateFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(folder >= 0);
    const bool set = ioctl(folder, FS_IOC_SET_ENCRYPTION_POLICY, &policy) == 0;
    close(folder);
    if (!set) {
        close(root);
        QSKIP("this kernel sets no fscrypt policy here");
    }
    QVERIFY(QFile(QString::fromLocal8Bit(privateFolder + "/diary.txt")).open(QIODevice::WriteOnly));
    // Past the changes' times, so that every folder is remembered.
    const qint64 ready = nowNanoseconds() + PastRacy;
    QTRY_VERIFY(nowNanoseconds() > ready);

    RememberedTrees memory;
    const WalkResult unlocked = walk(volume, "*.txt", {}, WalkMode::ReadAhead, &memory);
    QVERIFY(unlocked.found.contains(privateFolder + "/diary.txt"));
    // Locked: the names it shows now are the encoded ones.
    fscrypt_remove_key_arg remove{};
    remove.key_spec = add->key_spec;
    const bool locked = ioctl(root, FS_IOC_REMOVE_ENCRYPTION_KEY, &remove) == 0;
    close(root);
    QVERIFY(locked);
    const WalkResult fresh = walk(volume, "*.*", {}, WalkMode::ReadAhead, nullptr);
    QVERIFY(!fresh.found.contains(privateFolder + "/diary.txt"));
    QCOMPARE(walk(volume, "*.*", {}, WalkMode::ReadAhead, &memory).found, fresh.found);
}

void TestRememberedTrees::theLeastRecentlySearchedAreLetGoOfFirst()
{
    QTemporaryDir scratch(trustedBase() + "/remembered-XXXXXX");
    QVERIFY(scratch.isValid());
    const QByteArray base = QFile::encodeName(scratch.path());
    // Three trees of 40 folders, each folder with 50 names.
    for (const char *tree : {"/one", "/two", "/three"}) {
        mkdir((base + tree).constData(), 0755);
        for (int f = 0; f < 40; ++f) {
            const QByteArray folder = base + tree + "/f" + QByteArray::number(f);
            mkdir(folder.constData(), 0755);
            for (int n = 0; n < 50; ++n)
                close(open((folder + "/name-of-some-length-" + QByteArray::number(n)).constData(),
                           O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        }
    }
    const qint64 ready = nowNanoseconds() + PastRacy;
    QTRY_VERIFY(nowNanoseconds() > ready);
    RememberedTrees probe;
    walk(base + "/one", "*.*", {}, WalkMode::ReadAhead, &probe);
    probe.settle();
    const size_t oneTree = probe.bytes();
    // Room for two trees and a half.
    RememberedTrees memory(oneTree * 5 / 2);
    for (const char *tree : {"/one", "/two", "/three"}) {
        walk(base + tree, "*.*", {}, WalkMode::ReadAhead, &memory);
        memory.settle();
        QVERIFY(memory.bytes() <= oneTree * 5 / 2);
    }
    // The bound holds during a walk too: a walk of all three, one folder at
    // a time, never holds more than the room for one tree.
    {
        RememberedTrees small(oneTree);
        struct Watching : Collect
        {
            RememberedTrees *memory = nullptr;
            size_t most = 0;
            bool found(FilePath &&directory, NameList &&files) override
            {
                most = std::max(most, memory->bytes());
                return Collect::found(std::move(directory), std::move(files));
            }
        } watching;
        watching.memory = &small;
        QCOMPARE(WalkTree(FilePath::fromLocalBytes(base), FilePattern("*.*"), {}, watching,
                          WalkMode::Sequential, {}, &small),
                 WalkEnd::Finished);
        QCOMPARE(watching.paths.size(), 3 * 40 * 50);
        QVERIFY2(watching.most <= oneTree, qPrintable(QString::number(watching.most)));
        small.settle();
    }
    // The first tree searched went first; the last two are whole.
    const int read = memory.foldersRead();
    walk(base + "/three", "*.*", {}, WalkMode::ReadAhead, &memory);
    walk(base + "/two", "*.*", {}, WalkMode::ReadAhead, &memory);
    QCOMPARE(memory.foldersRead(), read);
    walk(base + "/one", "*.*", {}, WalkMode::ReadAhead, &memory);
    QVERIFY(memory.foldersRead() > read);
    memory.settle();
}

void TestRememberedTrees::aFolderTooFreshlyChangedProvesNothing_data()
{
    // Times as nanoseconds before the look (negative: after it), and whether
    // the stamp is racy.
    QTest::addColumn<qint64>("modifiedBefore");
    QTest::addColumn<qint64>("changedBefore");
    QTest::addColumn<bool>("wholeSeconds");
    QTest::addColumn<bool>("racy");
    const qint64 old = 10 * RacyMarginWholeSeconds;
    QTest::newRow("within the tick") << RacyMargin / 2 << old << false << true;
    QTest::newRow("past the tick") << RacyMargin * 3 / 2 << RacyMargin * 3 / 2 << false << false;
    QTest::newRow("the change time alone within the tick")
        << old << RacyMargin / 2 << false << true;
    QTest::newRow("from the future") << -RacyMargin << old << false << true;
    QTest::newRow("whole seconds, within two")
        << RacyMarginWholeSeconds * 3 / 4 << old << true << true;
    QTest::newRow("whole seconds, past two")
        << RacyMarginWholeSeconds * 5 / 4 << old << true << false;
}

void TestRememberedTrees::aFolderTooFreshlyChangedProvesNothing()
{
    // A change while a folder is read may leave its times as they were, to
    // the file system's tick or second: such a stamp must prove nothing.
    QFETCH(qint64, modifiedBefore);
    QFETCH(qint64, changedBefore);
    QFETCH(bool, wholeSeconds);
    QFETCH(bool, racy);
    const qint64 look = qint64(1'700'000'000) * 1'000'000'000 + 500'000'000;
    const auto at = [&](qint64 before, qint64 &seconds, quint32 &nanoseconds) {
        qint64 t = look - before;
        if (wholeSeconds)
            t -= t % 1'000'000'000; // a second-keeping file system rounds down
        seconds = t / 1'000'000'000;
        nanoseconds = quint32(t % 1'000'000'000);
        if (!wholeSeconds && nanoseconds == 0)
            nanoseconds = 1;
    };
    FolderStamp stamp;
    at(modifiedBefore, stamp.modifiedSeconds, stamp.modifiedNanoseconds);
    at(changedBefore, stamp.changedSeconds, stamp.changedNanoseconds);
    const timespec lookedAt{time_t(look / 1'000'000'000), long(look % 1'000'000'000)};
    QCOMPARE(IsRacy(stamp, lookedAt), racy);
}

void TestRememberedTrees::foldersGoneFromTheDiskAreForgotten()
{
    QTemporaryDir scratch(trustedBase() + "/gone-XXXXXX");
    const QByteArray tree = QFile::encodeName(scratch.path()) + "/t";
    for (const char *folder : {"", "/a", "/a/b", "/c"})
        mkdir((tree + folder).constData(), 0755);
    const qint64 ready = nowNanoseconds() + PastRacy;
    QTRY_VERIFY(nowNanoseconds() > ready);
    RememberedTrees memory;
    walk(tree, "*.*", {}, WalkMode::ReadAhead, &memory);
    memory.settle();
    QCOMPARE(memory.folders(), size_t(4));
    QVERIFY(QDir(QString::fromLocal8Bit(tree + "/a")).removeRecursively());
    const qint64 again = nowNanoseconds() + PastRacy;
    QTRY_VERIFY(nowNanoseconds() > again);
    walk(tree, "*.*", {}, WalkMode::ReadAhead, &memory);
    memory.settle();
    QCOMPARE(memory.folders(), size_t(2)); // the tree and c: a and a/b are gone
}

void TestRememberedTrees::twoInstancesKeepWhatEachLearned()
{
    // Two copies of the program, each searching a tree of its own, save one
    // after the other: the last to save keeps what the other saved too.
    QTemporaryDir scratch(trustedBase() + "/instances-XXXXXX");
    const QByteArray base = QFile::encodeName(scratch.path());
    for (const char *folder : {"/one", "/one/a", "/two", "/two/b"})
        mkdir((base + folder).constData(), 0755);
    const qint64 ready = nowNanoseconds() + PastRacy;
    QTRY_VERIFY(nowNanoseconds() > ready);
    const FilePath file = FilePath::fromLocalBytes(base + "/cache/trawler/trees");
    RememberedTrees first, second;
    walk(base + "/one", "*.*", {}, WalkMode::ReadAhead, &first);
    walk(base + "/two", "*.*", {}, WalkMode::ReadAhead, &second);
    first.settle();
    second.settle();
    first.keepIn(file);
    QVERIFY(first.save());
    second.keepIn(file);
    QVERIFY(second.save());
    RememberedTrees third;
    third.keepIn(file);
    walk(base + "/one", "*.*", {}, WalkMode::ReadAhead, &third);
    walk(base + "/two", "*.*", {}, WalkMode::ReadAhead, &third);
    QCOMPARE(third.foldersRead(), 0);
    QCOMPARE(third.foldersProved(), 4);
    third.settle();
}

void TestRememberedTrees::aNewFileSystemOnTheSameDeviceIsNotTheOld()
{
    // Another volume mounted where one was, given the same device number
    // (tmpfs hands them out again): nothing of the old one is worth a look,
    // not even what this walk does not come to.
    if (!ownMountNamespace())
        QSKIP("not root, or no mount namespace for volumes here");
    QTemporaryDir scratch(trustedBase() + "/samedevice-XXXXXX");
    const QByteArray at = QFile::encodeName(scratch.path()) + "/volume";
    mkdir(at.constData(), 0755);
    const auto mountNew = [&] {
        return mount("tmpfs", at.constData(), "tmpfs", 0, "size=1m") == 0;
    };
    QVERIFY(mountNew());
    for (const char *folder : {"/a", "/b", "/b/c"})
        mkdir((at + folder).constData(), 0755);
    struct stat before;
    QCOMPARE(stat(at.constData(), &before), 0);
    const qint64 ready = nowNanoseconds() + PastRacy;
    QTRY_VERIFY(nowNanoseconds() > ready);
    RememberedTrees memory;
    walk(at, "*.*", {}, WalkMode::ReadAhead, &memory);
    memory.settle();
    QCOMPARE(memory.folders(), size_t(4));
    QCOMPARE(umount2(at.constData(), 0), 0);
    QVERIFY(mountNew());
    const auto unmount = qScopeGuard([&] { umount2(at.constData(), MNT_DETACH); });
    struct stat after;
    QCOMPARE(stat(at.constData(), &after), 0);
    if (after.st_dev != before.st_dev)
        QSKIP("the new volume was given another device number here");
    mkdir((at + "/a").constData(), 0755);
    const qint64 later = nowNanoseconds() + PastRacy;
    QTRY_VERIFY(nowNanoseconds() > later);
    walk(at + "/a", "*.*", {}, WalkMode::ReadAhead, &memory);
    memory.settle();
    QCOMPARE(memory.folders(), size_t(1)); // the new a alone
}

void TestRememberedTrees::theCacheFileIsFoundByItsBytes()
{
    const QByteArray home = qgetenv("HOME"), cache = qgetenv("XDG_CACHE_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", home);
        qputenv("XDG_CACHE_HOME", cache);
    });
    // A home folder whose name is not UTF-8, and a relative cache folder,
    // which is to be ignored.
    qputenv("HOME", "/home/caf\xe9");
    qputenv("XDG_CACHE_HOME", "relative/cache");
    QCOMPARE(RememberedTrees::CacheFile().localBytes(),
             QByteArray("/home/caf\xe9/.cache/trawler/trees"));
    qputenv("XDG_CACHE_HOME", "/var/cache/caf\xe9");
    QCOMPARE(RememberedTrees::CacheFile().localBytes(),
             QByteArray("/var/cache/caf\xe9/trawler/trees"));
}

QTEST_GUILESS_MAIN(TestRememberedTrees)
#include "tst_rememberedtrees.moc"
