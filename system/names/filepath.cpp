// SPDX-License-Identifier: MIT
#include "system/names/filepath.h"

#include "system/names/filenames.h"

#include <QMimeData>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// Turns a path's bytes into the forms used at the edges (control text, display text, file URLs,
// drag data) and back, and splits and joins paths by looking for "/" in the bytes. Text is
// converted by EncodeFileName and DecodeFileName, so bytes that are not UTF-8 survive the round
// trip. Failed conversions and lookups come back as an empty path. The checks at the end ask the
// disk anew on each call.
FilePath FilePath::fromText(const QString &text)
{
    return FilePath(EncodeFileName(text));
}

FilePath FilePath::fromUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    if (!url.host().isEmpty())
        return FilePath::fromText(url.toLocalFile()); // a share: //host/path
    // The escapes are kept until this step, so "%FF" becomes the single byte 0xFF without passing
    // through text.
    return FilePath(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

FilePath FilePath::workingFolder()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()))
            return FilePath(QByteArray(buffer.data()));
        // Only ERANGE means the buffer was too small. From 4096 bytes the doubling ends with one
        // try at 2 MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2); // deeper than PATH_MAX: it happens
    }
}

QString FilePath::text() const
{
    return DecodeFileName(m_bytes);
}

QString FilePath::displayText() const
{
    return DisplayFileName(text());
}

QUrl FilePath::url() const
{
    // Separators stay as they are, and the escaped rest is plain ASCII, so Latin-1 loses nothing.
    const QByteArray encoded = absolute().m_bytes.toPercentEncoding("/");
    return QUrl(QStringLiteral("file://") + QString::fromLatin1(encoded), QUrl::StrictMode);
}

QByteArray FilePath::baseName() const
{
    if (isRoot())
        return m_bytes;
    QByteArray trimmed = m_bytes;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    // Without a slash lastIndexOf gives -1, so the whole name is taken from 0.
    return trimmed.mid(trimmed.lastIndexOf('/') + 1);
}

QString FilePath::name() const
{
    return DecodeFileName(baseName());
}

FilePath FilePath::parent() const
{
    QByteArray trimmed = m_bytes;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    if (slash < 0)
        return {};
    // For "/a" the part left of the slash would be empty, which means no path rather than the
    // root.
    if (slash == 0)
        return FilePath(QByteArrayLiteral("/"));
    return FilePath(trimmed.left(slash));
}

FilePath FilePath::child(QByteArrayView name) const
{
    // Made at its length at once: a walk makes one for every folder it reads.
    const bool slash = !m_bytes.endsWith('/');
    QByteArray joined(m_bytes.size() + qsizetype(slash) + name.size(), Qt::Uninitialized);
    char *at = joined.data();
    std::memcpy(at, m_bytes.constData(), size_t(m_bytes.size()));
    at += m_bytes.size();
    if (slash)
        *at++ = '/';
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!name.isEmpty())
        std::memcpy(at, name.data(), size_t(name.size()));
    return FilePath(std::move(joined));
}

FilePath FilePath::child(const QString &nameText) const
{
    return child(EncodeFileName(nameText));
}

FilePath FilePath::absolute() const
{
    if (isAbsolute() || isEmpty())
        return *this;
    return workingFolder().child(m_bytes);
}

bool FilePath::isPrefixOf(const FilePath &other) const
{
    if (isRoot())
        return other.isAbsolute();
    if (isEmpty() || !other.m_bytes.startsWith(m_bytes))
        return false;
    // The prefix must end at a part's boundary: "/mnt/a" holds "/mnt/a/b" but not "/mnt/ab", whose
    // byte 6 is "b".
    return other.m_bytes.size() == m_bytes.size() || other.m_bytes.at(m_bytes.size()) == '/';
}

bool IsRegularFile(const FilePath &path)
{
    struct stat st;
    return !path.isEmpty() && stat(path.localPath(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsReadableFile(const FilePath &path)
{
    return IsRegularFile(path) && access(path.localPath(), R_OK) == 0;
}

bool IsDirectory(const FilePath &path)
{
    struct stat st;
    return !path.isEmpty() && stat(path.localPath(), &st) == 0 && S_ISDIR(st.st_mode);
}

QMimeData *FilesMimeData(const QList<FilePath> &paths)
{
    // It has no owner yet: the caller must pass it on or delete it.
    auto *data = new QMimeData;
    QList<QUrl> urls;
    QStringList shown;
    for (const FilePath &path : paths) {
        urls.append(path.url());
        shown.append(path.displayText());
    }
    data->setUrls(urls);
    data->setText(shown.join(u'\n'));
    return data;
}
