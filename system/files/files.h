// SPDX-License-Identifier: MIT
#pragma once

#include "system/files/largefiles.h"
#include "system/names/filepath.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

/// The system's short English words for an errno ("Permission denied").
QString ErrnoText(int error);

/// Reads exactly `size` bytes, across short reads and interruptions; false
/// at an error or the end of the file before that.
bool ReadFully(int fd, void *data, size_t size);
/// The whole of the regular file at `path` (links followed), when it holds
/// at most `mostBytes` bytes; nullopt otherwise, with the errno in `error` (EFBIG
/// for a larger file, EINVAL for anything but a regular file). May block on
/// a hung mount: never for the window's thread.
std::optional<QByteArray> ReadRegularFile(const FilePath &path, qint64 mostBytes,
                                          int *error = nullptr);
/// Whether `path` is a regular file (links followed) that this process can
/// open to read: what a player is about to open. May block on a hung mount:
/// never for the window's thread.
bool OpensToRead(const FilePath &path);
/// Writes all of `data`, across short writes and interruptions.
bool WriteFully(int fd, const QByteArray &data);

/// The file a write to `path` lands in: `path` with its symbolic links
/// followed (a missing file, or a link to one not yet made, is the place
/// itself). False, with why in `error`, when a link cannot be followed or
/// the place holds anything but a regular file (a device, a FIFO).
bool FollowLinksToFile(const FilePath &path, FilePath *target, QString *error);

/// The user's home folder as the bytes of its path: $HOME, else the
/// account's own as the system keeps it, else "/". A home folder need not
/// be UTF-8, so it never passes through text.
QByteArray HomeFolderBytes();

/// One of the desktop's base folders, by its bytes: $`variable` when it
/// holds an absolute path (a relative one is to be ignored, as the base
/// directories are told to), else `underHome` below the home folder
/// ("/.config", "/.cache").
FilePath BaseFolder(const char *variable, const QByteArray &underHome);

/// Creates a folder and those above it, by their bytes; `mode` is what the
/// new ones are made with, less the umask.
bool MakeFolders(const FilePath &folder, QString *error, unsigned mode = 0777);

/// Opens a folder that is the program's own (a cache folder), made 0700
/// when missing and `make` says so: never through a link, and only when this
/// user owns it. Group and others lose any rights they had on it; rights the
/// user took from it are left as they are. The descriptor, or -1 with why
/// in `error`.
int OpenOwnFolder(const FilePath &folder, bool make, QString *error);

/// ReplaceFileAtomically, for the file `name` in a folder opened so.
bool ReplaceFileAtomicallyAt(int folderFd, const QByteArray &name, const QByteArray &data,
                             QString *error, std::optional<unsigned> mode = std::nullopt);

/// Makes a write past the process's file-size limit fail with EFBIG rather
/// than end the program with SIGXFSZ. Once, as the process starts and before
/// any thread: what a signal does is the whole process's, and threads that
/// set it and put it back around their writes could leave it wrong.
void IgnoreFileSizeSignal();

/// Replaces `target` with `data` atomically, its permissions kept (or, with
/// `mode`, set so before the file has its name): a crash, a full disk or a
/// file-size limit (see IgnoreFileSizeSignal) leaves the old file as it was.
/// False, with the system's reason in `error`, on failure.
bool ReplaceFileAtomically(const FilePath &target, const QByteArray &data, QString *error,
                           std::optional<unsigned> mode = std::nullopt);
