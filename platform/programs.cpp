// SPDX-License-Identifier: MIT
#include "platform/programs.h"

#include <QFileInfo>
#include <QProcess>

namespace {
// Starts programs detached from this process and tells one process-wide observer about each
// successful start. StartHelper works out the program and its arguments, then hands them to
// StartProgram, which does the starting and reports the error text.
std::function<void(const QString &, const QStringList &)> &startObserver()
{
    static std::function<void(const QString &, const QStringList &)> observer;
    return observer;
}
} // namespace

void SetProgramStartObserver(std::function<void(const QString &, const QStringList &)> observer)
{
    startObserver() = std::move(observer);
}

bool StartProgram(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached()) {
        // Calling an empty std::function would throw, so the observer is tested first.
        if (startObserver())
            startObserver()(program, arguments);
        return true;
    }
    if (error)
        *error = process.errorString();
    return false;
}

bool StartHelper(const QString &helperPath, const QString &filePath, QString *error)
{
    QString program;
    QStringList arguments;
    // When no file is called "viewer -n", the text splits into the program "viewer" and the
    // argument "-n", and the file's path follows as the last argument.
    if (QFileInfo(helperPath).isFile()) {
        program = helperPath; // a path with blanks in it is still one program
    } else {
        arguments = QProcess::splitCommand(helperPath);
        if (!arguments.isEmpty())
            program = arguments.takeFirst();
    }
    if (program.isEmpty()) {
        // Never run the file itself in the helper's place.
        if (error)
            *error = QStringLiteral("No helper program is set up");
        return false;
    }
    arguments.append(filePath);
    return StartProgram(program, arguments, error);
}
