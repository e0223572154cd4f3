// SPDX-License-Identifier: MIT
#include "system/programs/programs.h"

#include "system/files/files.h"
#include "system/names/filenames.h"
#include "system/names/filepath.h"

#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Programs are started beside the window, and watches come and go on it.
std::mutex startWatchesMutex;
std::vector<ProgramStartWatch *> &startWatches()
{
    static std::vector<ProgramStartWatch *> watches;
    return watches;
}
} // namespace

ProgramStartWatch::ProgramStartWatch(Observer observer) : m_observer(std::move(observer))
{
    const std::lock_guard lock(startWatchesMutex);
    startWatches().push_back(this);
}

ProgramStartWatch::~ProgramStartWatch()
{
    const std::lock_guard lock(startWatchesMutex);
    std::erase(startWatches(), this);
}

namespace {

bool isExecutableFile(const QByteArray &path)
{
    struct stat st;
    return stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(path.constData(), X_OK) == 0;
}

// The file to execute: a program named with a folder is taken as it is, a
// bare name is looked for on PATH, as a shell would.
QByteArray executableFor(const QByteArray &program)
{
    if (program.contains('/'))
        return program;
    const char *path = getenv("PATH");
    const QByteArray searched =
        path ? QByteArray(path) : QByteArray("/usr/local/bin:/usr/bin:/bin");
    for (const QByteArray &folder : searched.split(':')) {
        const QByteArray candidate = (folder.isEmpty() ? QByteArray(".") : folder) + '/' + program;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

// Whether a helper text that names no file may be split into a program and
// its options: only where no word after the first could be the rest of one
// path with blanks in it ("/opt/Program Files/ed" must never run
// /opt/Program). A later word may be anything in double quotes; unquoted,
// it holds no "/", and after a program named with a folder it is an option
// (it starts with "-"). A text whose double quotes do not pair never splits.
bool splitsSafely(const QString &text)
{
    bool inQuotes = false, programHasSlash = false;
    int word = -1;
    bool inWord = false, quoted = false, slash = false, option = false;
    auto wordEnds = [&] {
        if (!inWord)
            return true;
        inWord = false;
        if (word == 0) {
            programHasSlash = slash;
            return true;
        }
        return quoted || (!slash && (!programHasSlash || option));
    };
    for (const QChar c : text) {
        if (!inQuotes && c.isSpace()) {
            if (!wordEnds())
                return false;
            continue;
        }
        if (!inWord) {
            inWord = true;
            ++word;
            quoted = slash = false;
            option = c == u'-';
        }
        if (c == u'"') {
            inQuotes = !inQuotes;
            quoted = true;
        } else if (c == u'/' && !inQuotes) {
            slash = true;
        }
    }
    // An open quote leaves no telling where the program's name ends.
    return !inQuotes && wordEnds();
}

// Why a start failed, in words about the file where the errno alone would
// mislead: a script whose interpreter is missing fails with ENOENT though
// the script is there, and a folder fails with EACCES.
QString startFailureText(const QByteArray &executable, int failure)
{
    struct stat st;
    if (failure == EACCES && stat(executable.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return QStringLiteral("It is a folder, not a program");
    if (failure == ENOENT) {
        const int fd = open(executable.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        char head[256];
        const ssize_t n = fd >= 0 ? read(fd, head, sizeof head) : -1;
        if (fd >= 0)
            close(fd);
        if (n > 2 && head[0] == '#' && head[1] == '!') {
            // "#!", blanks, then the interpreter's path up to a blank or the line's end.
            QByteArray line(head + 2, n - 2);
            if (const qsizetype end = line.indexOf('\n'); end >= 0)
                line.truncate(end);
            const QByteArray interpreter = line.simplified().split(' ').value(0);
            if (!interpreter.isEmpty())
                return QStringLiteral("The interpreter its first line names, %1, was not found")
                    .arg(DisplayFileName(DecodeFileName(interpreter)));
        }
    }
    return ErrnoText(failure);
}

} // namespace

bool StartProgram(const FilePath &program, const QList<QByteArray> &arguments, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    std::vector<QByteArray> bytes;
    bytes.push_back(program.localBytes());
    for (const QByteArray &argument : arguments)
        bytes.push_back(argument);
    for (const QByteArray &b : bytes) {
        // A NUL would end the text early: what ran would not be what was named.
        if (b.contains('\0'))
            return fail(QStringLiteral("A program name or argument holds a NUL character"));
    }
    if (bytes.front().isEmpty())
        return fail(QStringLiteral("No program is named"));
    const QByteArray executable = executableFor(bytes.front());
    if (executable.isEmpty())
        return fail(QStringLiteral("No such program in the folders of PATH"));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    // Started in a session of its own, from a child that exits at once, so
    // that the program outlives this one and leaves no zombie behind. Its
    // start failure comes back through a pipe that closes on success.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return fail(ErrnoText(errno));
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const pid_t program = fork();
        if (program == 0) {
            const int nullFd = open("/dev/null", O_RDONLY);
            if (nullFd >= 0) {
                dup2(nullFd, STDIN_FILENO);
                if (nullFd != STDIN_FILENO)
                    close(nullFd);
            }
            // What this program ignores, the started one must not.
            signal(SIGXFSZ, SIG_DFL);
            signal(SIGPIPE, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execve(executable.constData(), argv.data(), environ);
        } else if (program > 0) {
            _exit(0); // the program's failure to start, if any, is its own report
        }
        const int failure = errno;
        (void)!write(report[1], &failure, sizeof failure);
        _exit(127);
    }
    close(report[1]);
    if (child < 0) {
        const int failure = errno;
        close(report[0]);
        return fail(ErrnoText(failure));
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    const bool failed = ReadFully(report[0], &failure, sizeof failure);
    close(report[0]);
    if (failed)
        return fail(startFailureText(executable, failure));
    const std::lock_guard lock(startWatchesMutex);
    if (!startWatches().empty()) {
        QStringList texts;
        for (const QByteArray &argument : arguments)
            texts.append(DecodeFileName(argument));
        for (ProgramStartWatch *watch : startWatches())
            watch->m_observer(program.text(), texts);
    }
    return true;
}

QList<QByteArray> Command::arguments() const
{
    QList<QByteArray> bytes;
    for (const QString &option : options)
        bytes.append(EncodeFileName(option));
    if (!file.isEmpty())
        bytes.append(file.localBytes());
    return bytes;
}

Command HelperCommand(const QString &helperPath, const FilePath &file)
{
    Command command;
    command.file = file;
    if (IsRegularFile(FilePath::fromText(helperPath)) || !splitsSafely(helperPath)) {
        // A path with blanks in it is still one program; one that names no
        // file and cannot be split safely is a missing helper, said as it is.
        command.program = FilePath::fromText(helperPath);
    } else {
        QStringList words = QProcess::splitCommand(helperPath);
        if (!words.isEmpty())
            command.program = FilePath::fromText(words.takeFirst());
        command.options = words;
    }
    return command;
}

bool ProgramFound(const FilePath &program)
{
    const QByteArray executable = executableFor(program.localBytes());
    return !executable.isEmpty() && isExecutableFile(executable);
}

QString CommandLineText(const Command &command)
{
    QStringList parts;
    QStringList words = QStringList{command.program.text()} + command.options;
    if (!command.file.isEmpty())
        words.append(command.file.text());
    for (const QString &part : words) {
        QString shown = DisplayFileName(part);
        const bool quoted =
            shown.isEmpty() || shown.contains(u'"') ||
            std::any_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isSpace(); });
        if (quoted)
            shown = u'"' + shown.replace(u'"', QStringLiteral("\"\"\"")) + u'"';
        parts.append(shown);
    }
    return parts.join(u' ');
}

bool StartHelper(const QString &helperPath, const FilePath &file, QString *error)
{
    return StartCommand(HelperCommand(helperPath, file), error);
}

bool StartCommand(const Command &command, QString *error)
{
    if (command.program.isEmpty()) {
        // Never run the file itself in the helper's place.
        if (error)
            *error = QStringLiteral("No helper program is set up");
        return false;
    }
    return StartProgram(command.program, command.arguments(), error);
}
