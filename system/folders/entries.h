// SPDX-License-Identifier: MIT
#pragma once

// Single entries of a folder, looked at one by one: what a change on disk
// left them, which files may be executed, what a file needs to be listed.

#include "system/folders/listing.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <vector>

/// What an entry of a folder is now, as a change on disk leaves it.
enum class EntryKind
{
    Gone,      // no such entry (removed, renamed away), or no entry's name
    Directory, // a directory or a link to one (a dot-name one is listed nowhere)
    Regular,   // a regular file, or a link to one
    Special    // anything else: FIFOs, sockets, devices, dangling links
};

/// What each of `names` of `directory` is now, with one lstat a name (and a
/// stat for a link): what a list that follows the disk needs for the few
/// names a change named, without reading the whole folder again. A folder
/// that cannot be opened has none of them. With `executable`, it is also
/// told, name by name, which are regular files the user may execute.
std::vector<EntryKind> EntryKinds(const FilePath &directory, const QList<QByteArray> &names,
                                  std::vector<bool> *executable = nullptr);

/// Those of the regular files `contents` of `directory` holds that the user
/// may execute, in their order: what "*.EXE" lists besides the names that
/// match, with one look at each file.
QStringList ExecutableFiles(const FilePath &directory, const FolderContents &contents);

/// The switches a file's listing needs on for the file to be listed at all,
/// by the rules ListDirectory applies: hidden for a name that starts with
/// ".", system for an entry that is not a regular file (links followed).
ListingOptions SwitchesToList(const FilePath &file);
