// SPDX-License-Identifier: MIT
#pragma once

#include "system/filepath.h"
#include "system/namelist.h"
#include "system/pattern.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

/// Which entries a listing keeps besides ordinary files.
struct ListingOptions
{
    bool hidden = false; // names that start with "."
    bool system = false; // FIFOs, sockets, device nodes, dangling links
};

/// For walks through a tree: a directory that is a symbolic link fails with
/// ELOOP, and one on another device than `onDevice` with EXDEV, both before
/// anything of it is read. `whileReading`, when set, is called after every
/// `ReadingPauseEntries` entries of a directory, so that a walk can let its
/// window breathe inside a huge directory; false from it ends the listing
/// with ECANCELED.
struct WalkStep
{
    static constexpr int ReadingPauseEntries = 4096;
    bool refuseLink = false;
    std::optional<quint64> onDevice;
    std::function<bool()> whileReading;
};

/// What one directory holds, as the directory and file lists show it.
struct DirectoryListing
{
    NameList directories;       // immediate subdirectories (links to directories included)
    NameList files;             // matching non-directories
    NameList hiddenDirectories; // subdirectories whose names start with ".", never listed
    int error = 0;              // errno of a failed listing, 0 when it worked
    quint64 device = 0;         // the device the directory lies on

    bool ok() const { return error == 0; }
};

enum class ListingParts
{
    None = 0, // only opened: whether it can be listed, without reading it
    Directories = 1,
    Files = 2,
    Both = 3
};

/// The one place that lists a directory: the directory list, the file list
/// and the full search all read through here, so they can never disagree.
/// Both name lists come back in the program's sort order.
DirectoryListing ListDirectory(const FilePath &path, const FilePattern &pattern,
                               ListingOptions options = {}, ListingParts parts = ListingParts::Both,
                               WalkStep step = {});

/// Where an entry of a directory is listed: among its subdirectories, among
/// its files (for a pattern and switches), or nowhere (gone, hidden, left out).
enum class EntryPlace
{
    Nowhere,
    Directories,
    Files,
};

/// Where each of `names` of `directory` is listed now, by the very rules of
/// ListDirectory, with one lstat a name: what a list that follows the disk
/// needs for the few names a change on disk named, without reading the
/// whole directory again. A directory that cannot be opened places nothing.
std::vector<EntryPlace> PlaceEntries(const FilePath &directory, const QList<QByteArray> &names,
                                     const FilePattern &pattern, ListingOptions options = {});

/// The switches a file's listing needs on for the file to be listed at all,
/// by the rules ListDirectory applies: hidden for a name that starts with
/// ".", system for an entry that is not a regular file (links followed).
ListingOptions SwitchesToList(const FilePath &file);
