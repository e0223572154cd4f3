// SPDX-License-Identifier: MIT
#pragma once

#include "system/names/filepath.h"

#include <QString>

/// The drive's current directory for this run: the last directory shown on it;
/// at first the working directory for its own drive, the mount path for others.
QString DriveCurrentDirectory(const QString &mountPath);
void SetDriveCurrentDirectory(const QString &mountPath, const QString &directory);
/// Forgets every drive's current directory (tests).
void ResetDriveCurrentDirectories();

/// The program's current directory: the working directory at start-up,
/// read as bytes, whatever its name, or the folder the command line named.
FilePath ProgramCurrentDirectory();
/// Makes `folder` the program's current directory for this run (the folder
/// of the command line); the process's own working directory stays as it is.
void SetProgramCurrentDirectory(const FilePath &folder);
