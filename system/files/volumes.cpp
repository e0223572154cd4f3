// SPDX-License-Identifier: MIT
#include "system/files/volumes.h"

#include "system/names/filenames.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// Drive texts are the lists' text form of their bytes: compared as paths.
bool isOnMount(const QString &path, const QString &mountPath)
{
    return FilePath::fromText(mountPath).isPrefixOf(FilePath::fromText(path));
}

VolumeSource &volumeSource()
{
    static VolumeSource source;
    return source;
}

bool isPseudoFileSystem(const QByteArray &type)
{
    static const QSet<QByteArray> pseudo = {
        "proc",      "sysfs",       "cgroup",          "cgroup2",     "devpts",
        "devtmpfs",  "mqueue",      "debugfs",         "tracefs",     "securityfs",
        "pstore",    "bpf",         "configfs",        "fusectl",     "hugetlbfs",
        "autofs",    "binfmt_misc", "efivarfs",        "nsfs",        "rpc_pipefs",
        "selinuxfs", "squashfs",    "fuse.gvfsd-fuse", "fuse.portal", "overlay-internal",
    };
    return pseudo.contains(type);
}

// Mounts below these folders belong to the system, not to the user's files;
// removable media that udisks mounts under /run/media stay listed.
bool isSystemMountPath(const QString &path)
{
    for (const char *root : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot/efi"}) {
        const QString r = QString::fromLatin1(root);
        if (isOnMount(path, r))
            return !(r == u"/run" && isOnMount(path, QStringLiteral("/run/media")));
    }
    return false;
}

// A field of the mount table with its octal escapes (\040 for a blank,
// \134 for a backslash, ...) undone: the path's own bytes.
QByteArray unescapeMountField(const QByteArray &field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto octal = [&](qsizetype at) { return field.at(at) >= '0' && field.at(at) <= '7'; };
        if (field.at(i) == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) &&
            octal(i + 3)) {
            bytes += char((field.at(i + 1) - '0') << 6 | (field.at(i + 2) - '0') << 3 |
                          (field.at(i + 3) - '0'));
            i += 3;
        } else {
            bytes += field.at(i);
        }
    }
    return bytes;
}

// udev names the links in /dev/disk/by-label with \xNN for each byte that
// is not plain ("MY\x20DISK").
QByteArray unescapeUdevName(const QByteArray &name)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < name.size(); ++i) {
        bool ok = false;
        if (name.at(i) == '\\' && i + 3 < name.size() && name.at(i + 1) == 'x') {
            const int value = name.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                bytes += char(value);
                i += 3;
                continue;
            }
        }
        bytes += name.at(i);
    }
    return bytes;
}

// The volume labels by the device that carries them.
QHash<QByteArray, QString> labelsByDevice()
{
    QHash<QByteArray, QString> labels;
    const QByteArray folder = "/dev/disk/by-label/";
    DIR *dir = opendir(folder.constData());
    if (!dir)
        return labels;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        char target[PATH_MAX];
        if (realpath((folder + entry->d_name).constData(), target))
            labels.insert(QByteArray(target), DecodeFileName(unescapeUdevName(entry->d_name)));
    }
    closedir(dir);
    return labels;
}

void sortVolumes(QList<Volume> &volumes)
{
    std::stable_sort(volumes.begin(), volumes.end(), [](const Volume &a, const Volume &b) {
        if (a.mountPath == u"/" || b.mountPath == u"/")
            return a.mountPath == u"/" && b.mountPath != u"/";
        return a.mountPath < b.mountPath;
    });
}

} // namespace

QString Volume::driveText() const
{
    if (label.isEmpty())
        return mountPath;
    return mountPath + QStringLiteral(" [") + label + u']';
}

QList<MountEntry> ParseMountTable(const QByteArray &table)
{
    QList<MountEntry> mounts;
    for (const QByteArray &line : table.split('\n')) {
        // ID, parent, major:minor, root, mount point, options, optional
        // fields up to "-", then the type, the source and its options.
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-", 6);
        if (fields.size() < 5 || dash < 0 || dash + 2 >= fields.size())
            continue;
        mounts.append({FilePath::fromLocalBytes(unescapeMountField(fields.at(4))),
                       unescapeMountField(fields.at(dash + 1)),
                       unescapeMountField(fields.at(dash + 2))});
    }
    return mounts;
}

std::vector<QByteArray> MountPointsBelow(const FilePath &start, const FilePath &canonicalStart,
                                         const QList<MountEntry> &table)
{
    const QByteArray &canonical = canonicalStart.localBytes();
    const QByteArray below = canonical.endsWith('/') ? canonical : canonical + '/';
    const QByteArray &spelled = start.localBytes();
    const QByteArray spelledBelow = spelled.endsWith('/') ? spelled : spelled + '/';
    std::vector<QByteArray> points;
    for (const MountEntry &mount : table) {
        const QByteArray &point = mount.mountPoint.localBytes();
        if (point.size() > below.size() && point.startsWith(below))
            points.push_back(spelledBelow + point.mid(below.size()));
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

std::vector<QByteArray> MountPointsBelow(const FilePath &start)
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<MountEntry> table = ParseMountTable(file.readAll());
    char resolved[PATH_MAX];
    const FilePath canonical = realpath(start.localPath(), resolved)
                                   ? FilePath::fromLocalBytes(QByteArray(resolved))
                                   : start;
    return MountPointsBelow(start, canonical, table);
}

QList<Volume> SystemVolumes()
{
    QList<Volume> volumes;
    QSet<QString> seen;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    const QList<MountEntry> mounts =
        table.open(QIODevice::ReadOnly) ? ParseMountTable(table.readAll()) : QList<MountEntry>();
    const QHash<QByteArray, QString> labels = labelsByDevice();
    // The table lists mounts in the order they were made: a path mounted
    // over again shows the last one made there.
    for (auto it = mounts.crbegin(); it != mounts.crend(); ++it) {
        const QString path = it->mountPoint.text();
        if (path != u"/" && (isPseudoFileSystem(it->type) || isSystemMountPath(path)))
            continue;
        if (seen.contains(path))
            continue; // a path mounted over keeps one entry
        seen.insert(path);
        QString label;
        if (it->source.startsWith('/')) {
            char device[PATH_MAX];
            if (realpath(it->source.constData(), device))
                label = labels.value(QByteArray(device));
        }
        volumes.append({path, label});
    }
    if (!seen.contains(QStringLiteral("/")))
        volumes.append({QStringLiteral("/"), QString()});
    sortVolumes(volumes);
    return volumes;
}

QList<Volume> ListVolumes()
{
    if (volumeSource()) {
        QList<Volume> volumes = volumeSource()();
        sortVolumes(volumes);
        return volumes;
    }
    return SystemVolumes();
}

const QList<Volume> &MountedVolumes()
{
    static QList<Volume> volumes;
    // A descriptor of the table of its own: the kernel flags it, as an
    // exceptional condition, at every mount or unmount since it was last
    // polled, so one poll that does not wait says whether to read again.
    static const int table = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    static bool read = false;
    pollfd changed{table, POLLPRI, 0};
    if (volumeSource() || table < 0 || !read || poll(&changed, 1, 0) != 0) {
        volumes = ListVolumes();
        read = !volumeSource() && table >= 0;
    }
    return volumes;
}

void SetVolumeSource(VolumeSource source)
{
    volumeSource() = std::move(source);
}

QString MountPathOfDriveText(const QString &driveText)
{
    // The label is the bracketed tail; a mount path may itself hold " [".
    if (driveText.endsWith(u']')) {
        const qsizetype open = driveText.lastIndexOf(QStringLiteral(" ["));
        if (open > 0)
            return driveText.left(open);
    }
    return driveText;
}

QString DriveOfPath(const QString &path, const QList<Volume> &volumes)
{
    QString best;
    for (const Volume &v : volumes) {
        if (isOnMount(path, v.mountPath) && v.mountPath.size() > best.size())
            best = v.mountPath;
    }
    return best;
}

std::optional<VolumeIdentity> IdentifyVolume(const FilePath &path)
{
    struct statfs fs;
    struct stat st;
    if (statfs(path.localPath(), &fs) != 0 || stat(path.localPath(), &st) != 0)
        return std::nullopt;
    quint32 id[2];
    static_assert(sizeof id == sizeof fs.f_fsid);
    std::memcpy(id, &fs.f_fsid, sizeof id);
    return VolumeIdentity{quint64(st.st_dev), quint64(id[0]) << 32 | id[1], qint64(fs.f_type)};
}

bool KeepsFolderTimes(qint64 type)
{
    switch (type) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    default:
        return false;
    }
}
