// SPDX-License-Identifier: MIT
#pragma once

#include "system/names/filepath.h"
#include <QByteArray>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

/// $XDG_CONFIG_HOME, or ~/.config when it is unset or not an absolute path:
/// the folder the settings folder lies in, where the toolkit looks for its
/// own configuration too.
FilePath ConfigurationFolder();
/// The settings file's path, resolved once: $XDG_CONFIG_HOME/trawler/TRAWLER.INI,
/// or ~/.config/trawler/TRAWLER.INI when XDG_CONFIG_HOME is unset or empty.
QString SettingsFilePath();
/// Resolves the path again from the environment (tests that move XDG_CONFIG_HOME).
void ResolveSettingsFilePath();

/// Reads the seven lines into the shared settings values. True when the
/// file exists and all seven lines were read, false otherwise; lines read before
/// a failure keep their new values. A line longer than the system's longest
/// path is no value: it stays empty, the lines after it are read, `problem`
/// says which line it was, and a write keeps that line as it stands unless
/// the writer owns it. It is a failure among the helpers' lines (setup's
/// to mend), not among the browser's.
bool LoadSettings(QString *problem = nullptr);
class QIODevice;
/// The same from an open device (the file, or bytes in memory).
bool LoadSettingsFrom(QIODevice &device, QString *problem = nullptr);

/// What one read of the settings file found.
struct SettingsFileRead
{
    enum class End
    {
        Complete,    // seven lines, or the end of the file
        ReadError,   // the device failed
        LineTooLong, // a line beyond all reason: it and what follows are not read
    };
    bool opened = false;     // an ordinary file was there, and opened
    QList<QByteArray> lines; // as read, up to seven
    End end = End::Complete;
};
/// A read of the settings file at the path as it is resolved now. It may
/// wait for the disk (a home folder on a share), so it is run beside the
/// window; it touches nothing the window holds.
std::function<SettingsFileRead()> SettingsFileReader();
/// Takes what a read found into the shared values, as LoadSettings does.
bool LoadSettingsRead(const SettingsFileRead &read, QString *problem = nullptr);

/// Reads up to `count` lines of the settings file (the setup dialog's boxes);
/// fewer when the file is missing or short, or a line is too long to be a value.
QStringList ReadSettingsLines(int count);
/// The same read at the path as it is resolved now, to run beside the
/// window (the file may sit on a share that has stopped answering).
std::function<QStringList()> SettingsLinesReader(int count);

/// The writing rule shared by both writers: the seven shared values, one per
/// line, each followed by CR LF. The file is replaced atomically, so a failed
/// write leaves the previous file whole, and its folder is created when
/// missing. A link to a regular file is written through; a settings file
/// that is (or links to) anything but a regular file is never replaced.
/// Returns false with a description in `error` when it fails.
///
/// "Quit" owns lines 4 to 7 (the browser's state), the setup dialog lines 1
/// to 3 (the helpers): a line the writer does not own that another instance
/// has changed in the file since this one read it is kept as it now is.
bool WriteSettings(QString *error = nullptr);
/// Quit's write, the same, made beside the window and waited for up to
/// `waitMilliseconds`: a settings file on a share that has stopped
/// answering must not keep the program from ending. False, with `error`
/// said, when the write failed or has not answered by then. An unanswered
/// write is let go of: it may still end while the program runs, and the
/// file, replaced atomically, is whole either way.
bool WriteSettingsWaiting(int waitMilliseconds, QString *error = nullptr);
/// Setup's Ok's write, the same way.
bool WriteSettingsWaiting(const QString &viewer, const QString &editor, const QString &archiver,
                          int waitMilliseconds, QString *error = nullptr);
/// How long Quit and setup's Ok wait for their write: far longer than a
/// write to any working disk or share takes.
inline constexpr int WriteWaitMilliseconds = 3000;
/// The settings as this program last read or wrote them, taken as LoadSettings
/// takes the file: after a write, what the file now holds, without a read.
bool LoadSettingsAsLastWritten(QString *problem = nullptr);
/// The setup dialog's form: the three helper paths given (its boxes).
bool WriteSettings(const QString &viewer, const QString &editor, const QString &archiver,
                   QString *error = nullptr);
