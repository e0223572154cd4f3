// SPDX-License-Identifier: MIT
#include "system/files/currentfolders.h"

#include "system/files/files.h"
#include "system/files/volumes.h"

#include <QHash>

namespace {
QHash<QString, QString> &currentDirectories()
{
    static QHash<QString, QString> map;
    return map;
}
} // namespace

namespace {
// Filled from `workingFolder()` at the first call; after that only SetProgramCurrentDirectory
// changes it.
FilePath &programCurrentDirectory()
{
    static FilePath dir = FilePath::workingFolder();
    return dir;
}
} // namespace

FilePath ProgramCurrentDirectory()
{
    return programCurrentDirectory();
}

void SetProgramCurrentDirectory(const FilePath &folder)
{
    programCurrentDirectory() = folder;
}

QString DriveCurrentDirectory(const QString &mountPath)
{
    // A remembered directory that has since gone gives way to the drive's root.
    const auto it = currentDirectories().constFind(mountPath);
    // A folder that is gone stays in the map, so it counts again once it is back.
    if (it != currentDirectories().constEnd() && IsDirectory(FilePath::fromText(*it)))
        return *it;
    // The deepest mount decides: with /home mounted, /home/me is not the answer for "/".
    const QString cwd = ProgramCurrentDirectory().text();
    if (DriveOfPath(cwd, ListVolumes()) == mountPath)
        return cwd;
    return mountPath;
}

void SetDriveCurrentDirectory(const QString &mountPath, const QString &directory)
{
    // DriveOfPath gives an empty path when no volume matches; that is no drive to remember.
    if (!mountPath.isEmpty())
        currentDirectories().insert(mountPath, directory);
}

void ResetDriveCurrentDirectories()
{
    currentDirectories().clear();
}
