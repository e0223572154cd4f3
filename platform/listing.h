// SPDX-License-Identifier: MIT
#pragma once

#include "platform/pattern.h"

#include <QString>
#include <QStringList>

/// Which entries a listing keeps besides ordinary files.
struct ListingOptions
{
    bool hidden = false; // names that start with "."
    bool system = false; // FIFOs, sockets, device nodes, dangling links
};

/// What one directory holds, as the directory and file lists show it.
struct DirectoryListing
{
    QStringList directories; // immediate subdirectories (links to directories included)
    QStringList files;       // matching non-directories
    int error = 0;           // errno of a failed listing, 0 when it worked

    bool ok() const { return error == 0; }
};

enum class ListingParts
{
    Directories = 1,
    Files = 2,
    Both = 3
};

/// The one place that lists a directory: the directory list, the file list
/// and the full search all read through here, so they can never disagree.
/// Both name lists come back in the program's sort order.
DirectoryListing ListDirectory(const QString &path, const FilePattern &pattern,
                               ListingOptions options = {},
                               ListingParts parts = ListingParts::Both);

/// Names compared without regard to case, ties broken by the exact name.
void SortNames(QStringList &names);
bool NameLessThan(const QString &a, const QString &b);

/// Joins a directory and a name with exactly one "/" between them.
QString JoinPath(const QString &directory, const QString &name);

/// The short English description of a listing's errno.
QString ListingErrorText(int error);
