// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QString>

class QMimeData;
class QUrl;

/// A file name or path as the bytes the kernel gave, whatever they are:
/// most names are UTF-8, some are not, and each must still be listed,
/// entered, opened and handed on exactly. It turns into something else only
/// at an edge: text to show, a URL for drags and the media service, an
/// argument for a child process, or the control text that the lists and
/// boxes hold (which gives back the same bytes).
class FilePath
{
public:
    FilePath() = default;
    /// The bytes as the kernel or a file gave them.
    static FilePath fromLocalBytes(const QByteArray &bytes) { return FilePath(bytes); }
    /// From the text a control holds (see text()): exact bytes back.
    static FilePath fromText(const QString &text);
    /// The local file a "file:" URL names, with the exact bytes its percent
    /// escapes stand for; empty for any other URL.
    static FilePath fromUrl(const QUrl &url);
    /// The process's working folder, read as bytes (getcwd); empty when it
    /// cannot be read.
    static FilePath workingFolder();

    bool isEmpty() const { return m_bytes.isEmpty(); }
    bool isAbsolute() const { return m_bytes.startsWith('/'); }
    bool isRoot() const { return m_bytes == "/"; }

    /// For the system's calls and a child process's arguments.
    const QByteArray &localBytes() const { return m_bytes; }
    const char *localPath() const { return m_bytes.constData(); }

    /// The text the lists and boxes hold: UTF-8 decoded, each byte that is
    /// not UTF-8 kept as one of U+DC80..U+DCFF, so fromText() gives the
    /// bytes back.
    QString text() const;
    /// The text to show a person: each byte that is not UTF-8 as U+FFFD.
    QString displayText() const;
    /// A "file:" URL, each byte that is not UTF-8 percent-encoded; relative
    /// paths are taken from the working folder first.
    QUrl url() const;

    /// The last part's bytes ("c.txt" of "/a/b/c.txt"; "/" for the root).
    QByteArray baseName() const;
    /// The same as control text.
    QString name() const;
    /// The folder that holds it ("/a/b" of "/a/b/c.txt", "/" of "/a"); the
    /// root is its own parent, and a bare name has none (empty).
    FilePath parent() const;
    /// The path of `name` inside this folder: the one rule for joining a
    /// folder and a name. A folder that already ends in "/" (the root) takes
    /// the name directly, any other gets one "/" between them.
    FilePath child(QByteArrayView name) const;
    FilePath child(const QByteArray &name) const { return child(QByteArrayView(name)); }
    FilePath child(const QString &nameText) const;
    /// Relative paths taken from the working folder; absolute ones as they are.
    FilePath absolute() const;
    /// True when `other` is this path or lies below it, part by part (a
    /// mount path and the paths on it, for instance).
    bool isPrefixOf(const FilePath &other) const;

    friend bool operator==(const FilePath &a, const FilePath &b) { return a.m_bytes == b.m_bytes; }
    friend bool operator!=(const FilePath &a, const FilePath &b) { return a.m_bytes != b.m_bytes; }
    friend size_t qHash(const FilePath &p, size_t seed = 0) { return qHash(p.m_bytes, seed); }

private:
    explicit FilePath(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    QByteArray m_bytes;
};

Q_DECLARE_METATYPE(FilePath)

/// Whether the path names a regular file (links followed).
bool IsRegularFile(const FilePath &path);
/// Whether the path names a regular file the user may read.
bool IsReadableFile(const FilePath &path);
/// Whether the path names a folder (links followed).
bool IsDirectory(const FilePath &path);

/// What a drag or a copy of files carries: a "text/uri-list" of file URLs
/// with every name's exact bytes percent-encoded, and the paths as
/// "text/plain", one a line (a byte that is not UTF-8 as U+FFFD).
QMimeData *FilesMimeData(const QList<FilePath> &paths);
