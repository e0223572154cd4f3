// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

/// A mount that hangs as a network mount does: the tests' own FUSE file
/// system (hungfs) on a folder of the suite's, whose /hung blocks every
/// opening and reading until released. Its folders: /open (with a.txt) and
/// /hung (with b.txt, c.wav and d.avi once released). It is started by fork() and told what
/// to do through a pipe of its own, not through QProcess, whose vfork()
/// shares the suite's memory with the child: under ThreadSanitizer that
/// corrupts the sanitizer's state. Should the suite die, the end of the pipe
/// unmounts it.
class HungMount
{
public:
    HungMount() = default;
    HungMount(const HungMount &) = delete;
    HungMount &operator=(const HungMount &) = delete;
    ~HungMount() { unmount(); }

    /// Why the mount cannot be had here, or empty once it is mounted at `at`.
    QString mount(const QString &at)
    {
#ifndef HUNGFS
        Q_UNUSED(at);
        return QStringLiteral(
            "the hung-mount file system was not built (libfuse3-dev was missing)");
#else
        if (access("/dev/fuse", R_OK | W_OK) != 0)
            return QStringLiteral(
                "no /dev/fuse here (FUSE unavailable): the hung-mount cases need one");
        if (QStandardPaths::findExecutable("fusermount3").isEmpty())
            return QStringLiteral(
                "no fusermount3 here (Debian's fuse3): the hung-mount cases need one");
        m_path = at;
        QDir().mkpath(at);
        const dev_t outside = deviceOf(at);
        const QByteArray program = HUNGFS;
        const QByteArray where = QFile::encodeName(at);
        int control[2], answers[2];
        if (pipe2(control, O_CLOEXEC) != 0)
            return QStringLiteral("no pipe for the hung mount: ") + qt_error_string(errno);
        if (pipe2(answers, O_CLOEXEC) != 0) {
            close(control[0]);
            close(control[1]);
            return QStringLiteral("no pipe for the hung mount: ") + qt_error_string(errno);
        }
        m_pid = fork();
        if (m_pid == 0) {
            // Only what is safe between fork() and exec().
            dup2(control[0], STDIN_FILENO); // dup2 clears close-on-exec
            dup2(answers[1], STDOUT_FILENO);
            char *const argv[] = {const_cast<char *>(program.constData()),
                                  const_cast<char *>(where.constData()), nullptr};
            execv(argv[0], argv);
            _exit(127);
        }
        close(control[0]);
        close(answers[1]);
        if (m_pid < 0) {
            close(control[1]);
            close(answers[0]);
            return QStringLiteral("the hung mount could not be started: ") + qt_error_string(errno);
        }
        m_control = control[1];
        m_answers = answers[0];
        // Mounted once the folder is on a volume of its own.
        const bool mounted =
            QTest::qWaitFor([&] { return !running() || deviceOf(at) != outside; }, 10000);
        if (!mounted || !running()) {
            unmount();
            return QStringLiteral("the FUSE file system could not be mounted here");
        }
        return {};
#endif
    }

    QString path() const
    {
        return m_path;
    }
    QString path(const QString &relative) const
    {
        return m_path + '/' + relative;
    }

    /// From now on every call on the mount waits as /hung's do, its root's
    /// too: a share that has stopped answering altogether. False when the
    /// file system did not say within ten seconds that it holds.
    bool hangEverything()
    {
        tell("everything\n");
        pollfd answer{m_answers, POLLIN, 0};
        char ok[3];
        return m_answers >= 0 && poll(&answer, 1, 10000) == 1 && read(m_answers, ok, 3) == 3;
    }

    /// From now on /hung waits again as before its release, as a share that
    /// stops answering after it was listed. False when the file system did
    /// not say within ten seconds that it holds.
    bool hangAgain()
    {
        tell("hang\n");
        pollfd answer{m_answers, POLLIN, 0};
        char ok[3];
        return m_answers >= 0 && poll(&answer, 1, 10000) == 1 && read(m_answers, ok, 3) == 3;
    }

    /// How many times /open has been opened to be read; -1 when the file
    /// system did not answer within ten seconds.
    int openings()
    {
        tell("openings\n");
        QByteArray line;
        pollfd answer{m_answers, POLLIN, 0};
        char c = 0;
        while (m_answers >= 0 && poll(&answer, 1, 10000) == 1 && read(m_answers, &c, 1) == 1) {
            if (c == '\n')
                return line.toInt();
            line.append(c);
        }
        return -1;
    }

    /// Lets the hung calls through, or (`fail`) ends them with an error.
    void release(bool fail = false)
    {
        tell(fail ? "fail\n" : "release\n");
    }

    /// Releases and unmounts it, and waits until it has gone.
    void unmount()
    {
        if (m_control >= 0) {
            release();
            close(m_control); // the end of its input unmounts it
            m_control = -1;
        }
        if (m_answers >= 0) {
            close(m_answers);
            m_answers = -1;
        }
        if (m_pid > 0) {
            if (!QTest::qWaitFor([&] { return !running(); }, 10000)) {
                QProcess::execute("fusermount3", {"-u", "-z", m_path});
                if (!QTest::qWaitFor([&] { return !running(); }, 10000)) {
                    kill(m_pid, SIGKILL);
                    waitpid(m_pid, nullptr, 0);
                }
            }
            m_pid = -1;
        }
    }

private:
    void tell(const char *line)
    {
        if (m_control < 0)
            return;
        const ssize_t written = write(m_control, line, strlen(line));
        Q_UNUSED(written); // a file system that has gone needs no telling
    }

    bool running()
    {
        if (m_pid <= 0)
            return false;
        if (waitpid(m_pid, nullptr, WNOHANG) == 0)
            return true;
        m_pid = -1; // reaped
        return false;
    }

    static dev_t deviceOf(const QString &path)
    {
        struct stat st;
        return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : 0;
    }

    pid_t m_pid = -1;
    int m_control = -1;
    int m_answers = -1;
    QString m_path;
};
