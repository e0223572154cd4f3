// SPDX-License-Identifier: MIT
#pragma once

#include "system/names/filepath.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

/// Starts a program as a process of its own, without a shell, and does not
/// wait for it; each argument goes out as exactly these bytes. Returns
/// false, with the system's reason in `error` ("No such file or
/// directory", "Permission denied", "Exec format error"), when it cannot be
/// started.
bool StartProgram(const FilePath &program, const QList<QByteArray> &arguments,
                  QString *error = nullptr);

/// A program and the arguments it is started with: a helper's own options
/// as its setting spells them, then the file it is handed, as the file's
/// bytes (never a text form of them).
struct Command
{
    FilePath program;
    QStringList options;
    FilePath file; // empty: no file is handed on (a batch file run as itself)

    /// The arguments as they go to the program.
    QList<QByteArray> arguments() const;
};

/// The command a helper path gives for one file, as StartHelper starts it:
/// the helper path names the program and the file's path is the last
/// argument, unchanged. The text is split into a program and its arguments
/// ("vi -R") only when the whole text names no file and no word after the
/// first could be the rest of a path: each later word is in double quotes,
/// or holds no unquoted "/" and, after a program named with a folder, starts
/// with "-". Otherwise the whole text is the program, which then is missing.
/// The program is empty when the helper path names none.
/// A helper text with an unbalanced double quote cannot be split safely either.
Command HelperCommand(const QString &helperPath, const FilePath &file);

/// Whether StartProgram would find `program` to execute: named with a
/// folder, an executable file there; a bare name, one on PATH.
bool ProgramFound(const FilePath &program);

/// A command as one line of text to show, each part that holds a blank or a
/// quote in double quotes (a quote in it tripled), as the setup's helper
/// boxes read it back; bytes that are not UTF-8 show as U+FFFD.
QString CommandLineText(const Command &command);

/// Starts a command as StartProgram does. An empty program starts nothing and
/// counts as a failure: the file is never run in a missing helper's place.
/// Every helper and batch file the program opens is started through here.
bool StartCommand(const Command &command, QString *error = nullptr);

/// Starts a helper program with one file, as HelperCommand builds it: the helper's "command line"
/// is its path, a blank and the file's path. The helper path names the program (split into a
/// program and its arguments only when the whole text names no file); the file's path is passed as
/// one argument, unchanged. An empty helper path starts nothing and counts as a failure.
bool StartHelper(const QString &helperPath, const FilePath &file, QString *error = nullptr);

/// While it lives, told of every program that was started, in the order of
/// starting, once the program is known to run (tests: the order of helpers
/// that run side by side is not observable from the helpers themselves, and
/// that one was never started is known at once, without waiting for it).
/// The observer is given the program and arguments as the lists' text form,
/// on the thread that started the program (programs are started beside the
/// window).
class ProgramStartWatch
{
public:
    using Observer = std::function<void(const QString &program, const QStringList &arguments)>;
    explicit ProgramStartWatch(Observer observer);
    ~ProgramStartWatch();
    ProgramStartWatch(const ProgramStartWatch &) = delete;
    ProgramStartWatch &operator=(const ProgramStartWatch &) = delete;

private:
    friend bool StartProgram(const FilePath &, const QList<QByteArray> &, QString *);
    Observer m_observer;
};
