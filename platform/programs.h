// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

/// Starts a program as a process of its own, without a shell, and does not
/// wait for it. Returns false, with a description in `error`, when it
/// cannot be started.
bool StartProgram(const QString &program, const QStringList &arguments, QString *error = nullptr);

/// Starts a helper program with one file: the helper's "command line" is its
/// path, a blank and the file's path. The helper path names the program
/// (split into a program and its arguments only when the whole text names no
/// file); the file's path is passed as one argument, unchanged. An empty
/// helper path starts nothing and counts as a failure.
bool StartHelper(const QString &helperPath, const QString &filePath, QString *error = nullptr);

/// Called with every program that was started, in the order of starting
/// (tests: the order of helpers that run side by side is not observable
/// from the helpers themselves). An empty observer removes it.
void SetProgramStartObserver(std::function<void(const QString &, const QStringList &)> observer);
