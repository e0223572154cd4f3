// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

/// A temporary folder that tests fill with files, folders, links and FIFOs.
class TestDir
{
public:
    TestDir() { QVERIFY2(m_dir.isValid(), "temporary folder"); }

    QString path() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    QString file(const QString &relative, const QByteArray &content = {},
                 QFile::Permissions permissions = {})
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        f.close();
        if (permissions)
            f.setPermissions(permissions);
        return p;
    }
    QString dir(const QString &relative)
    {
        QDir().mkpath(path(relative));
        return path(relative);
    }
    QString fifo(const QString &relative)
    {
        const QString p = path(relative);
        mkfifo(QFile::encodeName(p).constData(), 0644);
        return p;
    }
    QString link(const QString &target, const QString &relative)
    {
        const QString p = path(relative);
        QFile::link(target, p);
        return p;
    }

private:
    QTemporaryDir m_dir;
};
