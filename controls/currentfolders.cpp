// SPDX-License-Identifier: MIT
#include "controls/currentfolders.h"

#include "system/files/files.h"
#include "system/files/volumes.h"
#include "system/threads/taskbeside.h"

#include <QHash>

namespace {
QHash<QString, QString> &currentDirectories()
{
    static QHash<QString, QString> map;
    return map;
}

// Whether a remembered folder is still one: looked at beside the window, a
// moment only, as a folder's opening is. One on a share that does not
// answer by then counts as there: its lists show it as still opening.
bool stillAFolder(const QString &folder)
{
    TaskBeside<bool> look([path = FilePath::fromText(folder)] { return IsDirectory(path); },
                          AnswerWaitMilliseconds(), [](bool) {});
    return look.takeAnswer().value_or(true);
}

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
    if (it != currentDirectories().constEnd() && stillAFolder(*it))
        return *it;
    const QString cwd = ProgramCurrentDirectory().text();
    if (DriveOfPath(cwd, ListVolumes()) == mountPath)
        return cwd;
    return mountPath;
}

void SetDriveCurrentDirectory(const QString &mountPath, const QString &directory)
{
    if (!mountPath.isEmpty())
        currentDirectories().insert(mountPath, directory);
}

void ResetDriveCurrentDirectories()
{
    currentDirectories().clear();
}
