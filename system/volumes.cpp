// SPDX-License-Identifier: MIT
#include "system/volumes.h"

#include <QHash>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>

namespace {

// Lists the mounted drives worth showing, finds which drive holds a path, and remembers a current
// directory per drive, keyed by mount path. The list comes from the installed source if there is
// one, otherwise from QStorageInfo, and is sorted either way. DriveCurrentDirectory falls back in
// steps: the remembered directory, the program's working folder if it lies on that drive, then the
// drive's root. The source and the map are shared statics with no lock, so callers must not use
// them from several threads at once.
VolumeSource &volumeSource()
{
    static VolumeSource source;
    return source;
}

QHash<QString, QString> &currentDirectories()
{
    static QHash<QString, QString> map;
    return map;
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
    // The first root that matches decides: "/run/media/usb" stops at "/run" and is let through by
    // the exception.
    for (const char *root : {"/proc", "/sys", "/dev", "/run", "/snap", "/boot/efi"}) {
        const QString r = QString::fromLatin1(root);
        if (PathIsOnMount(path, r))
            return !(r == u"/run" && PathIsOnMount(path, QStringLiteral("/run/media")));
    }
    return false;
}

void sortVolumes(QList<Volume> &volumes)
{
    std::stable_sort(volumes.begin(), volumes.end(), [](const Volume &a, const Volume &b) {
        // Root sorts first; two roots compare as equal, which keeps the ordering strict.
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

QList<Volume> SystemVolumes()
{
    QList<Volume> volumes;
    QSet<QString> seen;
    for (const QStorageInfo &info : QStorageInfo::mountedVolumes()) {
        if (!info.isValid() || !info.isReady())
            continue;
        const QString path = info.rootPath();
        // Root is exempt from both filters, so it stays listed even on a squashfs.
        if (path != u"/" && (isPseudoFileSystem(info.fileSystemType()) || isSystemMountPath(path)))
            continue;
        if (seen.contains(path))
            continue; // a path mounted over keeps one entry
        seen.insert(path);
        volumes.append({path, info.name()});
    }
    if (!seen.contains(QStringLiteral("/")))
        volumes.append({QStringLiteral("/"), QString()});
    sortVolumes(volumes);
    return volumes;
}

QList<Volume> ListVolumes()
{
    // An empty source tests false, so setting one brings the system's list back.
    if (volumeSource()) {
        QList<Volume> volumes = volumeSource()();
        sortVolumes(volumes);
        return volumes;
    }
    return SystemVolumes();
}

void SetVolumeSource(VolumeSource source)
{
    volumeSource() = std::move(source);
}

QString MountPathOfDriveText(const QString &driveText)
{
    // The label is the bracketed tail; a mount path may itself hold " [".
    if (driveText.endsWith(u']')) {
        // The last " [" is the cut: "/mnt/a [b] [USB]" gives "/mnt/a [b]".
        const qsizetype open = driveText.lastIndexOf(QStringLiteral(" ["));
        if (open > 0)
            return driveText.left(open);
    }
    return driveText;
}

bool PathIsOnMount(const QString &path, const QString &mountPath)
{
    if (mountPath == u"/")
        return path.startsWith(u'/');
    if (!path.startsWith(mountPath))
        return false;
    // Only whole path components count: "/mnt/usb2" starts with "/mnt/usb" but goes on with '2'.
    // Comparing sizes first keeps at() in range.
    return path.size() == mountPath.size() || path.at(mountPath.size()) == u'/';
}

QString DriveOfPath(const QString &path, const QList<Volume> &volumes)
{
    QString best;
    for (const Volume &v : volumes) {
        // The deepest mount wins: for "/home/x", "/home" (5 characters) beats "/" (1). With no
        // match the result stays empty.
        if (PathIsOnMount(path, v.mountPath) && v.mountPath.size() > best.size())
            best = v.mountPath;
    }
    return best;
}

FilePath ProgramCurrentDirectory()
{
    // Read once, at the first call; a later change of working folder goes unseen.
    static const FilePath dir = FilePath::workingFolder();
    return dir;
}

QString DriveCurrentDirectory(const QString &mountPath)
{
    // A remembered directory that has since gone gives way to the drive's root.
    const auto it = currentDirectories().constFind(mountPath);
    if (it != currentDirectories().constEnd() && IsDirectory(FilePath::fromText(*it)))
        return *it;
    const QString cwd = ProgramCurrentDirectory().text();
    if (DriveOfPath(cwd, ListVolumes()) == mountPath)
        return cwd;
    return mountPath;
}

void SetDriveCurrentDirectory(const QString &mountPath, const QString &directory)
{
    // DriveOfPath returns an empty mount path when no drive matches; nothing is remembered for
    // that.
    if (!mountPath.isEmpty())
        currentDirectories().insert(mountPath, directory);
}

void ResetDriveCurrentDirectories()
{
    currentDirectories().clear();
}
