// SPDX-License-Identifier: MIT
#pragma once

// What the kernel says of a folder's entries, as the listing and the looks
// at single entries both read it. Inside the folders room only.

#include <QByteArray>

#include <cerrno>
#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KernelEntries {

enum class Kind
{
    Directory,
    Regular,
    Special
};

// The kernel's entry type spares a stat for nearly every entry; only an
// unknown type or a link (which we follow) costs an fstatat.
inline Kind kindOf(int dirFd, const char *name, unsigned char type)
{
    switch (type) {
    case DT_DIR:
        return Kind::Directory;
    case DT_REG:
        return Kind::Regular;
    case DT_UNKNOWN:
    case DT_LNK: {
        struct stat st;
        if (fstatat(dirFd, name, &st, 0) != 0)
            return Kind::Special; // a dangling link
        if (S_ISDIR(st.st_mode))
            return Kind::Directory;
        return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Special;
    }
    default:
        return Kind::Special;
    }
}

// Opens a directory by its path. The kernel takes at most PATH_MAX bytes at
// once, but a tree may go deeper (a folder can always be made inside one
// that was opened relative to its parent): a longer path is opened a
// stretch of whole names at a time, each stretch relative to the last.
inline int openDirectory(const QByteArray &path, int flags)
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

// "." and "..": the folder itself and the one above, never an entry of it.
inline bool selfOrParent(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

} // namespace KernelEntries
