// SPDX-License-Identifier: MIT
#include "platform/mediacontrol.h"

#include "platform/filenames.h"
#include "platform/sound.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

#include <optional>

namespace {

/// A video's own window; closing it stops the playback.
class VideoWindow : public QVideoWidget
{
public:
    explicit VideoWindow(QMediaPlayer *player) : m_player(player)
    {
        // Closing deletes the window, which turns the backend's m_window null, so the next play of
        // a video builds a new one.
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (m_player)
            m_player->stop();
        QVideoWidget::closeEvent(event);
    }

private:
    // Turns null when the player is destroyed, so closing the window after that does not touch it.
    QPointer<QMediaPlayer> m_player;
};

// Holds one player, its audio output and, once a video has been played, its window. A null
// m_player is what play reports as MediaNotOpen; a failed load returns to that state through
// close.
class PlayerBackend : public MediaBackend
{
public:
    ~PlayerBackend() override { close(); }

    int open(const QString &path) override
    {
        const QFileInfo info(path);
        if (!IsReadableFile(path))
            return MediaFileNotFound;
        m_player = std::make_unique<QMediaPlayer>();
        m_audio = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_audio.get());
        m_title = DisplayFileName(info.fileName());

        // Loading finishes before "open" returns, so that a file the media
        // service cannot load fails here, as the callers expect.
        QEventLoop loop;
        // Limits the wait to five seconds; a file still loading by then is closed and reported as
        // MediaCannotOpen.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, &loop,
                         [&loop](QMediaPlayer::MediaStatus s) {
                             if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::InvalidMedia)
                                 loop.quit();
                         });
        QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
        m_player->setSource(FileUrl(info.absoluteFilePath()));
        // The load may already have succeeded or failed inside setSource. Its signal would then
        // have told a loop to quit that was not yet running, which has no effect, and exec would
        // sit out the whole timer.
        if (m_player->mediaStatus() != QMediaPlayer::LoadedMedia &&
            m_player->error() == QMediaPlayer::NoError) {
            const UserInputBlocker blockInput;
            loop.exec();
        }
        if (m_player->mediaStatus() != QMediaPlayer::LoadedMedia ||
            m_player->error() != QMediaPlayer::NoError) {
            close();
            return MediaCannotOpen;
        }
        return MediaOk;
    }

    int play() override
    {
        if (!m_player)
            return MediaNotOpen;
        if (m_player->hasVideo()) {
            if (!m_window) {
                m_window = new VideoWindow(m_player.get());
                m_window->setWindowTitle(m_title);
                m_window->resize(320, 240);
                m_player->setVideoOutput(m_window.data());
            }
            m_window->show();
            m_window->raise();
        }
        // Each play starts from the beginning, even when the last one was stopped midway.
        m_player->setPosition(0);
        m_player->play();
        return m_player->error() == QMediaPlayer::NoError ? MediaOk : MediaCannotPlay;
    }

    void close() override
    {
        if (m_player)
            m_player->stop();
        // The window goes before the player that draws into it. Deleting a null pointer does
        // nothing, so close can be called repeatedly, as happens when the destructor follows an
        // earlier close.
        delete m_window.data();
        m_player.reset();
        m_audio.reset();
    }

private:
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_audio;
    QPointer<VideoWindow> m_window;
    QString m_title;
};

} // namespace

std::unique_ptr<MediaBackend> CreatePlayerBackend()
{
    return std::make_unique<PlayerBackend>();
}

MediaControl::MediaControl(std::unique_ptr<MediaBackend> backend) : m_backend(std::move(backend)) {}

MediaControl::~MediaControl() = default;

void MediaControl::setBackend(std::unique_ptr<MediaBackend> backend)
{
    // Only an open alias leaves something to close. The alias is then cleared, so that a later
    // play or close does not reach a new backend on which nothing was opened.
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
    // A word that would run past the trimmed end does not match. What stands beside the word is
    // not looked at here, so the blanks around it are tested separately.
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
    // In "open /a b.wav alias snd" the path begins at 5, the last word at 20 and the blank before
    // it at 19, so "alias" has to stand at 14. Dropping the blank before that ends the path at 13,
    // which leaves "/a b.wav".
    qsizetype aliasBegin = end; // the last word
    while (aliasBegin > pathBegin && !command[aliasBegin - 1].isSpace())
        --aliasBegin;
    qsizetype keywordEnd = aliasBegin;
    while (keywordEnd > pathBegin && command[keywordEnd - 1].isSpace())
        --keywordEnd;
    if (aliasBegin == end || keywordEnd == aliasBegin ||
        !isWord(keywordEnd - 5, QLatin1StringView("alias")))
        return {};
    qsizetype pathEnd = keywordEnd - 5;
    // A blank must part the path from the keyword: "open xalias snd" fails here, and so does "open
    // alias snd", which leaves no path at all.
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

// The open form is tried first, because its path may hold blanks that the two-word split below
// cannot handle. One alias is open at a time, and play and close must name it, in upper or lower
// case.
int MediaControl::sendString(const QString &command)
{
    if (!m_backend)
        m_backend = CreatePlayerBackend();

    if (const std::optional<OpenCommand> open = parseOpenCommand(command)) {
        // Even a different alias is refused until the open one has been closed.
        if (!m_alias.isEmpty())
            return MediaAliasInUse;
        const int result = m_backend->open(open->path);
        // The alias is kept only after a success, so a failed open can be tried again at once.
        if (result == MediaOk)
            m_alias = open->alias;
        return result;
    }

    // A malformed open command also arrives here and comes back as MediaUnknownCommand, since its
    // verb is neither close nor play.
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
    // The static initialiser registers the routine once, however often this function is called.
    // The routine runs while the application object is being destroyed; passing an empty backend
    // closes an open alias and destroys the player.
    static const bool cleanupRegistered = [] {
        // The alias stays open while the program runs; the player goes away
        // with the application object, not after it.
        qAddPostRoutine([] { SharedMediaControl().setBackend({}); });
        return true;
    }();
    Q_UNUSED(cleanupRegistered);
    return control;
}
