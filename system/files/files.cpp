// SPDX-License-Identifier: MIT
#include "system/files/files.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool ReadFully(int fd, void *data, size_t size)
{
    auto *p = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

std::optional<QByteArray> ReadRegularFile(const FilePath &path, qint64 mostBytes, int *error)
{
    int failure = 0;
    std::optional<QByteArray> bytes;
    // Not blocking at the opening: a FIFO must not hold the reader.
    const int fd = open(path.localPath(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        failure = errno;
    } else if (!S_ISREG(st.st_mode)) {
        failure = EINVAL;
    } else if (st.st_size > mostBytes) {
        failure = EFBIG;
    } else {
        QByteArray data(qsizetype(st.st_size), Qt::Uninitialized);
        errno = 0;
        if (ReadFully(fd, data.data(), size_t(data.size())))
            bytes = std::move(data);
        else
            failure = errno ? errno : EIO; // shorter than it said: changed as it was read
    }
    if (fd >= 0)
        close(fd);
    if (error)
        *error = failure;
    return bytes;
}

bool OpensToRead(const FilePath &path)
{
    const int fd = open(path.localPath(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st;
    const bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (fd >= 0)
        close(fd);
    return regular;
}

bool WriteFully(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

bool FollowLinksToFile(const FilePath &start, FilePath *target, QString *error)
{
    FilePath path = start;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.localPath(), &st) != 0) {
            if (errno == ENOENT) {
                *target = path; // a new file, or a link to one not yet made
                return true;
            }
            *error = ErrnoText(errno);
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            *target = path;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            // A device or a FIFO is never replaced by a file of ours.
            *error = QStringLiteral("%1 is not a regular file").arg(path.displayText());
            return false;
        }
        QByteArray link(PATH_MAX, '\0');
        const ssize_t n = readlink(path.localPath(), link.data(), size_t(link.size()));
        if (n < 0 || n >= link.size()) {
            *error = ErrnoText(n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        link.truncate(n);
        path = link.startsWith('/') ? FilePath::fromLocalBytes(link) : path.parent().child(link);
    }
    *error = ErrnoText(ELOOP);
    return false;
}

QByteArray HomeFolderBytes()
{
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) {
        if (const passwd *account = getpwuid(getuid()))
            home = account->pw_dir;
    }
    return home.isEmpty() ? QByteArray("/") : home;
}

FilePath BaseFolder(const char *variable, const QByteArray &underHome)
{
    const QByteArray set = qgetenv(variable);
    return FilePath::fromLocalBytes(set.startsWith('/') ? set : HomeFolderBytes() + underHome);
}

bool MakeFolders(const FilePath &folder, QString *error, unsigned mode)
{
    if (folder.isEmpty() || IsDirectory(folder))
        return true;
    if (!MakeFolders(folder.parent(), error, mode))
        return false;
    if (mkdir(folder.localPath(), mode_t(mode)) != 0 && errno != EEXIST) {
        *error = QStringLiteral("Cannot create the folder %1: %2")
                     .arg(folder.displayText(), ErrnoText(errno));
        return false;
    }
    return true;
}

namespace {

// "<name>.tmp-<pid>": a write's named file, by a process that may be gone.
std::optional<pid_t> temporaryOf(const char *entry, const QByteArray &name)
{
    const QByteArray marker = name + ".tmp-";
    const qsizetype length = qsizetype(std::strlen(entry));
    if (length <= marker.size() || std::strncmp(entry, marker.constData(), size_t(marker.size())))
        return std::nullopt;
    bool ok = false;
    const qint64 pid = QByteArray(entry + marker.size(), length - marker.size()).toLongLong(&ok);
    if (!ok || pid <= 0 || pid > INT_MAX || QByteArray::number(pid) != entry + marker.size())
        return std::nullopt;
    return pid_t(pid);
}

// Removes what writes of `name` left in the folder when their process was
// killed between the file's two names; a living process's is its own.
void removeLeftovers(int folderFd, const QByteArray &name)
{
    const int listed = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR *folder = fdopendir(listed);
    if (!folder) {
        close(listed);
        return;
    }
    while (const dirent *entry = readdir(folder)) {
        const std::optional<pid_t> pid = temporaryOf(entry->d_name, name);
        if (pid && *pid != getpid() && kill(*pid, 0) != 0 && errno == ESRCH)
            unlinkat(folderFd, entry->d_name, 0);
    }
    closedir(folder);
}

// The data goes into a file that has no name until it is whole (O_TMPFILE),
// which is then given a name beside the target and renamed over it. A crash
// or a full disk leaves the old file as it was and, but for the instant
// between the two names, no temporary file behind; what such an instant
// left is removed at the next write. Where the file system has no unnamed
// files, a named temporary file takes its place and is removed when the
// write fails.
bool replaceAt(int folderFd, const QByteArray &name, const QByteArray &data, QString *error,
               std::optional<unsigned> mode)
{
    auto failed = [error](int code) {
        *error = ErrnoText(code);
        return false;
    };
    removeLeftovers(folderFd, name);
    struct stat old;
    const bool existed = fstatat(folderFd, name.constData(), &old, 0) == 0;
    const QByteArray temporary = name + ".tmp-" + QByteArray::number(getpid());

    bool named = false;
    const mode_t made = mode ? mode_t(*mode) : 0666;
    int fd = openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, made);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        fd = openat(folderFd, temporary.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, made);
        named = fd >= 0;
    }
    if (fd < 0)
        return failed(errno);
    auto discard = [&](int code) {
        close(fd);
        if (named)
            unlinkat(folderFd, temporary.constData(), 0);
        return failed(code);
    };
    if ((mode || existed) && fchmod(fd, mode ? mode_t(*mode) : old.st_mode & 07777) != 0)
        return discard(errno);
    if (!WriteFully(fd, data) || fdatasync(fd) != 0)
        return discard(errno);
    if (!named) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        unlinkat(folderFd, temporary.constData(), 0); // one left by a crash of this process id
        if (linkat(AT_FDCWD, self.constData(), folderFd, temporary.constData(),
                   AT_SYMLINK_FOLLOW) != 0)
            return discard(errno);
        named = true;
    }
    if (renameat(folderFd, temporary.constData(), folderFd, name.constData()) != 0)
        return discard(errno);
    close(fd);
    return true;
}

} // namespace

int OpenOwnFolder(const FilePath &folder, bool make, QString *error)
{
    const auto failed = [&](int code) {
        *error = QStringLiteral("Cannot use the folder %1: %2")
                     .arg(folder.displayText(), ErrnoText(code));
        return -1;
    };
    if (make && mkdir(folder.localPath(), 0700) != 0 && errno != EEXIST)
        return failed(errno);
    // A place to work relative to, not to read: a sandbox that lets the
    // program write its cache but not list it still lets it save.
    const int fd = open(folder.localPath(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failed(errno == ENOTDIR ? ELOOP : errno);
    struct stat st;
    const int looked = fstat(fd, &st) == 0 ? 0 : errno;
    if (looked != 0 || st.st_uid != geteuid()) {
        close(fd);
        return failed(looked != 0 ? looked : EPERM); // another user's is not ours to use
    }
    // Made by an earlier version, or by hand: what it holds is the user's
    // alone. Rights the user took from it are not given back.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if ((st.st_mode & 077) && chmod(self.constData(), st.st_mode & 0700) != 0) {
        const int code = errno;
        close(fd);
        return failed(code);
    }
    return fd;
}

bool ReplaceFileAtomicallyAt(int folderFd, const QByteArray &name, const QByteArray &data,
                             QString *error, std::optional<unsigned> mode)
{
    return replaceAt(folderFd, name, data, error, mode);
}

void IgnoreFileSizeSignal()
{
    struct sigaction ignoring = {};
    ignoring.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignoring, nullptr);
}

bool ReplaceFileAtomically(const FilePath &target, const QByteArray &data, QString *error,
                           std::optional<unsigned> mode)
{
    const int folderFd = open(target.parent().localPath(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        *error = ErrnoText(errno);
        return false;
    }
    const bool written = replaceAt(folderFd, target.baseName(), data, error, mode);
    close(folderFd);
    return written;
}
