// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

/// File names and paths on Linux are bytes, most of them UTF-8. A name that
/// is valid UTF-8 decodes to its text. Each byte of a name that is not
/// valid UTF-8 becomes one of the code units U+DC80..U+DCFF, which no valid
/// text holds, so that EncodeFileName gives back exactly the bytes that were
/// read: a file listed can always be opened, entered and handed on.
QString DecodeFileName(const char *bytes, qsizetype size);
QString DecodeFileName(const QByteArray &bytes);
QByteArray EncodeFileName(const QString &name);

/// Whether a name is hidden: the one rule, a name that starts with ".".
inline bool IsHiddenName(const char *name)
{
    return name[0] == '.';
}
inline bool IsHiddenName(QByteArrayView name)
{
    return name.startsWith('.');
}
inline bool IsHiddenName(const QByteArray &name)
{
    return name.startsWith('.');
}
inline bool IsHiddenName(QStringView name)
{
    return name.startsWith(u'.');
}

/// The text to show for a name: each byte that was not UTF-8 as U+FFFD.
QString DisplayFileName(const QString &name);
/// The same, drawn on one line (a list's row, a window's title): each
/// control character written as its escape, as ls -b writes them ("\n",
/// "\t", "\r", "\033"), and a line or paragraph separator as "\u2028" or
/// "\u2029", so that no name is drawn cut short, nor with a character
/// missing. (A backslash of the name's own is drawn as it is.)
QString OneLineFileName(const QString &name);
