// SPDX-License-Identifier: MIT
#pragma once

#include "system/names/filepath.h"
#include "system/names/namelist.h"
#include "system/names/pattern.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/// Which entries a listing keeps besides ordinary files.
struct ListingOptions
{
    bool hidden = false; // names that start with "."
    bool system = false; // FIFOs, sockets, device nodes, dangling links
};

/// For walks through a tree: a directory that is a symbolic link fails with
/// ELOOP, and one on another device than `onDevice` or among `mountPoints`
/// with EXDEV, all before
/// anything of it is read. `whileReading`, when set, is called after every
/// `ReadingPauseEntries` entries of a directory, so that a walk can let its
/// window breathe inside a huge directory, and once before the first entry
/// of a directory of `LargeDirectoryBytes` or more (some thousand entries
/// and up: what was done before it need not wait for it); false from it
/// ends the listing with ECANCELED.
struct WalkRules
{
    static constexpr int ReadingPauseEntries = 4096;
    static constexpr qint64 LargeDirectoryBytes = 32768;
    bool refuseLink = false;
    std::optional<quint64> onDevice;
    std::function<bool()> whileReading;
    /// Folders another volume is mounted on, sorted (MountPointsBelow): one
    /// of them fails with EXDEV untouched, as a mount whose share has
    /// stopped answering would hold the reader in its first look.
    std::shared_ptr<const std::vector<QByteArray>> mountPoints;
};

/// What one directory holds, as the directory and file lists show it.
struct DirectoryListing
{
    NameList directories;       // immediate subdirectories (links to directories included)
    NameList files;             // matching non-directories
    NameList hiddenDirectories; // subdirectories whose names start with ".", never listed
    int error = 0;              // errno of a failed listing, 0 when it worked
    quint64 device = 0;         // the device the directory lies on
    qint64 bytes = 0;           // the directory's own size, which grows with its entries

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
/// Both name lists come back in the program's sort order. The folder is read
/// whole and listed by ListEntries, the very rules by which a walk lists a
/// folder it remembers.
DirectoryListing ListDirectory(const FilePath &path, const FilePattern &pattern,
                               ListingOptions options = {}, ListingParts parts = ListingParts::Both,
                               const WalkRules &rules = {});

/// A folder's identity and times, as one look at it gives them. The kernel
/// changes a folder's times whenever an entry is made, removed or renamed in
/// it, or its rights change: a folder whose stamp is as it was when it was
/// read still holds what it held then.
struct FolderStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedSeconds = 0;
    qint64 changedSeconds = 0;
    quint32 modifiedNanoseconds = 0;
    quint32 changedNanoseconds = 0;

    bool operator==(const FolderStamp &) const = default;
};

/// Whether a folder's times are too near `lookedAt`, the moment just before
/// it was looked at, to prove anything later: a change while it was read may
/// have been given the very same times. A file system keeps times to its
/// clock's tick (RacyMargin), and some (ext4 with small inodes) to the second
/// (RacyMarginWholeSeconds, for a stamp whose times have no nanoseconds); a
/// time from the future proves nothing either. Either time counts.
bool IsRacy(const FolderStamp &stamp, const timespec &lookedAt);
inline constexpr qint64 RacyMargin = 100'000'000;               // nanoseconds
inline constexpr qint64 RacyMarginWholeSeconds = 2'000'000'000; // nanoseconds

/// Every entry of a folder with what the listing's rules need of it,
/// whatever the pattern and the switches: what a walk keeps of a folder to
/// list it again, for any pattern, without reading it.
struct FolderEntries
{
    enum Kind : uint8_t
    {
        Directory,
        Regular,
        Special, // not a link: a FIFO, a socket, a device node
        Link,    // looked at again at every listing: its target may change
    };
    NameList names;             // every entry but "." and "..", in the program's order
    std::vector<uint8_t> kinds; // a Kind for each name
    FolderStamp stamp;          // as the folder was looked at just before it was read
    qint64 bytes = 0;           // the directory's own size
    /// Changed so shortly before it was read that a change while it was
    /// read may have left its times as they were (a file system keeps them
    /// to its own clock's tick, or to the second): never proof of anything.
    bool racy = false;
    /// Its names hang on an encryption key being there or not: never proof
    /// of anything either.
    bool encrypted = false;
    int error = 0;

    bool ok() const { return error == 0; }
};

/// Reads every entry of a folder, opening it by the rules ListDirectory
/// opens a folder by (a link, another volume and a mount point refused as
/// `rules` says; `whileReading` called as there).
FolderEntries ReadFolderEntries(const FilePath &path, const WalkRules &rules = {});
/// What ListDirectory would list now of the folder at `path`, told what
/// ReadFolderEntries read of it: what may change while the folder itself
/// does not is looked at again (where a link leads, and for "*.EXE" whether
/// a regular file may be executed).
DirectoryListing ListEntries(const FolderEntries &entries, const FilePath &path,
                             const FilePattern &pattern, ListingOptions options,
                             const WalkRules &rules = {});
/// ReadFolderEntries and ListEntries at once, with the folder opened once:
/// what a walk that remembers does with a folder it reads. What was read
/// goes to `entries` when asked for.
DirectoryListing ReadAndListFolder(const FilePath &path, const FilePattern &pattern,
                                   ListingOptions options, const WalkRules &rules,
                                   FolderEntries *entries = nullptr);
/// The folder's stamp now, by a single look that reads nothing of it (a
/// mount point of `rules` left untouched, a link refused if it says so):
/// nullopt when it is not a folder that can be looked at, or one whose
/// stamp proves nothing (an encrypted folder).
std::optional<FolderStamp> LookAtFolder(const FilePath &path, const WalkRules &rules = {});
/// Opens the folder at `path` as a walk would to read it, and closes it
/// again: 0 when this process may read it now, else the errno the walk
/// would skip it with. The proof of a right that a stamp cannot give (a
/// look says yes where a sandbox refuses the open).
int OpenFolderAsAWalk(const FilePath &path, const WalkRules &rules = {});

/// What a folder holds, as the lists take it: the names as the texts the
/// lists hold, each list sorted in the program's order. One reading serves
/// every list that shows the folder; each keeps what its own rules list.
struct FolderContents
{
    QStringList directories; // subdirectories, links to them included; no dot-names
    QStringList files;       // every other entry: dot-names and special ones too
    QStringList special;     // those of `files` that are not regular files (links followed)
    int error = 0;           // errno of a failed reading, 0 when it worked
    qint64 bytes = 0;        // the directory's own size, which grows with its entries
    bool filesRead = true;   // false for a reading of its directories alone

    bool ok() const { return error == 0; }
    /// Whether `file` (one of `files`) is not a regular file.
    bool isSpecial(const QString &file) const;
};

/// Reads everything a folder holds, by the rules of ListDirectory; with
/// `parts` of Directories alone, its directories only (files and special
/// left empty, filesRead false).
FolderContents ReadFolder(const FilePath &path, ListingParts parts = ListingParts::Both);

/// The rules every list of the program lists by, for a single entry: a
/// subdirectory is listed unless its name starts with "."; a file when the
/// switches allow it (hidden for a dot-name, system for a special entry) and
/// its name matches the pattern (`isExecutable` asked only for "*.EXE").
bool ListsDirectory(QStringView name);
bool ListsFile(QStringView name, bool special, const FilePattern &pattern, ListingOptions options,
               const std::function<bool()> &isExecutable);
