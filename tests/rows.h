// SPDX-License-Identifier: MIT
#pragma once

#include "controls/directorylistbox.h"
#include "controls/filelistbox.h"
#include "system/names/filepath.h"

#include <QStringList>

/// The names a file list shows, top to bottom.
inline QStringList FileNames(const FileListBox *files)
{
    QStringList out;
    for (int i = 0; i < files->fileCount(); ++i)
        out << files->fileName(i);
    return out;
}

/// The names of the subfolders a directory list shows, top to bottom.
inline QStringList Subfolders(const DirectoryListBox *dirs)
{
    QStringList out;
    for (int i = 0; i < dirs->subdirectoryCount(); ++i)
        out << FilePath::fromText(dirs->entryPath(i)).name();
    return out;
}
