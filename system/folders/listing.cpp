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
#include <unistd.h>

using namespace KernelEntries;

namespace {

// A directory itself, not a link to one: what a walk would enter.
bool isDirectoryEntry(int dirFd, const char *name, unsigned char type)
{
    if (type != DT_UNKNOWN)
        return type == DT_DIR;
    struct stat st;
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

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

DirectoryListing ListDirectory(const FilePath &path, const FilePattern &pattern,
                               ListingOptions options, ListingParts parts, const WalkStep &step)
{
    DirectoryListing result;
    const QByteArray &encoded = path.localBytes();
    if (step.mountPoints &&
        std::binary_search(step.mountPoints->begin(), step.mountPoints->end(), encoded)) {
        result.error = EXDEV;
        return result;
    }
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (step.refuseLink ? O_NOFOLLOW : 0);
    const int dirFd = openDirectory(encoded, flags);
    if (dirFd < 0) {
        result.error = errno;
        // O_NOFOLLOW with O_DIRECTORY says ENOTDIR for a link on some
        // kernels; a link is a link, whatever the open said.
        struct stat st;
        if (step.refuseLink && result.error == ENOTDIR && lstat(encoded.constData(), &st) == 0 &&
            S_ISLNK(st.st_mode))
            result.error = ELOOP;
        return result;
    }
    struct stat self;
    if (fstat(dirFd, &self) != 0) {
        result.error = errno;
        close(dirFd);
        return result;
    }
    result.device = quint64(self.st_dev);
    result.bytes = qint64(self.st_size);
    if (step.onDevice && *step.onDevice != result.device) {
        result.error = EXDEV; // another volume is mounted here
        close(dirFd);
        return result;
    }
    if (parts == ListingParts::None) {
        close(dirFd);
        return result;
    }
    EntryReader reader(dirFd);

    ListingSorters sorters;
    NameSorter &directories = sorters[0], &files = sorters[1], &hiddenDirectories = sorters[2];
    const bool wantDirs = int(parts) & int(ListingParts::Directories);
    const bool wantFiles = int(parts) & int(ListingParts::Files);
    int untilPause =
        self.st_size >= WalkStep::LargeDirectoryBytes ? 1 : WalkStep::ReadingPauseEntries;
    for (;;) {
        if (step.whileReading && --untilPause == 0) {
            untilPause = WalkStep::ReadingPauseEntries;
            if (!step.whileReading()) {
                result.error = ECANCELED;
                break;
            }
        }
        const dirent64 *entry = reader.next();
        if (!entry) {
            result.error = reader.error();
            break;
        }
        const char *raw = entry->d_name;
        if (selfOrParent(raw))
            continue;
        const bool hidden = IsHiddenName(raw);
        if (hidden && wantDirs && isDirectoryEntry(dirFd, raw, entry->d_type))
            hiddenDirectories.add(raw, std::strlen(raw)); // said, not listed
        if (hidden && !options.hidden)
            continue; // dot-names: never a listed directory, a file only on request
        const Kind kind = kindOf(dirFd, raw, entry->d_type);
        if (kind == Kind::Directory) {
            if (wantDirs && !hidden)
                directories.add(raw, std::strlen(raw));
            continue;
        }
        if (!wantFiles || !switchesAllow(hidden, kind == Kind::Special, options))
            continue;
        const size_t length = std::strlen(raw);
        if (pattern.matchesEverything() || matches(pattern, raw, length, [&] {
                return kind == Kind::Regular && faccessat(dirFd, raw, X_OK, 0) == 0;
            }))
            files.add(raw, length);
    }
    close(dirFd);
    if (!result.ok())
        return result;
    result.directories = directories.sorted();
    result.files = files.sorted();
    result.hiddenDirectories = hiddenDirectories.sorted();
    return result;
}

bool FolderContents::isSpecial(const QString &file) const
{
    return !special.isEmpty() && SortedContains(special, file);
}

FolderContents ReadFolder(const FilePath &path, ListingParts parts)
{
    FolderContents result;
    const bool wantFiles = int(parts) & int(ListingParts::Files);
    result.filesRead = wantFiles;
    const int dirFd = openDirectory(path.localBytes(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        result.error = errno;
        return result;
    }
    struct stat self;
    if (fstat(dirFd, &self) == 0)
        result.bytes = qint64(self.st_size);
    EntryReader reader(dirFd);
    ListingSorters sorters;
    NameSorter &directories = sorters[0], &files = sorters[1], &special = sorters[2];
    while (const dirent64 *entry = reader.next()) {
        const char *raw = entry->d_name;
        if (selfOrParent(raw) || (!wantFiles && entry->d_type == DT_REG))
            continue;
        const bool hidden = IsHiddenName(raw);
        const size_t length = std::strlen(raw);
        switch (kindOf(dirFd, raw, entry->d_type)) {
        case Kind::Directory:
            if (!hidden)
                directories.add(raw, length);
            break;
        case Kind::Special:
            if (wantFiles) {
                special.add(raw, length);
                files.add(raw, length);
            }
            break;
        case Kind::Regular:
            if (wantFiles)
                files.add(raw, length);
            break;
        }
    }
    result.error = reader.error();
    close(dirFd);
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
