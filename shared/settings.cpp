// SPDX-License-Identifier: MIT
#include "shared/settings.h"

#include "shared/sharedstate.h"
#include "system/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <csignal>

namespace {

constexpr int SettingsLines = 7;

QString &settingsPath()
{
    static QString path;
    return path;
}

QString resolvePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/trawler/TRAWLER.INI");
}

// "A directory lookup that considers ordinary files only": a regular file
// (links followed) whose name does not mark it hidden.
bool isOrdinaryFile(const QString &path)
{
    return IsRegularFile(path) && !QFileInfo(path).fileName().startsWith(u'.');
}

// Lines are paths and patterns: taken with their exact bytes, UTF-8 or
// not, so that a path written back or handed on is the path that was read.
QString decodeLine(const QByteArray &bytes)
{
    return DecodeFileName(bytes);
}

// Reads at most `count` lines. CR LF, LF alone and CR alone each end a line;
// text after the last line end is a line too. Returns false on a read error.
bool readLines(QIODevice &file, int count, QList<QByteArray> *lines)
{
    QByteArray current;
    bool pendingCR = false;
    char chunk[4096];
    while (lines->size() < count) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        for (qint64 i = 0; i < n && lines->size() < count; ++i) {
            const char c = chunk[i];
            if (pendingCR) {
                pendingCR = false;
                if (c == '\n')
                    continue; // the LF of a CR LF
            }
            if (c == '\r' || c == '\n') {
                lines->append(current);
                current.clear();
                pendingCR = c == '\r';
            } else {
                current.append(c);
            }
        }
    }
    if (lines->size() < count && !current.isEmpty())
        lines->append(current);
    return true;
}

bool writeLines(const QStringList &values, QString *error)
{
    const QString path = SettingsFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1").arg(folder);
        return false;
    }
    QByteArray data;
    for (const QString &value : values) {
        // A line break inside a value would shift every later line: such a
        // value (a folder whose name holds one) is written as an empty line,
        // so the next start falls back to its default for it.
        if (!value.contains(u'\r') && !value.contains(u'\n'))
            data += EncodeFileName(value);
        data += "\r\n";
    }
    // Unbuffered, so that a failed write (a full disk) is seen by write()
    // itself and commit() refuses to replace the old file: through the
    // buffer, a failure at the final flush went unnoticed and a cut-off file
    // took the old one's place.
    // Under a file-size limit, a write past it would end the program with
    // SIGXFSZ; ignored, the write fails with EFBIG and is reported.
    struct sigaction ignoring = {};
    struct sigaction before = {};
    ignoring.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignoring, &before);
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                         file.write(data) == data.size() && file.commit();
    sigaction(SIGXFSZ, &before, nullptr);
    if (!written) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

QString SettingsFilePath()
{
    if (settingsPath().isEmpty())
        settingsPath() = resolvePath();
    return settingsPath();
}

void ResolveSettingsFilePath()
{
    settingsPath() = resolvePath();
}

QStringList ReadSettingsLines(int count)
{
    QStringList result;
    const QString path = SettingsFilePath();
    if (!isOrdinaryFile(path))
        return result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    QList<QByteArray> lines;
    readLines(file, count, &lines);
    for (const QByteArray &line : std::as_const(lines))
        result.append(decodeLine(line));
    return result;
}

int LoadSettings()
{
    const QString path = SettingsFilePath();
    if (!isOrdinaryFile(path))
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return LoadSettingsFrom(file);
}

int LoadSettingsFrom(QIODevice &file)
{
    QList<QByteArray> lines;
    const bool readOk = readLines(file, SettingsLines, &lines);

    SharedState &s = Shared();
    QString *const targets[] = {&s.ViewerPath,   &s.EditorPath, &s.ArchiverPath,
                                &s.SavedPattern, &s.SavedDrive, &s.SavedDirectory};
    // Each line is assigned as it is read, so a short file leaves its lines set.
    for (int i = 0; i < lines.size(); ++i) {
        const QString text = decodeLine(lines.at(i));
        if (i < 6)
            *targets[i] = text;
        else
            s.SavedTypeIndex.setText(text);
    }
    return readOk && lines.size() == SettingsLines ? 1 : 0;
}

bool WriteSettings(const QString &viewer, const QString &editor, const QString &archiver,
                   QString *error)
{
    const SharedState &s = Shared();
    return writeLines({viewer, editor, archiver, s.SavedPattern, s.SavedDrive, s.SavedDirectory,
                       s.SavedTypeIndex.toLine()},
                      error);
}

bool WriteSettings(QString *error)
{
    const SharedState &s = Shared();
    return WriteSettings(s.ViewerPath, s.EditorPath, s.ArchiverPath, error);
}
