// SPDX-License-Identifier: MIT
#pragma once

#include "system/programs/programs.h"
#include "testdir.h"

#include <QElapsedTimer>
#include <QTest>

/// A real child process that records the arguments it was started with:
/// a shell script that writes them, NUL-separated, next to itself.
class Recorder
{
public:
    Recorder(TestDir &dir, const QString &relative)
        : m_path(dir.path(relative)), m_watch([this](const QString &program, const QStringList &) {
              m_started = m_started || program == m_path;
          })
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
    void reset()
    {
        QFile::remove(argsFile());
        m_started = false;
    }

    /// Waits up to five seconds for the run, then gives its arguments.
    QStringList waitForArguments() const
    {
        QStringList args;
        for (const QByteArray &bytes : waitForRawArguments())
            args.append(QString::fromUtf8(bytes));
        return args;
    }

    /// The same, as the exact bytes the program was given.
    QList<QByteArray> waitForRawArguments() const
    {
        QElapsedTimer t;
        t.start();
        while (!ran() && t.elapsed() < 5000)
            QTest::qWait(10);
        QFile f(argsFile());
        if (!f.open(QIODevice::ReadOnly))
            return {QByteArrayLiteral("<did not run>")};
        QList<QByteArray> parts = f.readAll().split('\0');
        parts.removeLast(); // after the last argument's NUL
        return parts;
    }

    /// True when the program was never started, so never will run: every
    /// start goes through StartProgram, which returns once the program
    /// runs, so nothing need be waited for.
    bool staysIdle() const { return !m_started && !ran(); }

private:
    QString argsFile() const { return m_path + QStringLiteral(".args"); }
    QString m_path;
    bool m_started = false;
    ProgramStartWatch m_watch;
};
