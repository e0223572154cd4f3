// SPDX-License-Identifier: MIT
#pragma once

#include "system/names/filepath.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

/// One mounted volume: what the drive lists call a drive.
struct Volume
{
    QString mountPath;
    QString label;

    /// The drive text: "/media/usb [HOLIDAY]", or the bare mount path.
    QString driveText() const;
};

using VolumeSource = std::function<QList<Volume>()>;

/// The volumes that the drive lists offer: "/" first, the rest by mount path.
QList<Volume> ListVolumes();
/// ListVolumes() as it stands, read again only when the kernel says the
/// mount table has changed since: what a list that shows a folder asks at
/// every turn to another, without reading the table each time.
const QList<Volume> &MountedVolumes();
/// Replaces where the volumes come from (tests); an empty source restores the system's.
void SetVolumeSource(VolumeSource source);
/// The system's volumes that hold user files, kernel and pseudo file systems left out.
QList<Volume> SystemVolumes();

/// One line of the kernel's mount table, its fields as their bytes.
struct MountEntry
{
    FilePath mountPoint;
    QByteArray type;
    QByteArray source;
};
/// The lines of /proc/self/mountinfo, each field's octal escapes undone.
QList<MountEntry> ParseMountTable(const QByteArray &table);

/// The folders below `start` that another mount is made on, as a walk from
/// `start` spells them (`start`, then each name below it), sorted: known
/// from `table` (/proc/self/mountinfo's text) without touching them, so
/// that a walk can pass over a mount whose share has stopped answering, and
/// a bind mount of a tree inside itself counts as another mount too.
/// `canonicalStart` is `start` with its links resolved, as the table
/// spells paths.
std::vector<QByteArray> MountPointsBelow(const FilePath &start, const FilePath &canonicalStart,
                                         const QList<MountEntry> &table);
/// The same from the system's own table; it resolves `start`'s links,
/// which may wait for the disk.
std::vector<QByteArray> MountPointsBelow(const FilePath &start);

/// The file system a path lies on, as the kernel tells it (statfs, stat).
struct VolumeIdentity
{
    quint64 device = 0; // st_dev of the path
    quint64 id =
        0; // the file system's own id (f_fsid): another disk on the same device has another
    qint64 type = 0; // f_type
};
/// The volume of `path`, its links followed; nullopt when it cannot be looked at.
std::optional<VolumeIdentity> IdentifyVolume(const FilePath &path);
/// Whether a file system of `type` keeps a folder's times by the kernel's
/// own rules, so that unchanged times prove a folder unchanged: local
/// disks' and memory's (ext2/3/4, xfs, btrfs, f2fs, tmpfs). Never a network
/// share's, a FUSE file system's or any other: their servers and caches may
/// keep times of their own.
bool KeepsFolderTimes(qint64 type);

/// The mount path in a drive text ("/media/usb [HOLIDAY]" gives "/media/usb").
QString MountPathOfDriveText(const QString &driveText);
/// The mount path of the volume that holds `path` (longest component-wise prefix).
QString DriveOfPath(const QString &path, const QList<Volume> &volumes);
