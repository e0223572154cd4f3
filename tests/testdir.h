// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/// Removes `name` inside the folder `parentFd` and everything below it,
/// each folder opened relative to its parent: names that are not UTF-8
/// go too, and so do trees deeper than the system's path limit.
inline void RemoveTreeAt(int parentFd, const char *name)
{
    if (unlinkat(parentFd, name, 0) == 0)
        return;
    // Not a link (unlinkat would have taken it): a folder, perhaps one a test
    // locked, which only root could open before its rights come back.
    (void)!fchmodat(parentFd, name, 0700, 0);
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (DIR *d = fdopendir(fd)) {
        while (const dirent *e = readdir(d)) {
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                RemoveTreeAt(fd, e->d_name);
        }
        closedir(d);
    } else {
        close(fd);
    }
    unlinkat(parentFd, name, AT_REMOVEDIR);
}

/// A temporary folder that tests fill with files, folders, links and FIFOs.
class TestDir
{
public:
    TestDir() { QVERIFY2(m_dir.isValid(), "temporary folder"); }
    ~TestDir() { RemoveTreeAt(AT_FDCWD, QFile::encodeName(path()).constData()); }

    QString path() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    QString file(const QString &relative, const QByteArray &content = {},
                 QFile::Permissions permissions = {})
    {
        const QString p = path(relative);
        check(QDir().mkpath(QFileInfo(p).path()), "make the folder of", p);
        QFile f(p);
        check(f.open(QIODevice::WriteOnly) && f.write(content) == content.size(), "write", p);
        f.close();
        if (permissions)
            check(f.setPermissions(permissions), "set the permissions of", p);
        return p;
    }
    QString dir(const QString &relative)
    {
        check(QDir().mkpath(path(relative)), "make the folder", path(relative));
        return path(relative);
    }
    QString fifo(const QString &relative)
    {
        const QString p = path(relative);
        check(mkfifo(QFile::encodeName(p).constData(), 0644) == 0, "make the FIFO", p);
        return p;
    }
    /// `levels` folders of `nameLength` characters each, one inside the
    /// other, below `relative`: made each relative to the last, so the
    /// path may go past the system's limit. Returns the deepest one's path.
    QString deepFolders(const QString &relative, int levels, int nameLength)
    {
        int fd = open(QFile::encodeName(dir(relative)).constData(), O_RDONLY | O_DIRECTORY);
        QString p = path(relative);
        const QByteArray name(nameLength, 'n');
        for (int i = 0; i < levels && fd >= 0; ++i) {
            check(mkdirat(fd, name.constData(), 0755) == 0, "make a deep folder in", p);
            const int next = openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = next;
            p += '/' + QString::fromLatin1(name);
        }
        check(fd >= 0, "open the deep folder", p);
        close(fd);
        return p;
    }
    /// A file made inside a folder that `deepFolders` made.
    static void deepFile(const QString &folder, const QByteArray &name)
    {
        // Reached from its folder's parent chain one stretch at a time.
        QByteArray rest = QFile::encodeName(folder);
        int fd = AT_FDCWD;
        while (rest.size() >= 2048) {
            const qsizetype cut = rest.lastIndexOf('/', 2000);
            const int next = openat(fd, rest.left(cut).constData(), O_RDONLY | O_DIRECTORY);
            if (fd != AT_FDCWD)
                close(fd);
            fd = next;
            rest = rest.mid(cut + 1);
        }
        const int file = openat(fd, (rest + '/' + name).constData(), O_CREAT | O_WRONLY, 0644);
        check(file >= 0, "make the deep file in", folder);
        close(file);
        if (fd != AT_FDCWD)
            close(fd);
    }
    QString link(const QString &target, const QString &relative)
    {
        const QString p = path(relative);
        check(QFile::link(target, p), "make the link", p);
        return p;
    }

private:
    // A fixture that silently failed would let a test pass for the wrong reason.
    static void check(bool ok, const char *what, const QString &p)
    {
        if (!ok)
            qFatal("test fixture: could not %s %s", what, qPrintable(p));
    }

    QTemporaryDir m_dir;
};

/// Runs `step` as a user with no rights of its own (nobody) when the tests
/// run as root, who may read every folder; otherwise as the user. The
/// folders above `dir` (and those listed in `open`) are opened for nobody
/// to pass through.
template <class Step> void AsNobody(const TestDir &dir, const QStringList &open, Step step)
{
    const bool root = geteuid() == 0;
    if (root) {
        for (const QString &p : QStringList{dir.path(), QFileInfo(dir.path()).path()} + open)
            chmod(QFile::encodeName(p).constData(), 0755);
        QVERIFY(seteuid(65534) == 0);
    }
    step();
    if (root)
        QVERIFY(seteuid(0) == 0);
}
