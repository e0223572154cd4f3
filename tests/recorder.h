// SPDX-License-Identifier: MIT
#pragma once

#include "testdir.h"

#include <QElapsedTimer>
#include <QTest>

/// A real child process that records the arguments it was started with:
/// a shell script that writes them, NUL-separated, next to itself.
class Recorder
{
public:
    Recorder(TestDir &dir, const QString &relative) : m_path(dir.path(relative))
    {
        dir.file(relative,
                 "#!/bin/sh\n"
                 "out=\"$0.args\"\n"
                 ": > \"$out.tmp\"\n"
                 "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$out.tmp\"; done\n"
                 "mv \"$out.tmp\" \"$out\"\n",
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path() const { return m_path; }
    bool ran() const { return QFile::exists(argsFile()); }
    void reset() const { QFile::remove(argsFile()); }

    /// Waits up to five seconds for the run, then gives its arguments.
    QStringList waitForArguments() const
    {
        QElapsedTimer t;
        t.start();
        while (!ran() && t.elapsed() < 5000)
            QTest::qWait(10);
        QFile f(argsFile());
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<did not run>")};
        QStringList args;
        const QList<QByteArray> parts = f.readAll().split('\0');
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            args.append(QString::fromUtf8(parts.at(i)));
        return args;
    }

    /// True when the program has not run within a short while.
    bool staysIdle() const
    {
        QTest::qWait(300);
        return !ran();
    }

private:
    QString argsFile() const { return m_path + QStringLiteral(".args"); }
    QString m_path;
};
