// SPDX-License-Identifier: MIT
#include "system/listing.h"
#include "system/files.h"

#include "system/filenames.h"

#include <algorithm>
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

namespace {

enum class Kind
{
    Directory,
    Regular,
    Special
};

// The kernel's entry type spares a stat for nearly every entry; only an
// unknown type or a link (which we follow) costs an fstatat.
Kind kindOf(int dirFd, const dirent64 *entry)
{
    switch (entry->d_type) {
    case DT_DIR:
        return Kind::Directory;
    case DT_REG:
        return Kind::Regular;
    case DT_UNKNOWN:
    case DT_LNK: {
        struct stat st;
        if (fstatat(dirFd, entry->d_name, &st, 0) != 0)
            return Kind::Special; // a dangling link
        if (S_ISDIR(st.st_mode))
            return Kind::Directory;
        return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Special;
    }
    default:
        return Kind::Special;
    }
}

// A directory itself, not a link to one: what a walk would enter.
bool isDirectoryEntry(int dirFd, const dirent64 *entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat st;
    return fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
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

// Names sort by a byte key: the UTF-8 of the case-folded name (plain ASCII
// letters lower-cased byte by byte, the common case), ties broken by the
// exact UTF-8 bytes. UTF-8 byte order is code point order, and comparing
// bytes with memcmp keeps a 100,000-name sort in the low milliseconds.
void appendSortKey(std::string &arena, const char *raw, size_t length)
{
    bool ascii = true;
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(raw[i]) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        for (size_t i = 0; i < length; ++i) {
            const char c = raw[i];
            arena.push_back(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c);
        }
        return;
    }
    const QByteArray folded = DecodeFileName(raw, qsizetype(length)).toCaseFolded().toUtf8();
    arena.append(folded.constData(), size_t(folded.size()));
}

// Opens a directory by its path. The kernel takes at most PATH_MAX bytes at
// once, but a tree may go deeper (a folder can always be made inside one
// that was opened relative to its parent): a longer path is opened a
// stretch of whole names at a time, each stretch relative to the last.
int openDirectory(const QByteArray &path, int flags)
{
    if (path.size() < PATH_MAX)
        return open(path.constData(), flags);
    int at = AT_FDCWD;
    qsizetype from = 0;
    while (path.size() - from >= PATH_MAX) {
        const qsizetype cut = path.lastIndexOf('/', from + PATH_MAX - 2);
        if (cut <= from) { // a single name longer than the limit
            if (at != AT_FDCWD)
                close(at);
            errno = ENAMETOOLONG;
            return -1;
        }
        const QByteArray stretch = path.mid(from, cut - from);
        const int next = openat(at, stretch.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int openError = errno;
        if (at != AT_FDCWD)
            close(at);
        if (next < 0) {
            errno = openError;
            return -1;
        }
        at = next;
        from = cut + 1;
    }
    const int fd = openat(at, path.constData() + from, flags);
    const int openError = errno;
    close(at);
    errno = openError;
    return fd;
}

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

// A set of names to be sorted, kept as byte runs in two arenas.
class NameSorter
{
public:
    void add(const char *raw, size_t length)
    {
        Entry e;
        e.rawOffset = uint32_t(m_raw.size());
        e.rawLength = uint32_t(length);
        m_raw.append(raw, length);
        e.keyOffset = uint32_t(m_keys.size());
        appendSortKey(m_keys, raw, length);
        e.keyLength = uint32_t(m_keys.size() - e.keyOffset);
        m_entries.push_back(e);
    }

    NameList sorted() const
    {
        // The first 16 key bytes travel with each item as two integers, so
        // most comparisons never leave the contiguous item array.
        struct Item
        {
            uint64_t hi, lo;
            uint32_t index;
        };
        std::vector<Item> items(m_entries.size());
        for (uint32_t i = 0; i < items.size(); ++i) {
            const std::string_view k = key(m_entries[i]);
            uint64_t words[2] = {0, 0};
            for (size_t b = 0; b < 16 && b < k.size(); ++b)
                words[b / 8] |= uint64_t(static_cast<unsigned char>(k[b])) << (56 - 8 * (b % 8));
            items[i] = {words[0], words[1], i};
        }
        std::sort(items.begin(), items.end(), [this](const Item &x, const Item &y) {
            if (x.hi != y.hi)
                return x.hi < y.hi;
            if (x.lo != y.lo)
                return x.lo < y.lo;
            const Entry &ex = m_entries[x.index];
            const Entry &ey = m_entries[y.index];
            const int c = key(ex).compare(key(ey));
            return c != 0 ? c < 0 : raw(ex) < raw(ey);
        });
        NameList names;
        names.reserve(qsizetype(items.size()), qsizetype(m_raw.size()));
        for (const Item &item : items) {
            const std::string_view r = raw(m_entries[item.index]);
            names.append(QByteArrayView(r.data(), qsizetype(r.size())));
        }
        return names;
    }

private:
    struct Entry
    {
        uint32_t rawOffset, rawLength, keyOffset, keyLength;
    };
    std::string_view key(const Entry &e) const
    {
        return {m_keys.data() + e.keyOffset, e.keyLength};
    }
    std::string_view raw(const Entry &e) const { return {m_raw.data() + e.rawOffset, e.rawLength}; }

    std::vector<Entry> m_entries;
    std::string m_raw;
    std::string m_keys;
};

} // namespace

bool NameLessThan(const QString &a, const QString &b)
{
    const QByteArray ra = EncodeFileName(a), rb = EncodeFileName(b);
    std::string ka, kb;
    appendSortKey(ka, ra.constData(), size_t(ra.size()));
    appendSortKey(kb, rb.constData(), size_t(rb.size()));
    const int c = ka.compare(kb);
    return c != 0 ? c < 0
                  : std::string_view(ra.constData(), size_t(ra.size())) <
                        std::string_view(rb.constData(), size_t(rb.size()));
}

void SortNames(QStringList &names)
{
    NameSorter sorter;
    for (const QString &name : std::as_const(names)) {
        const QByteArray raw = EncodeFileName(name);
        sorter.add(raw.constData(), size_t(raw.size()));
    }
    names = sorter.sorted().texts();
}

QString NameList::text(qsizetype i) const
{
    const QByteArrayView b = bytes(i);
    return DecodeFileName(b.data(), b.size());
}

QStringList NameList::texts() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(text(i));
    return out;
}

QByteArrayView NameList::block(qsizetype from, qsizetype count) const
{
    if (count <= 0)
        return {};
    const uint32_t begin = from == 0 ? 0 : m_ends[size_t(from) - 1];
    return {m_block.constData() + begin, qsizetype(m_ends[size_t(from + count) - 1] - begin)};
}

void NameList::reserve(qsizetype names, qsizetype bytes)
{
    m_ends.reserve(size_t(names));
    m_block.reserve(bytes);
}

void NameList::append(QByteArrayView name)
{
    m_block.append(name);
    m_ends.push_back(uint32_t(m_block.size()));
}

DirectoryListing ListDirectory(const FilePath &path, const FilePattern &pattern,
                               ListingOptions options, ListingParts parts, WalkStep step)
{
    DirectoryListing result;
    const QByteArray &encoded = path.localBytes();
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

    NameSorter directories, files, hiddenDirectories;
    const bool wantDirs = int(parts) & int(ListingParts::Directories);
    const bool wantFiles = int(parts) & int(ListingParts::Files);
    int untilPause = WalkStep::ReadingPauseEntries;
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
        const bool hidden = raw[0] == '.';
        if (hidden && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        if (hidden && wantDirs && isDirectoryEntry(dirFd, entry))
            hiddenDirectories.add(raw, std::strlen(raw)); // said, not listed
        if (hidden && !options.hidden)
            continue; // dot-names: never a listed directory, a file only on request
        const Kind kind = kindOf(dirFd, entry);
        if (kind == Kind::Directory) {
            if (wantDirs && !hidden)
                directories.add(raw, std::strlen(raw));
            continue;
        }
        if (!wantFiles || (kind == Kind::Special && !options.system))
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

ListingOptions SwitchesToList(const FilePath &file)
{
    struct stat st;
    const bool regular = stat(file.localPath(), &st) == 0 && S_ISREG(st.st_mode);
    return {file.baseName().startsWith('.'), !regular};
}
