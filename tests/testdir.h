// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

/// A temporary folder that tests fill with files, folders, links and FIFOs.
class TestDir
{
public:
    TestDir() { QVERIFY2(m_dir.isValid(), "temporary folder"); }
    // Removed by the bytes of its names, so names that are not UTF-8 go too.
    ~TestDir()
    {
        nftw(
            QFile::encodeName(path()).constData(),
            [](const char *p, const struct stat *, int, struct FTW *) { return ::remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }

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
