// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/// File names and paths on Linux are bytes, most of them UTF-8. A name that
/// is valid UTF-8 decodes to its text. Each byte of a name that is not
/// valid UTF-8 becomes one of the code units U+DC80..U+DCFF, which no valid
/// text holds, so that EncodeFileName gives back exactly the bytes that were
/// read: a file listed can always be opened, entered and handed on.
QString DecodeFileName(const char *bytes, qsizetype size);
QString DecodeFileName(const QByteArray &bytes);
QByteArray EncodeFileName(const QString &name);

/// The text to show for a name: each byte that was not UTF-8 as U+FFFD.
QString DisplayFileName(const QString &name);

/// Whether `path` names a regular file (links followed), by its exact bytes.
bool IsRegularFile(const QString &path);
/// Whether `path` names a regular file the user may read.
bool IsReadableFile(const QString &path);

class QUrl;
/// A file URL for an absolute path that keeps its exact bytes (each byte
/// that is not UTF-8 percent-encoded), for the media services.
QUrl FileUrl(const QString &absolutePath);
/// The local path a file URL names, with the exact bytes its percent
/// escapes stand for (a dropped file whose name is not UTF-8).
QString LocalPathOf(const QUrl &url);

class QMimeData;
/// What a drag of files out of a list carries: a "text/uri-list" of file
/// URLs with every name's exact bytes percent-encoded, and the paths as
/// "text/plain", one a line (a byte that is not UTF-8 as U+FFFD).
QMimeData *FilesMimeData(const QStringList &absolutePaths);
