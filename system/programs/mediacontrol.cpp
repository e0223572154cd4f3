// SPDX-License-Identifier: MIT
#include "system/programs/mediacontrol.h"

#include <QCoreApplication>
#include <QStringList>

#include <optional>

// Text commands become calls on one exchangeable back end, with at most one alias open at a time.
// A command is first tried as an open, and otherwise must be a two-word close or play. The alias
// text is the only record that something is open: it is set after an open succeeds and emptied by
// a close or a change of back end. The shared instance gives up its back end when the application
// object goes away.
MediaControl::MediaControl(std::unique_ptr<MediaBackend> backend) : m_backend(std::move(backend)) {}

MediaControl::~MediaControl() = default;

void MediaControl::setBackend(std::unique_ptr<MediaBackend> backend)
{
    // The old back end is told to close only while an alias is open. Passing an empty pointer
    // leaves none, and sendString then answers MediaNotOpen to every command.
    if (m_backend && !m_alias.isEmpty())
        m_backend->close();
    m_alias.clear();
    m_backend = std::move(backend);
}

namespace {

struct OpenCommand
{
    QString path, alias;
};

// "open <path> alias <name>", words in any case: the path is everything
// between the blanks after "open" and those before the last "alias", so it
// may hold blanks, line breaks and the word "alias" itself. One pass from
// each end, however many blanks there are.
std::optional<OpenCommand> parseOpenCommand(QStringView command)
{
    qsizetype begin = 0, end = command.size();
    while (begin < end && command[begin].isSpace())
        ++begin;
    while (end > begin && command[end - 1].isSpace())
        --end;
    // The bounds are tested before the text is read, so a caller may pass a position that falls
    // before the start, as keywordEnd - 5 can.
    auto isWord = [&](qsizetype at, QLatin1StringView word) {
        return at >= begin && at + word.size() <= end &&
               command.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
    };
    if (!isWord(begin, QLatin1StringView("open")))
        return {};
    qsizetype pathBegin = begin + 4;
    if (pathBegin >= end || !command[pathBegin].isSpace())
        return {};
    while (pathBegin < end && command[pathBegin].isSpace())
        ++pathBegin;
    qsizetype aliasBegin = end; // the last word
    while (aliasBegin > pathBegin && !command[aliasBegin - 1].isSpace())
        --aliasBegin;
    qsizetype keywordEnd = aliasBegin;
    while (keywordEnd > pathBegin && command[keywordEnd - 1].isSpace())
        --keywordEnd;
    // With a single word after "open", as in "open a.wav", the word is taken as the alias and
    // nothing is left before it, so keywordEnd equals aliasBegin.
    if (aliasBegin == end || keywordEnd == aliasBegin ||
        !isWord(keywordEnd - 5, QLatin1StringView("alias")))
        return {};
    // In "open /a b.wav alias m", pathBegin is 5, aliasBegin 20 and keywordEnd 19; pathEnd starts
    // at 14 and drops to 13, giving the eight characters "/a b.wav".
    qsizetype pathEnd = keywordEnd - 5;
    if (pathEnd <= pathBegin || !command[pathEnd - 1].isSpace())
        return {};
    while (pathEnd > pathBegin && command[pathEnd - 1].isSpace())
        --pathEnd;
    if (pathEnd == pathBegin)
        return {};
    return OpenCommand{command.mid(pathBegin, pathEnd - pathBegin).toString(),
                       command.mid(aliasBegin, end - aliasBegin).toString()};
}

} // namespace

int MediaControl::sendString(const QString &command)
{
    if (!m_backend)
        return MediaNotOpen; // no media service to send it to
    if (const std::optional<OpenCommand> open = parseOpenCommand(command)) {
        // Any open alias blocks a new open, even one of the same name; it has to be closed first.
        if (!m_alias.isEmpty())
            return MediaAliasInUse;
        const int result = m_backend->open(open->path);
        // A failed open leaves the alias empty, so another open can follow without a close.
        if (result == MediaOk)
            m_alias = open->alias;
        return result;
    }

    // Two words are enough here, because an alias is the last word of its open command and so
    // holds no blanks. A malformed open also ends up here and is answered as unknown.
    const QStringList words = command.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.size() != 2)
        return MediaUnknownCommand;
    const QString verb = words.at(0).toLower();
    if (verb != u"close" && verb != u"play")
        return MediaUnknownCommand;
    if (m_alias.isEmpty() || words.at(1).compare(m_alias, Qt::CaseInsensitive) != 0)
        return MediaNotOpen;
    if (verb == u"play")
        return m_backend->play();
    m_backend->close();
    m_alias.clear();
    return MediaOk;
}

QString MediaControl::errorString(int code)
{
    switch (code) {
    case MediaOk:
        return QStringLiteral("The specified command was carried out.");
    case MediaUnknownCommand:
        return QStringLiteral("Unknown command. Check the command name.");
    case MediaNotOpen:
        return QStringLiteral("The specified device is not open or is not recognized.");
    case MediaCannotOpen:
        return QStringLiteral(
            "The media service cannot open this file. It may be damaged or of an unknown format.");
    case MediaFileNotFound:
        return QStringLiteral(
            "Cannot find the specified file. Make sure the path and file name are correct.");
    case MediaCannotPlay:
        return QStringLiteral("The media cannot be played.");
    case MediaAliasInUse:
        return QStringLiteral(
            "The specified alias is already being used in this program. Use a unique alias.");
    default:
        return QStringLiteral("Unknown media error %1.").arg(code);
    }
}

MediaControl &SharedMediaControl()
{
    static MediaControl control;
    // A static's initializer runs once, so the routine is registered on the first call and not
    // again on later ones.
    static const bool cleanupRegistered = [] {
        // The alias stays open while the program runs; the player goes away
        // with the application object, not after it.
        qAddPostRoutine([] { SharedMediaControl().setBackend({}); });
        return true;
    }();
    Q_UNUSED(cleanupRegistered);
    return control;
}
