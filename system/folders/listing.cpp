// SPDX-License-Identifier: MIT
#include "system/folders/listing.h"

#include "system/files/files.h"
#include "system/folders/kernelentries.h"

#include "system/names/filenames.h"
#include "system/names/nameorder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

using namespace KernelEntries;

namespace {

// Reads a directory's entries straight from the kernel, a buffer at a time:
// no stream to allocate, and none of the checks fdopendir would make again
// on a descriptor that is known to be a directory.
class EntryReader
{
public:
    explicit EntryReader(int dirFd) : m_fd(dirFd) {}

    /// The next entry; null at the end, or on an error that error() gives.
    const dirent64 *next()
    {
        if (m_next >= m_end) {
            const ssize_t n = getdents64(m_fd, m_buffer, sizeof m_buffer);
            if (n <= 0) {
                m_error = n < 0 ? errno : 0;
                return nullptr;
            }
            m_next = 0;
            m_end = size_t(n);
        }
        const auto *entry = reinterpret_cast<const dirent64 *>(m_buffer + m_next);
        m_next += entry->d_reclen;
        return entry;
    }
    int error() const { return m_error; }

private:
    int m_fd;
    int m_error = 0;
    size_t m_next = 0, m_end = 0;
    alignas(dirent64) char m_buffer[32768];
};

// Whether a name matches: a plain ASCII name (nearly all of them) is
// widened in place, one unit a byte, without a string of its own; any
// other is decoded as the lists show it.
bool matches(const FilePattern &pattern, const char *raw, size_t length,
             const std::function<bool()> &isExecutable)
{
    char16_t units[NAME_MAX + 1];
    if (length <= NAME_MAX) {
        size_t i = 0;
        for (; i < length && static_cast<unsigned char>(raw[i]) < 0x80; ++i)
            units[i] = char16_t(raw[i]);
        if (i == length)
            return pattern.matches(QStringView(units, qsizetype(length)), isExecutable);
    }
    return pattern.matches(DecodeFileName(raw, qsizetype(length)), isExecutable);
}

// What the switches let a file listing keep: a dot-name only with hidden
// on, an entry that is not a regular file only with system on.
bool switchesAllow(bool hidden, bool special, ListingOptions options)
{
    return (!hidden || options.hidden) && (!special || options.system);
}

// A thread's three sorters for one listing, kept from one folder to the
// next: a folder of fifteen names allocated a dozen arenas for them. A
// listing made on a thread while another is under way there has its own.
class ListingSorters
{
public:
    ListingSorters() : m_kept(!kept().busy), m_set(m_kept ? kept() : m_own) { m_set.busy = true; }
    ~ListingSorters()
    {
        for (NameSorter &sorter : m_set.sorters)
            sorter.clear();
        m_set.busy = false;
    }
    ListingSorters(const ListingSorters &) = delete;
    ListingSorters &operator=(const ListingSorters &) = delete;

    NameSorter &operator[](size_t i) { return m_set.sorters[i]; }

private:
    struct Set
    {
        std::array<NameSorter, 3> sorters;
        bool busy = false;
    };
    static Set &kept()
    {
        thread_local Set set;
        return set;
    }

    const bool m_kept;
    Set m_own;
    Set &m_set;
};

} // namespace

namespace {

// A folder opened to be listed, by a walk's rules: `fd` below zero, and
// `error` set, when it was refused or could not be opened.
struct OpenedFolder
{
    int fd = -1;
    int error = 0;
    struct statx self = {};
    bool looked = false; // `self` holds the folder's own look
};

// What a folder's look must hold for its listing and its stamp.
constexpr unsigned FolderLook = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;

quint64 deviceOf(const struct statx &look)
{
    return quint64(makedev(look.stx_dev_major, look.stx_dev_minor));
}

// One of the mount points a walk passes over untouched.
bool isMountPoint(const QByteArray &encoded, const WalkRules &rules)
{
    return rules.mountPoints &&
           std::binary_search(rules.mountPoints->begin(), rules.mountPoints->end(), encoded);
}

OpenedFolder openForListing(const QByteArray &encoded, const WalkRules &rules)
{
    OpenedFolder opened;
    if (isMountPoint(encoded, rules)) {
        opened.error = EXDEV;
        return opened;
    }
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (rules.refuseLink ? O_NOFOLLOW : 0);
    opened.fd = openDirectory(encoded, flags);
    if (opened.fd < 0) {
        opened.error = errno;
        // O_NOFOLLOW with O_DIRECTORY says ENOTDIR for a link on some
        // kernels; a link is a link, whatever the open said.
        struct stat st;
        if (rules.refuseLink && opened.error == ENOTDIR && lstat(encoded.constData(), &st) == 0 &&
            S_ISLNK(st.st_mode))
            opened.error = ELOOP;
        return opened;
    }
    if (statx(opened.fd, "", AT_EMPTY_PATH, FolderLook, &opened.self) != 0 ||
        (opened.self.stx_mask & FolderLook) != FolderLook) {
        opened.error = errno ? errno : EIO;
        close(opened.fd);
        opened.fd = -1;
        return opened;
    }
    opened.looked = true;
    if (rules.onDevice && *rules.onDevice != deviceOf(opened.self)) {
        opened.error = EXDEV; // another volume is mounted here
        close(opened.fd);
        opened.fd = -1;
    }
    return opened;
}

// Hands `take` the name and type of each entry of an opened folder but "."
// and "..", with the walk's pauses; the errno that ended the reading, 0 at
// its end.
template <class Take>
int readEntries(const OpenedFolder &opened, const WalkRules &rules, Take &&take)
{
    EntryReader reader(opened.fd);
    int untilPause = qint64(opened.self.stx_size) >= WalkRules::LargeDirectoryBytes
                         ? 1
                         : WalkRules::ReadingPauseEntries;
    for (;;) {
        if (rules.whileReading && --untilPause == 0) {
            untilPause = WalkRules::ReadingPauseEntries;
            if (!rules.whileReading())
                return ECANCELED;
        }
        const dirent64 *entry = reader.next();
        if (!entry)
            return reader.error();
        if (!selfOrParent(entry->d_name))
            take(entry->d_name, entry->d_type);
    }
}

// The one place a stamp is made, from the look at an opened folder and
// from the look that proves one unchanged alike.
FolderStamp stampOf(const struct statx &look)
{
    return {deviceOf(look),
            quint64(look.stx_ino),
            qint64(look.stx_mtime.tv_sec),
            qint64(look.stx_ctime.tv_sec),
            quint32(look.stx_mtime.tv_nsec),
            quint32(look.stx_ctime.tv_nsec)};
}

// Whether what the folder shows depends on a key being there: the names of
// an encrypted folder (fscrypt on ext4 or f2fs) change when its key is added
// or removed, and its stamp does not.
bool isEncrypted(const struct statx &look)
{
    return (look.stx_attributes_mask & STATX_ATTR_ENCRYPTED) &&
           (look.stx_attributes & STATX_ATTR_ENCRYPTED);
}

} // namespace

bool IsRacy(const FolderStamp &stamp, const timespec &lookedAt)
{
    const bool wholeSeconds = stamp.modifiedNanoseconds == 0 && stamp.changedNanoseconds == 0;
    const qint64 margin = wholeSeconds ? RacyMarginWholeSeconds : RacyMargin;
    const qint64 since = qint64(lookedAt.tv_sec) * 1'000'000'000 + lookedAt.tv_nsec - margin;
    const auto notBefore = [since](qint64 seconds, quint32 nanoseconds) {
        const qint64 s = since / 1'000'000'000, n = since % 1'000'000'000;
        return seconds != s ? seconds > s : qint64(nanoseconds) >= n;
    };
    return notBefore(stamp.modifiedSeconds, stamp.modifiedNanoseconds) ||
           notBefore(stamp.changedSeconds, stamp.changedNanoseconds);
}

namespace {

// Names end to end, added in their order.
class NamesInOrder
{
public:
    void reserve(qsizetype names, qsizetype bytes)
    {
        m_block.reserve(bytes);
        m_ends.reserve(size_t(names));
    }
    void add(QByteArrayView name)
    {
        m_block.append(name);
        m_ends.push_back(uint32_t(m_block.size()));
    }
    NameList take() { return NameList(std::move(m_block), std::move(m_ends)); }

private:
    QByteArray m_block;
    std::vector<uint32_t> m_ends;
};

} // namespace

DirectoryListing ListDirectory(const FilePath &path, const FilePattern &pattern,
                               ListingOptions options, ListingParts parts, const WalkRules &rules)
{
    if (parts == ListingParts::None) {
        DirectoryListing result;
        const OpenedFolder opened = openForListing(path.localBytes(), rules);
        if (opened.looked) {
            result.device = deviceOf(opened.self);
            result.bytes = qint64(opened.self.stx_size);
        }
        result.error = opened.error;
        if (opened.fd >= 0)
            close(opened.fd);
        return result;
    }
    DirectoryListing result = ReadAndListFolder(path, pattern, options, rules);
    if (!(int(parts) & int(ListingParts::Directories))) {
        result.directories = {};
        result.hiddenDirectories = {};
    }
    if (!(int(parts) & int(ListingParts::Files)))
        result.files = {};
    return result;
}

namespace {

// Opens a folder to be read whole, by a walk's rules: its stamp and size
// in `entries` once it could be looked at.
OpenedFolder openToRead(const FilePath &path, const WalkRules &rules, FolderEntries &entries)
{
    timespec lookedAt{};
    clock_gettime(CLOCK_REALTIME, &lookedAt); // before the look: see IsRacy
    OpenedFolder opened = openForListing(path.localBytes(), rules);
    if (opened.looked) {
        entries.stamp = stampOf(opened.self);
        entries.bytes = qint64(opened.self.stx_size);
        entries.encrypted = isEncrypted(opened.self);
        entries.racy = IsRacy(entries.stamp, lookedAt);
    }
    entries.error = opened.error;
    return opened;
}

// The one rule for what an entry of a folder is, from the kernel's type
// for it: a FolderEntries::Kind. An entry of unknown type is looked at, and
// one gone since is taken as a link, to be looked at again when listed.
uint8_t entryKind(int folderFd, const char *raw, unsigned char type)
{
    switch (type) {
    case DT_DIR:
        return FolderEntries::Directory;
    case DT_REG:
        return FolderEntries::Regular;
    case DT_LNK:
        return FolderEntries::Link;
    case DT_UNKNOWN: {
        struct stat st;
        if (fstatat(folderFd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode))
            return FolderEntries::Link;
        if (S_ISDIR(st.st_mode))
            return FolderEntries::Directory;
        return S_ISREG(st.st_mode) ? FolderEntries::Regular : FolderEntries::Special;
    }
    default:
        return FolderEntries::Special;
    }
}

// What a link leads to, by the one rule for an entry's kind (kindOf):
// a dangling link is a special entry.
uint8_t followedKind(int at, const char *name)
{
    switch (kindOf(at, name, DT_LNK)) {
    case Kind::Directory:
        return FolderEntries::Directory;
    case Kind::Regular:
        return FolderEntries::Regular;
    case Kind::Special:
        break;
    }
    return FolderEntries::Special;
}

// Reads every entry of an opened folder into `result`.
void readWhole(const OpenedFolder &opened, const WalkRules &rules, FolderEntries &result)
{
    ListingSorters sorters;
    NameSorter &names = sorters[0];
    std::vector<uint8_t> kinds;
    result.error = readEntries(opened, rules, [&](const char *raw, unsigned char type) {
        names.add(raw, std::strlen(raw));
        kinds.push_back(entryKind(opened.fd, raw, type));
    });
    if (!result.ok())
        return;
    std::vector<uint32_t> added;
    result.names = names.sorted(added);
    result.kinds.resize(added.size());
    for (size_t i = 0; i < added.size(); ++i)
        result.kinds[i] = kinds[added[i]];
}

// ListEntries, with the folder open as `openFd` already (or -1: opened
// when an entry needs a look).
// Room for a folder's subfolders at once, shown and hidden: a repeat walk
// lists folders far faster than it reads them, and each growth is an
// allocation.
void reserveForSubfolders(const FolderEntries &entries, NamesInOrder &shown, NamesInOrder &hidden)
{
    qsizetype shownCount = 0, shownBytes = 0, hiddenCount = 0, hiddenBytes = 0;
    for (qsizetype i = 0; i < entries.names.size(); ++i) {
        if (entries.kinds[size_t(i)] != FolderEntries::Directory)
            continue;
        const QByteArrayView bytes = entries.names.bytes(i);
        const bool dot = IsHiddenName(bytes);
        (dot ? hiddenCount : shownCount) += 1;
        (dot ? hiddenBytes : shownBytes) += bytes.size();
    }
    if (shownCount > 0)
        shown.reserve(shownCount, shownBytes);
    if (hiddenCount > 0)
        hidden.reserve(hiddenCount, hiddenBytes);
}

DirectoryListing listEntries(const FolderEntries &entries, const FilePath &path, int openFd,
                             const FilePattern &pattern, ListingOptions options,
                             const WalkRules &rules)
{
    DirectoryListing result;
    result.device = entries.stamp.device;
    result.bytes = entries.bytes;
    result.error = entries.error;
    if (!result.ok())
        return result;
    if (rules.onDevice && *rules.onDevice != result.device) {
        result.error = EXDEV;
        return result;
    }
    // What may change inside the folder while the folder does not is looked
    // at relative to it, opened for that only when such an entry comes.
    int at = openFd;
    const auto folder = [&] {
        if (at < 0 && result.ok()) {
            at = openDirectory(path.localBytes(), O_PATH | O_DIRECTORY | O_CLOEXEC |
                                                      (rules.refuseLink ? O_NOFOLLOW : 0));
            if (at < 0)
                result.error = errno;
        }
        return at;
    };
    NamesInOrder directories, files, hiddenDirectories;
    const qsizetype count = entries.names.size();
    reserveForSubfolders(entries, directories, hiddenDirectories);
    char name[NAME_MAX + 1];
    // Listed from memory, a huge folder pauses as a reading does; just read,
    // it has paused as it was read, and is listed far faster than that.
    const bool pauses = rules.whileReading && openFd < 0;
    int untilPause = WalkRules::ReadingPauseEntries;
    for (qsizetype i = 0; i < count && result.ok(); ++i) {
        if (pauses && --untilPause == 0) {
            untilPause = WalkRules::ReadingPauseEntries;
            if (!rules.whileReading()) {
                result.error = ECANCELED;
                break;
            }
        }
        const QByteArrayView bytes = entries.names.bytes(i);
        const bool hidden = IsHiddenName(bytes);
        uint8_t kind = entries.kinds[size_t(i)];
        if (kind == FolderEntries::Directory) {
            (hidden ? hiddenDirectories : directories).add(bytes);
            continue;
        }
        if (hidden && !options.hidden)
            continue;
        const size_t length = std::min<size_t>(size_t(bytes.size()), NAME_MAX);
        std::memcpy(name, bytes.data(), length);
        name[length] = 0;
        if (kind == FolderEntries::Link) {
            // A walk enters no link, so one whose name does not match lists
            // nothing whatever it leads to, and needs no look (but for
            // "*.EXE", which may take a file by its rights).
            if (rules.refuseLink && !pattern.matchesEverything() && !pattern.matchesExecutables() &&
                !matches(pattern, name, length, {}))
                continue;
            if (folder() < 0)
                break;
            kind = followedKind(at, name);
            if (kind == FolderEntries::Directory) {
                if (!hidden)
                    directories.add(bytes);
                continue;
            }
        }
        if (!switchesAllow(hidden, kind == FolderEntries::Special, options))
            continue;
        if (pattern.matchesEverything() || matches(pattern, name, length, [&] {
                return kind == FolderEntries::Regular && folder() >= 0 &&
                       faccessat(at, name, X_OK, 0) == 0;
            }))
            files.add(bytes);
    }
    if (at >= 0 && at != openFd)
        close(at);
    if (!result.ok())
        return result;
    result.directories = directories.take();
    result.files = files.take();
    result.hiddenDirectories = hiddenDirectories.take();
    return result;
}

} // namespace

FolderEntries ReadFolderEntries(const FilePath &path, const WalkRules &rules)
{
    FolderEntries entries;
    const OpenedFolder opened = openToRead(path, rules, entries);
    if (opened.fd >= 0) {
        readWhole(opened, rules, entries);
        close(opened.fd);
    }
    return entries;
}

DirectoryListing ListEntries(const FolderEntries &entries, const FilePath &path,
                             const FilePattern &pattern, ListingOptions options,
                             const WalkRules &rules)
{
    return listEntries(entries, path, -1, pattern, options, rules);
}

DirectoryListing ReadAndListFolder(const FilePath &path, const FilePattern &pattern,
                                   ListingOptions options, const WalkRules &rules,
                                   FolderEntries *entries)
{
    FolderEntries read;
    const OpenedFolder opened = openToRead(path, rules, read);
    DirectoryListing listing;
    if (opened.fd >= 0) {
        readWhole(opened, rules, read);
        listing = listEntries(read, path, opened.fd, pattern, options, rules);
        close(opened.fd);
    } else {
        listing = listEntries(read, path, -1, pattern, options, rules);
    }
    if (entries)
        *entries = std::move(read);
    return listing;
}

std::optional<FolderStamp> LookAtFolder(const FilePath &path, const WalkRules &rules)
{
    const QByteArray &encoded = path.localBytes();
    if (encoded.size() >= PATH_MAX || isMountPoint(encoded, rules))
        return std::nullopt;
    struct statx look;
    const int flags = AT_NO_AUTOMOUNT | (rules.refuseLink ? AT_SYMLINK_NOFOLLOW : 0);
    if (statx(AT_FDCWD, encoded.constData(), flags, FolderLook, &look) != 0 ||
        (look.stx_mask & FolderLook) != FolderLook || !S_ISDIR(look.stx_mode) || isEncrypted(look))
        return std::nullopt;
    return stampOf(look);
}

int OpenFolderAsAWalk(const FilePath &path, const WalkRules &rules)
{
    const OpenedFolder opened = openForListing(path.localBytes(), rules);
    if (opened.fd >= 0)
        close(opened.fd);
    return opened.error;
}

bool FolderContents::isSpecial(const QString &file) const
{
    return !special.isEmpty() && SortedContains(special, file);
}

FolderContents ReadFolder(const FilePath &path, ListingParts parts)
{
    // Opened and read as a walk reads a folder, each entry's kind by the same
    // rule: the lists and the search can never disagree on what a folder
    // holds. Sorted into the lists' three at once, as texts.
    FolderContents result;
    const bool wantFiles = int(parts) & int(ListingParts::Files);
    result.filesRead = wantFiles;
    FolderEntries looked;
    const OpenedFolder opened = openToRead(path, {}, looked);
    result.bytes = looked.bytes;
    result.error = looked.error;
    if (opened.fd < 0)
        return result;
    ListingSorters sorters;
    NameSorter &directories = sorters[0], &files = sorters[1], &special = sorters[2];
    result.error = readEntries(opened, {}, [&](const char *raw, unsigned char type) {
        // A list of folders alone passes over the files before sorting: a
        // folder may hold a million.
        if (!wantFiles && type == DT_REG)
            return;
        uint8_t kind = entryKind(opened.fd, raw, type);
        if (kind == FolderEntries::Link)
            kind = followedKind(opened.fd, raw);
        const size_t length = std::strlen(raw);
        if (kind == FolderEntries::Directory) {
            if (!IsHiddenName(raw))
                directories.add(raw, length);
        } else if (wantFiles) {
            if (kind == FolderEntries::Special)
                special.add(raw, length);
            files.add(raw, length);
        }
    });
    close(opened.fd);
    if (!result.ok())
        return result;
    result.directories = directories.sortedTexts();
    result.files = files.sortedTexts();
    result.special = special.sortedTexts();
    return result;
}

bool ListsDirectory(QStringView name)
{
    return !IsHiddenName(name);
}

bool ListsFile(QStringView name, bool special, const FilePattern &pattern, ListingOptions options,
               const std::function<bool()> &isExecutable)
{
    return switchesAllow(IsHiddenName(name), special, options) &&
           (pattern.matchesEverything() || pattern.matches(name, isExecutable));
}
