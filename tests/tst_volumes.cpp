// SPDX-License-Identifier: MIT
#include "system/files/volumes.h"
#include "system/names/filenames.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <mntent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Tests how volumes are named, looked up, ordered and read from the mount table. The data-driven
// tests feed fixed text and lists to the functions, so their results don't depend on the machine,
// while systemVolumes() reads the real mounts. The last two tests make real tmpfs mounts, which
// takes root and a private mount namespace, and are skipped without them. That namespace is
// entered once and then shared by both. The volume source is also shared state, so cleanup()
// resets it between tests.
class TestVolumes : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void driveText_data();
    void driveText();
    void driveOfPath_data();
    void driveOfPath();
    void orderAndSource();
    void systemVolumes();
    void mountTable_data();
    void mountTable();
    void volumeOnANameThatIsNotUtf8();
    void mountedVolumesFollowTheMountTable();
};

void TestVolumes::cleanup()
{
    // Qt Test runs this after each test function and data row, even when a failed check returned
    // early, so the list set in orderAndSource() can't leak into a later test.
    SetVolumeSource({});
}

void TestVolumes::driveText_data()
{
    QTest::addColumn<QString>("mount");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::newRow("no label") << "/"
                              << ""
                              << "/";
    QTest::newRow("label") << "/media/usb"
                           << "HOLIDAY"
                           << "/media/usb [HOLIDAY]";
    QTest::newRow("label with blanks") << "/mnt/d"
                                       << "MY DISK"
                                       << "/mnt/d [MY DISK]";
    // Only the last bracketed part is the label. Cutting at the first " [" would give back
    // "/mnt/a" instead of "/mnt/a [b]".
    QTest::newRow("mount path with brackets") << "/mnt/a [b]"
                                              << "L"
                                              << "/mnt/a [b] [L]";
}

void TestVolumes::driveText()
{
    QFETCH(QString, mount);
    QFETCH(QString, label);
    QFETCH(QString, text);
    // The outer parentheses keep the comma inside the braces from being read as a macro argument
    // separator.
    QCOMPARE((Volume{mount, label}).driveText(), text);
    // The round trip: the text gives back the mount path it was made from.
    QCOMPARE(MountPathOfDriveText(text), mount);
}

void TestVolumes::driveOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("under root") << "/home/me"
                                << "/";
    QTest::newRow("mount itself") << "/media/usb"
                                  << "/media/usb";
    QTest::newRow("below mount") << "/media/usb/photos"
                                 << "/media/usb";
    // "/media/usb" is a plain string prefix of "/media/usb2/x", but not a whole-component one, so
    // the path falls back to "/".
    QTest::newRow("prefix is not a component") << "/media/usb2/x"
                                               << "/";
    // All three mounts in the list contain this path, and the deepest one has to win.
    QTest::newRow("nested mount") << "/media/usb/inner/x"
                                  << "/media/usb/inner";
}

void TestVolumes::driveOfPath()
{
    QFETCH(QString, path);
    QFETCH(QString, drive);
    const QList<Volume> volumes = {{"/", ""}, {"/media/usb", "HOLIDAY"}, {"/media/usb/inner", ""}};
    QCOMPARE(DriveOfPath(path, volumes), drive);
}

void TestVolumes::orderAndSource()
{
    // Given out of order on purpose: the root has to come first, then "/media/a" before "/mnt/z".
    SetVolumeSource([] { return QList<Volume>{{"/mnt/z", ""}, {"/media/a", "A"}, {"/", ""}}; });
    const QList<Volume> volumes = ListVolumes();
    QCOMPARE(volumes.size(), 3);
    QCOMPARE(volumes.at(0).mountPath, QString("/"));
    QCOMPARE(volumes.at(1).mountPath, QString("/media/a"));
    QCOMPARE(volumes.at(2).mountPath, QString("/mnt/z"));
}

void TestVolumes::systemVolumes()
{
    // The mounts differ from machine to machine, so only rules that hold on any of them are
    // checked: there is a root, it comes first, and kernel file systems are left out.
    const QList<Volume> volumes = SystemVolumes();
    QVERIFY(!volumes.isEmpty());
    QCOMPARE(volumes.first().mountPath, QString("/"));
    for (const Volume &v : volumes) {
        QVERIFY2(!FilePath::fromText("/proc").isPrefixOf(FilePath::fromText(v.mountPath)) &&
                     !FilePath::fromText("/sys").isPrefixOf(FilePath::fromText(v.mountPath)) &&
                     !FilePath::fromText("/dev").isPrefixOf(FilePath::fromText(v.mountPath)),
                 qPrintable(v.mountPath));
    }
}

void TestVolumes::mountTable_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("mountPoint");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("plain") << QByteArray("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw")
                           << QByteArray("/") << QByteArray("ext4");
    // The doubled backslashes put the literal characters \040 and \134 in the line, the octal
    // escapes for a blank and a backslash.
    QTest::newRow("blank and backslash")
        << QByteArray("40 22 0:35 / /mnt/my\\040disk\\134x rw - vfat /dev/sdb1 rw")
        << QByteArray("/mnt/my disk\\x") << QByteArray("vfat");
    // Octal 351 is 3*64 + 5*8 + 1 = 233, or 0xE9. Alone that byte is not valid UTF-8, so the mount
    // point is compared as bytes, not as text.
    QTest::newRow("not UTF-8") << QByteArray("41 22 0:36 / /tmp/x/mnt\\351 rw - tmpfs none rw")
                               << QByteArray("/tmp/x/mnt\xE9") << QByteArray("tmpfs");
    // The optional fields before the lone hyphen vary in number: two here, one in the first row,
    // none in the others. The type therefore has to be found from the hyphen, not at a fixed
    // position.
    QTest::newRow("several optional fields")
        << QByteArray("42 22 0:37 / /media/usb rw shared:5 master:2 - fuse.sshfs host: rw")
        << QByteArray("/media/usb") << QByteArray("fuse.sshfs");
}

void TestVolumes::mountTable()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, mountPoint);
    QFETCH(QByteArray, type);
    // The second line is malformed and must be dropped without spoiling the good one, hence a size
    // of 1.
    const QList<MountEntry> mounts = ParseMountTable(line + "\nnot a mount line\n");
    QCOMPARE(mounts.size(), 1);
    QCOMPARE(mounts.first().mountPoint.localBytes(), mountPoint);
    QCOMPARE(mounts.first().type, type);
}

namespace {
// A mount namespace of this test's own, so nothing outside sees its mounts.
// The FUSE mounts of other suites running beside this one, copied into the
// namespace as it was made: each goes dead when its suite ends, and would
// leave the table under the test's feet. Taken out of this namespace only.
void dropOtherSuitesMounts()
{
    FILE *table = setmntent("/proc/self/mounts", "r");
    if (!table)
        return;
    QList<QByteArray> fuse;
    // getmntent() reuses its buffer, so each path is copied into the list. Unmounting waits until
    // the table is closed, so it doesn't change while being read.
    while (const mntent *entry = getmntent(table))
        if (QByteArray(entry->mnt_type).startsWith("fuse"))
            fuse.prepend(entry->mnt_dir); // the innermost first
    endmntent(table);
    for (const QByteArray &dir : std::as_const(fuse))
        umount2(dir.constData(), MNT_DETACH);
}

bool ownMountNamespace()
{
    // A static local runs this once per process; later calls get the same answer and stay in the
    // same namespace.
    static const bool own = [] {
        // The order matters: the remount must only run once unshare() has succeeded, or it would
        // change the outer namespace. Making everything private stops later mounts and unmounts
        // from spreading back out.
        if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        dropOtherSuitesMounts();
        return true;
    }();
    return own;
}

QStringList mountPaths(const QList<Volume> &volumes)
{
    QStringList paths;
    for (const Volume &v : volumes)
        paths << v.mountPath;
    return paths;
}
} // namespace

void TestVolumes::volumeOnANameThatIsNotUtf8()
{
    // A tmpfs on a folder whose name is Latin-1.
    if (!ownMountNamespace())
        QSKIP("needs root and a mount namespace of its own");
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + "/mnt\xE9";
    QCOMPARE(mkdir(folder.constData(), 0755), 0);
    QCOMPARE(mount("none", folder.constData(), "tmpfs", 0, nullptr), 0);
    // The list is taken first and the tmpfs detached before the check, because a failing check
    // returns at once and would leave the mount inside the temporary folder.
    const QStringList paths = mountPaths(SystemVolumes());
    umount2(folder.constData(), MNT_DETACH);
    QVERIFY2(paths.contains(DecodeFileName(folder)), qPrintable(paths.join(' ')));
}

void TestVolumes::mountedVolumesFollowTheMountTable()
{
    // Kept between calls, and read again as soon as the kernel says the
    // table changed: a mount is there at the next call, no event needed.
    if (!ownMountNamespace())
        QSKIP("needs root and a mount namespace of its own");
    QTemporaryDir dir;
    const QString folder = dir.filePath("usb");
    QVERIFY(QDir().mkdir(folder));
    // This call also makes sure a table was read before the mount, so the next one has to notice
    // the change.
    QVERIFY(!mountPaths(MountedVolumes()).contains(folder));
    QCOMPARE(mount("none", QFile::encodeName(folder).constData(), "tmpfs", 0, nullptr), 0);
    const QStringList mounted = mountPaths(MountedVolumes());
    QCOMPARE(mountPaths(MountedVolumes()), mounted); // nothing changed since
    umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    const QStringList after = mountPaths(MountedVolumes());
    QVERIFY2(mounted.contains(folder), qPrintable(mounted.join(' ')));
    QVERIFY2(!after.contains(folder), qPrintable(after.join(' ')));
}

QTEST_APPLESS_MAIN(TestVolumes)
#include "tst_volumes.moc"
