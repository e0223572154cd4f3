// SPDX-License-Identifier: MIT
#include "controls/mediaplayer.h"

#include "system/files/files.h"
#include "system/names/filenames.h"
#include "system/names/filepath.h"
#include "system/threads/taskbeside.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBuffer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

namespace {

// Swallows user input to every window while it lives.
class UserInputBlocker : public QObject
{
public:
    UserInputBlocker() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            return event->spontaneous(); // the user closing a window
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

/// A video's own window; closing it stops the playback.
class VideoWindow : public QVideoWidget
{
public:
    explicit VideoWindow(QMediaPlayer *player) : m_player(player)
    {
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
    QPointer<QMediaPlayer> m_player;
};

class PlayerBackend : public MediaBackend
{
public:
    ~PlayerBackend() override { close(); }

    int open(const QString &path) override
    {
        // The path comes as the command's text; its bytes are the file's.
        const FilePath file = FilePath::fromText(path).absolute();
        if (!IsReadableFile(file))
            return MediaFileNotFound;
        m_player = std::make_unique<QMediaPlayer>();
        m_audio = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_audio.get());
        m_title = OneLineFileName(file.name());

        // Loading finishes before "open" returns, so that a file the media
        // service cannot load fails here, as the callers expect.
        m_player->setSource(file.url());
        if (m_player->mediaStatus() != QMediaPlayer::LoadedMedia &&
            m_player->error() == QMediaPlayer::NoError) {
            WaitForPlayer(
                *m_player,
                [](QMediaPlayer::MediaStatus s) {
                    return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::InvalidMedia;
                },
                5000);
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
        m_player->setPosition(0);
        m_player->play();
        return m_player->error() == QMediaPlayer::NoError ? MediaOk : MediaCannotPlay;
    }

    void close() override
    {
        if (m_player)
            m_player->stop();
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

void WaitForPlayer(QMediaPlayer &player, const std::function<bool(QMediaPlayer::MediaStatus)> &done,
                   int guard, bool guardFollowsDuration)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop,
                     [&](QMediaPlayer::MediaStatus status) {
                         if (done(status))
                             loop.quit();
                     });
    if (guardFollowsDuration)
        QObject::connect(&player, &QMediaPlayer::durationChanged, &timer,
                         [&](qint64 ms) { timer.start(int(qMin<qint64>(ms, 3600000)) + guard); });
    const UserInputBlocker blockInput;
    timer.start(guard);
    loop.exec();
}

SoundEnd PlaySoundToEnd(const FilePath &path)
{
    // Opened and read beside the window, which answers meanwhile (Quit above
    // all): on a hung mount the opening may never return. The sound then
    // plays from memory, so that nothing of it waits for the disk while
    // input is held back. The program ending meanwhile ends the wait too.
    QEventLoop loading;
    std::optional<QByteArray> bytes;
    bool loaded = false;
    const TaskBeside<std::optional<QByteArray>> reading(
        [path] { return ReadRegularFile(path, MostSoundBytes); }, 0,
        [&](std::optional<QByteArray> read) {
            bytes = std::move(read);
            loaded = true;
            loading.quit();
        });
    loading.exec();
    if (!loaded || !bytes)
        return SoundEnd::NotRead;
    QBuffer sound(&*bytes);
    sound.open(QIODevice::ReadOnly);
    QMediaPlayer player;
    QAudioOutput output;
    player.setAudioOutput(&output);
    player.setSourceDevice(&sound, path.url()); // the name tells the format
    if (player.error() != QMediaPlayer::NoError)
        return SoundEnd::NotPlayable;
    player.play();
    WaitForPlayer(
        player,
        [](QMediaPlayer::MediaStatus s) {
            return s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia;
        },
        10000, true);
    const QMediaPlayer::MediaStatus status = player.mediaStatus();
    player.stop();
    if (status == QMediaPlayer::EndOfMedia)
        return SoundEnd::PlayedToTheEnd;
    return status == QMediaPlayer::InvalidMedia || player.error() != QMediaPlayer::NoError
               ? SoundEnd::NotPlayable
               : SoundEnd::GuardElapsed;
}
