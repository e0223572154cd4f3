// SPDX-License-Identifier: MIT
#pragma once

#include "system/folders/listing.h"

#include <QString>
#include <QStringList>

class RememberedTrees;

/// Why a walk left a directory out: the errno that kept it from being read
/// (unreadable or gone; EXDEV for another volume mounted inside the tree),
/// or its name, which starts with "." (a hidden one, passed over as the
/// lists pass it over).
struct LeftOut
{
    int error = 0;       // an errno, for one that could not be read
    bool hidden = false; // a hidden one: no errno

    static LeftOut Hidden() { return {0, true}; }
    static LeftOut Unread(int error) { return {error, false}; }
    friend bool operator==(const LeftOut &, const LeftOut &) = default;
};

/// What a walk through a directory tree tells the one who asked for it.
class TreeWalkVisitor
{
public:
    virtual ~TreeWalkVisitor() = default;
    /// A directory is about to be read. False abandons the walk.
    virtual bool enter(const FilePath &directory) = 0;
    /// A large directory is still being read: called every few thousand
    /// entries. False abandons the walk.
    virtual bool reading(const FilePath &directory)
    {
        Q_UNUSED(directory);
        return true;
    }
    /// A directory's matching files, in the file list's order, once
    /// everything below it has been reported: both the visitor's to keep,
    /// the walk is done with them. False abandons the walk.
    virtual bool found(FilePath &&directory, NameList &&files) = 0;
    /// A directory that was left out, and why.
    virtual void skipped(const FilePath &directory, LeftOut why) = 0;
};

enum class WalkEnd
{
    Finished,
    Abandoned,
};

/// How the folders are read: one after the other as the walk comes to them,
/// or also ahead of it by worker threads, in the order the walk will take
/// them (the results and their order are the same; only the time differs).
enum class WalkMode
{
    Sequential,
    ReadAhead,
};

/// How much read-ahead work may wait finished for the walk: past either
/// bound the workers wait (all but the one reading the folder the walk
/// waits for), so memory stays bounded however large the tree.
struct ReadAheadLimits
{
    size_t listings = 16384;
    size_t bytes = 16 << 20;
};

/// Walks the tree below `start`, depth first: the subdirectories of a
/// directory from the last to the first in the directory list's order, and
/// a directory's own files after everything found below it. Each directory
/// is listed once, through the same listing as the file list, so a
/// directory contributes exactly what the file list shows for `pattern`.
///
/// The walk stays on the volume where it starts (a folder the mount table
/// names as a mount point, a bind mount's too, is another volume, passed
/// over untouched) and does not follow symbolic links to directories (a
/// link loop cannot make it endless, and nothing is found twice); a
/// directory it cannot read is skipped.
///
/// With `memory`, a folder whose stamp proves it unchanged since a walk
/// read it is listed from what that walk remembered, not read (see
/// RememberedTrees); what the walk gives is the same either way.
///
/// The visitor is called on the caller's thread only, whatever the mode.
WalkEnd WalkTree(const FilePath &start, const FilePattern &pattern, ListingOptions options,
                 TreeWalkVisitor &visitor, WalkMode mode = WalkMode::Sequential,
                 ReadAheadLimits limits = {}, RememberedTrees *memory = nullptr);
