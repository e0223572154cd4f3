// SPDX-License-Identifier: MIT
#include "shared/settings.h"

#include "shared/sharedstate.h"
#include "system/files/files.h"
#include "system/names/filenames.h"
#include "system/names/filepath.h"
#include "system/threads/taskbeside.h"

#include <QFile>

#include <array>
#include <climits>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int SettingsLines = 7;
constexpr int HelperLines = 3; // lines 1 to 3 are the setup dialog's, 4 to 7 the browser's

// Every line is a path, a pattern, a drive or a number: one longer than the
// system's longest path is no value of ours. It is still kept as it stands,
// so that a write does not lose it, up to a size no settings file reaches.
constexpr qsizetype MaxLineBytes = PATH_MAX;
constexpr qsizetype MaxKeptLineBytes = 1 << 20;

/// The lines as this program last read or wrote them: a writer keeps the
/// lines it does not own as another instance has written them since.
/// Unset until the first read; an unset line was not in the file.
using Lines = std::array<std::optional<QByteArray>, SettingsLines>;

struct SettingsFile
{
    FilePath path;
    std::optional<Lines> seen;
};

SettingsFile &settingsFile()
{
    static SettingsFile file;
    return file;
}

FilePath resolvePath()
{
    return ConfigurationFolder().child(QByteArrayLiteral("trawler/TRAWLER.INI"));
}

const FilePath &settingsPath()
{
    SettingsFile &f = settingsFile();
    if (f.path.isEmpty())
        f.path = resolvePath();
    return f.path;
}

// "A directory lookup that considers ordinary files only": a regular file
// (links followed) whose name does not mark it hidden.
bool isOrdinaryFile(const FilePath &path)
{
    return IsRegularFile(path) && !IsHiddenName(path.baseName());
}

using ReadEnd = SettingsFileRead::End;

// Whether a line read is too long to be a value (see MaxLineBytes).
bool isValue(const QByteArray &line)
{
    return line.size() <= MaxLineBytes;
}

// Reads at most `count` lines. CR LF, LF alone and CR alone each end a line;
// text after the last line end is a line too.
ReadEnd readLines(QIODevice &file, int count, QList<QByteArray> *lines)
{
    QByteArray current;
    bool pendingCR = false;
    char chunk[4096];
    while (lines->size() < count) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0)
            return ReadEnd::ReadError;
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
            } else if (current.size() == MaxKeptLineBytes) {
                return ReadEnd::LineTooLong;
            } else {
                current.append(c);
            }
        }
    }
    if (lines->size() < count && !current.isEmpty())
        lines->append(current);
    return ReadEnd::Complete;
}

// Opens the settings file, by its bytes, when it is an ordinary file; a
// FIFO put in its place must not block the program.
bool openSettingsFile(const FilePath &path, QFile &file)
{
    if (!isOrdinaryFile(path))
        return false;
    const int fd = open(path.localPath(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    if (fd >= 0)
        close(fd);
    return false;
}

void remember(const QList<QByteArray> &lines)
{
    Lines seen;
    for (int i = 0; i < SettingsLines && i < lines.size(); ++i)
        seen[size_t(i)] = lines.at(i);
    settingsFile().seen = seen;
}

// What a write did: the lines it wrote, or why it failed.
struct Written
{
    bool ok = false;
    QString error;
    QList<QByteArray> lines;
};

// The file's lines as they are now, up to the first that cannot be read.
QList<QByteArray> readFileLines(const FilePath &path, int count)
{
    QList<QByteArray> lines;
    QFile file;
    if (openSettingsFile(path, file))
        readLines(file, count, &lines);
    return lines;
}

// One writer for both: `owned` are the writer's own lines. The others are
// taken as another instance has written them since this one read the file
// (read again just before writing), so that Quit keeps a setup made
// elsewhere and setup keeps another window's state. The write itself, which
// may wait for the disk, touches nothing the window holds: it may run
// beside the window.
std::function<Written()> linesWriter(const QStringList &values, int ownedFirst, int ownedLast)
{
    QList<QByteArray> lines;
    for (const QString &value : values) {
        // A line break inside a value would shift every later line: such a
        // value (a folder whose name holds one) is written as an empty line,
        // so the next start falls back to its default for it.
        lines.append(value.contains(u'\r') || value.contains(u'\n') ? QByteArray()
                                                                    : EncodeFileName(value));
    }
    return [path = settingsPath(), seen = settingsFile().seen, lines, ownedFirst, ownedLast] {
        Written written;
        written.lines = lines;
        // The file a write replaces: the settings path with its links
        // followed (a dotfile kept in a repository and linked stays linked).
        FilePath target;
        if (!FollowLinksToFile(path, &target, &written.error) ||
            !MakeFolders(target.parent(), &written.error))
            return written;
        if (seen) {
            const QList<QByteArray> now = readFileLines(path, SettingsLines);
            for (int i = 0; i < now.size(); ++i) {
                const bool owned = i + 1 >= ownedFirst && i + 1 <= ownedLast;
                // A line too long to be read as a value stays as it stands too.
                if (!owned && ((*seen)[size_t(i)] != now.at(i) || !isValue(now.at(i))))
                    written.lines[i] = now.at(i);
            }
        }
        QByteArray data;
        for (const QByteArray &line : std::as_const(written.lines))
            data += line + "\r\n";
        written.ok = ReplaceFileAtomically(target, data, &written.error);
        return written;
    };
}

// Takes what a write did; false with `error` said when it failed.
bool tookWrite(const Written &written, QString *error)
{
    if (!written.ok) {
        if (error)
            *error = written.error;
        return false;
    }
    remember(written.lines);
    return true;
}

// The seven values with these helpers: setup's write owns the helpers'
// lines (the ones given), Quit's the browser's (the shared state's).
std::function<Written()> settingsWriter(const QString &viewer, const QString &editor,
                                        const QString &archiver, bool helpersOwned)
{
    const SharedState &s = Shared();
    return linesWriter({viewer, editor, archiver, s.SavedPattern, s.SavedDrive, s.SavedDirectory,
                        s.SavedTypeIndex.toLine()},
                       helpersOwned ? 1 : HelperLines + 1,
                       helpersOwned ? HelperLines : SettingsLines);
}

// Quit's write: the browser's lines, the helpers as they stand.
std::function<Written()> browserWriter()
{
    const SharedState &s = Shared();
    return settingsWriter(s.ViewerPath, s.EditorPath, s.ArchiverPath, false);
}

// A write beside the window, waited for up to `waitMilliseconds`.
bool writeWaiting(std::function<Written()> writer, int waitMilliseconds, QString *error)
{
    TaskBeside<Written> writing(std::move(writer), waitMilliseconds, [](Written) {});
    if (std::optional<Written> written = writing.takeAnswer())
        return tookWrite(*written, error);
    if (error)
        *error = QStringLiteral("It does not answer: its folder may be on a share that has "
                                "stopped answering.");
    return false;
}

} // namespace

FilePath ConfigurationFolder()
{
    return BaseFolder("XDG_CONFIG_HOME", "/.config");
}

QString SettingsFilePath()
{
    return settingsPath().text();
}

void ResolveSettingsFilePath()
{
    settingsFile() = {resolvePath(), std::nullopt};
}

QStringList ReadSettingsLines(int count)
{
    return SettingsLinesReader(count)();
}

std::function<QStringList()> SettingsLinesReader(int count)
{
    return [path = settingsPath(), count] {
        QStringList result;
        for (const QByteArray &line : readFileLines(path, count))
            // Exact bytes: paths, UTF-8 or not; a line too long to be one is no value.
            result.append(isValue(line) ? DecodeFileName(line) : QString());
        return result;
    };
}

bool LoadSettingsAsLastWritten(QString *problem)
{
    SettingsFileRead read;
    read.opened = true;
    if (const std::optional<Lines> &seen = settingsFile().seen)
        for (const std::optional<QByteArray> &line : *seen)
            if (line)
                read.lines.append(*line);
    return LoadSettingsRead(read, problem);
}

bool LoadSettings(QString *problem)
{
    return LoadSettingsRead(SettingsFileReader()(), problem);
}

bool LoadSettingsFrom(QIODevice &file, QString *problem)
{
    SettingsFileRead read;
    read.opened = true;
    read.end = readLines(file, SettingsLines, &read.lines);
    return LoadSettingsRead(read, problem);
}

std::function<SettingsFileRead()> SettingsFileReader()
{
    return [path = settingsPath()] {
        SettingsFileRead read;
        QFile file;
        read.opened = openSettingsFile(path, file);
        if (read.opened)
            read.end = readLines(file, SettingsLines, &read.lines);
        return read;
    };
}

bool LoadSettingsRead(const SettingsFileRead &read, QString *problem)
{
    if (!read.opened) {
        settingsFile().seen = Lines(); // read: nothing there
        return false;
    }
    const QList<QByteArray> &lines = read.lines;
    const ReadEnd end = read.end;
    remember(lines);
    // The first line that could not be read, told before setup opens: the
    // lines around it are kept, and a write keeps it as it stands.
    int unreadable = 0;
    for (int i = 0; i < lines.size() && !unreadable; ++i)
        unreadable = isValue(lines.at(i)) ? 0 : i + 1;
    if (end == ReadEnd::LineTooLong && !unreadable)
        unreadable = int(lines.size()) + 1;
    if (problem && unreadable) {
        *problem = QStringLiteral("Line %1 of the settings file %2 could not be read: it is "
                                  "longer than %3 bytes. The other lines are kept.")
                       .arg(unreadable)
                       .arg(DisplayFileName(SettingsFilePath()))
                       .arg(MaxLineBytes);
    }

    SharedState &s = Shared();
    QString *const targets[] = {&s.ViewerPath,   &s.EditorPath, &s.ArchiverPath,
                                &s.SavedPattern, &s.SavedDrive, &s.SavedDirectory};
    // Each line is assigned as it is read, so a short file leaves its lines set.
    for (int i = 0; i < lines.size(); ++i) {
        if (!isValue(lines.at(i)))
            continue;
        const QString text = DecodeFileName(lines.at(i));
        if (i < 6)
            *targets[i] = text;
        else
            s.SavedTypeIndex.setText(text);
    }
    // A browser's line that is no value is said, and left unset: setup keeps
    // the lines it does not own, so it could never mend one, and sending the
    // user back to it would never end. A helper's line is setup's to mend.
    const bool helpersRead = !unreadable || unreadable > HelperLines;
    return helpersRead && (end == ReadEnd::LineTooLong ||
                           (end == ReadEnd::Complete && lines.size() == SettingsLines));
}

bool WriteSettings(const QString &viewer, const QString &editor, const QString &archiver,
                   QString *error)
{
    return tookWrite(settingsWriter(viewer, editor, archiver, true)(), error);
}

bool WriteSettings(QString *error)
{
    return tookWrite(browserWriter()(), error);
}

bool WriteSettingsWaiting(int waitMilliseconds, QString *error)
{
    return writeWaiting(browserWriter(), waitMilliseconds, error);
}

bool WriteSettingsWaiting(const QString &viewer, const QString &editor, const QString &archiver,
                          int waitMilliseconds, QString *error)
{
    return writeWaiting(settingsWriter(viewer, editor, archiver, true), waitMilliseconds, error);
}
