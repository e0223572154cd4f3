// SPDX-License-Identifier: MIT
#pragma once

#include "system/names/filepath.h"

#include <QList>
#include <QString>

#include <functional>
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

/// The mount path in a drive text ("/media/usb [HOLIDAY]" gives "/media/usb").
QString MountPathOfDriveText(const QString &driveText);
/// The mount path of the volume that holds `path` (longest component-wise prefix).
QString DriveOfPath(const QString &path, const QList<Volume> &volumes);
