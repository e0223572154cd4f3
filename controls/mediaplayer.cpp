// SPDX-License-Identifier: MIT
#include "controls/mediaplayer.h"

#include "controls/windows.h"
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
#include <QMediaPlayer>
#include <QPointer>
#include <QShortcutEvent>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

int blockersAlive = 0;
int soundsUnderWay = 0; // plays not yet ended, their reading included

/// How long the media service may take to load a video before it is taken
/// as unable to.
constexpr int LoadGuardMilliseconds = 5000;
/// How long past a sound's length the media service may take to say it has
/// ended, and how long it may take to say how long the sound is.
constexpr int SoundGuardMilliseconds = 10000;

// Holds back user input to every window while it lives, as a sound that
// plays to its end does, while the windows keep painting. What asks the
// program to end (the Quit key, a window closed by the user) is not lost:
// it is kept and carried out when the blocker is released.
class UserInputBlocker : public QObject
{
public:
    UserInputBlocker()
    {
        QCoreApplication::instance()->installEventFilter(this);
        ++blockersAlive;
    }
    ~UserInputBlocker() override
    {
        if (!m_released)
            --blockersAlive;
    }
    UserInputBlocker(const UserInputBlocker &) = delete;
    UserInputBlocker &operator=(const UserInputBlocker &) = delete;

    /// Stops holding input back, and carries out what asked the program to end.
    void release()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        m_released = true;
        --blockersAlive;
        if (m_quit.first)
            QCoreApplication::sendEvent(m_quit.first, m_quit.second.get());
        for (const QPointer<QObject> &window : std::exchange(m_closes, {})) {
            if (auto *widget = qobject_cast<QWidget *>(window.data()))
                widget->close();
            else if (auto *handle = qobject_cast<QWindow *>(window.data()))
                handle->close();
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut:
            if (static_cast<QShortcutEvent *>(event)->key() == QuitKey() && !m_quit.first)
                m_quit = {watched, std::unique_ptr<QEvent>(event->clone())};
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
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
            if (!event->spontaneous())
                break;
            m_closes.emplace_back(watched); // the user closing a window: once the sound ends
            return true;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::pair<QPointer<QObject>, std::unique_ptr<QEvent>> m_quit; // the first Quit key
    std::vector<QPointer<QObject>> m_closes;
    bool m_released = false;
};

/// A video's own window; closing it stops the playback.
class VideoWindow : public QVideoWidget
{
public:
    explicit VideoWindow(QMediaPlayer *player) : m_player(player)
    {
        // The window deletes itself when closed, which clears the QPointer in PlayerBackend and
        // lets play() make a new one.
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

/// One file made ready to open: first looked at beside the window (on a hung
/// share the look never returns, and the window must not wait for it), then
/// loaded by the media service, which tells when it is done.
class Preparation : public QObject
{
public:
    Preparation(const QString &path, std::function<void()> ready)
        : m_path(path), m_ready(std::move(ready))
    {
        // The path comes as the command's text; its bytes are the file's.
        const FilePath file = FilePath::fromText(path).absolute();
        m_look = std::make_unique<TaskBeside<bool>>([file] { return OpensToRead(file); }, 0,
                                                    [this, file](bool opens) {
                                                        LetGoFromItsAnswer(m_look);
                                                        if (opens)
                                                            load(file);
                                                        else
                                                            settle(MediaFileNotFound);
                                                    });
    }

    const QString &path() const { return m_path; }
    /// The open's answer, once there is one.
    std::optional<int> result() const { return m_result; }
    std::unique_ptr<QMediaPlayer> takePlayer() { return std::move(m_player); }
    std::unique_ptr<QAudioOutput> takeAudio() { return std::move(m_audio); }

private:
    void load(const FilePath &file)
    {
        m_player = std::make_unique<QMediaPlayer>();
        m_audio = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_audio.get());
        connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, &Preparation::look);
        connect(m_player.get(), &QMediaPlayer::errorOccurred, this, &Preparation::look);
        m_guard.setSingleShot(true);
        connect(&m_guard, &QTimer::timeout, this, [this] { settle(MediaCannotOpen); });
        m_guard.start(LoadGuardMilliseconds);
        m_player->setSource(file.url());
        look();
    }

    void look()
    {
        if (m_result)
            return;
        if (m_player->error() != QMediaPlayer::NoError ||
            m_player->mediaStatus() == QMediaPlayer::InvalidMedia)
            settle(MediaCannotOpen);
        else if (m_player->mediaStatus() == QMediaPlayer::LoadedMedia)
            settle(MediaOk);
    }

    void settle(int result)
    {
        m_guard.stop();
        m_result = result;
        if (m_player)
            m_player->disconnect(this);
        if (result != MediaOk && m_player) {
            // Not from inside its own signal.
            m_player.release()->deleteLater();
            m_audio.release()->deleteLater();
        }
        // Told from a turn of its own: the one told may open the file at once.
        QMetaObject::invokeMethod(
            this, [ready = m_ready] { ready(); }, Qt::QueuedConnection);
    }

    QString m_path;
    std::function<void()> m_ready;
    std::unique_ptr<TaskBeside<bool>> m_look;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_audio;
    QTimer m_guard;
    std::optional<int> m_result;
};

class PlayerBackend : public MediaBackend
{
public:
    ~PlayerBackend() override { close(); }

    void prepare(const QString &path, std::function<void()> ready) override
    {
        m_preparations.emplace_back(new Preparation(path, std::move(ready)));
    }

    int open(const QString &path) override
    {
        // The latest preparation of this file that has its answer.
        auto ready = std::find_if(m_preparations.rbegin(), m_preparations.rend(),
                                  [&](const auto &p) { return p->path() == path && p->result(); });
        if (ready == m_preparations.rend())
            return MediaCannotOpen; // never made ready: an open here would wait for the disk
        Preparation *prepared = ready->get();
        const int result = *prepared->result();
        if (result == MediaOk) {
            close();
            m_player = prepared->takePlayer();
            m_audio = prepared->takeAudio();
            m_title = OneLineFileName(FilePath::fromText(path).name());
        }
        // It may be telling its answer still.
        ready->release()->deleteLater();
        m_preparations.erase(std::next(ready).base());
        return result;
    }

    int play() override
    {
        if (!m_player)
            return MediaNotOpen;
        if (m_player->hasVideo()) {
            // The window is made at the first play of a video, and again if the user has closed it
            // since; sound alone gets none.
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
        // Reports only an error known by the time play() returns; one that comes up later in the
        // playback is not seen here.
        return m_player->error() == QMediaPlayer::NoError ? MediaOk : MediaCannotPlay;
    }

    void close() override
    {
        if (m_player)
            m_player->stop();
        // The window goes before the player that draws into it, and the audio output last, because
        // the player uses it without owning it. Deleting a null pointer does nothing, so an
        // already closed window is no special case.
        delete m_window.data();
        m_player.reset();
        m_audio.reset();
    }

private:
    std::vector<std::unique_ptr<Preparation>> m_preparations;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_audio;
    QPointer<VideoWindow> m_window;
    QString m_title;
};

/// One sound's play, from its reading to its end; it goes once it has told
/// how the play ended.
class SoundPlay : public QObject
{
public:
    SoundPlay(const FilePath &path, std::function<void(SoundEnd)> ended)
        : QObject(QCoreApplication::instance()), m_path(path), m_ended(std::move(ended))
    {
        ++soundsUnderWay;
        // Read beside the window, which answers meanwhile: on a hung mount
        // the opening may never return. The sound then plays from memory, so
        // that nothing of it waits for the disk while input is held back.
        m_reading = std::make_unique<TaskBeside<std::optional<QByteArray>>>(
            [path] { return ReadRegularFile(path, MostSoundBytes); }, 0,
            [this](std::optional<QByteArray> read) {
                LetGoFromItsAnswer(m_reading);
                play(std::move(read));
            });
    }

private:
    void play(std::optional<QByteArray> read)
    {
        if (!read) {
            end(SoundEnd::NotRead);
            return;
        }
        m_bytes = std::move(*read);
        m_sound.setBuffer(&m_bytes);
        m_sound.open(QIODevice::ReadOnly);
        m_player.setAudioOutput(&m_output);
        m_player.setSourceDevice(&m_sound, m_path.url()); // the name tells the format
        if (m_player.error() != QMediaPlayer::NoError) {
            end(SoundEnd::NotPlayable);
            return;
        }
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this] { look(); });
        connect(&m_player, &QMediaPlayer::errorOccurred, this, [this] { look(); });
        // A media service that never says the sound has ended must not hold
        // input back for ever: once the length is known, the guard follows it.
        m_guard.setSingleShot(true);
        connect(&m_guard, &QTimer::timeout, this, [this] { end(SoundEnd::GuardElapsed); });
        connect(&m_player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
            m_guard.start(int(qMin<qint64>(ms, 3600000)) + SoundGuardMilliseconds);
        });
        m_blocker = std::make_unique<UserInputBlocker>();
        m_guard.start(SoundGuardMilliseconds);
        m_player.play();
    }

    void look()
    {
        if (m_player.mediaStatus() == QMediaPlayer::EndOfMedia)
            end(SoundEnd::PlayedToTheEnd);
        else if (m_player.mediaStatus() == QMediaPlayer::InvalidMedia ||
                 m_player.error() != QMediaPlayer::NoError)
            end(SoundEnd::NotPlayable);
    }

    // Ends in a turn of its own, never inside the player's signals.
    void end(SoundEnd how)
    {
        if (m_ending)
            return;
        m_ending = true;
        m_guard.stop();
        QMetaObject::invokeMethod(
            this,
            [this, how] {
                m_player.disconnect(this);
                m_player.stop();
                if (m_blocker)
                    m_blocker->release(); // a Quit asked meanwhile, first
                const std::function<void(SoundEnd)> ended = std::move(m_ended);
                --soundsUnderWay;
                deleteLater();
                if (ended)
                    ended(how);
            },
            Qt::QueuedConnection);
    }

    FilePath m_path;
    std::function<void(SoundEnd)> m_ended;
    std::unique_ptr<TaskBeside<std::optional<QByteArray>>> m_reading;
    QByteArray m_bytes;
    QBuffer m_sound;
    QMediaPlayer m_player;
    QAudioOutput m_output;
    QTimer m_guard;
    std::unique_ptr<UserInputBlocker> m_blocker;
    bool m_ending = false;
};

} // namespace

std::unique_ptr<MediaBackend> CreatePlayerBackend()
{
    return std::make_unique<PlayerBackend>();
}

bool InputHeldBySound()
{
    return blockersAlive > 0;
}

bool SoundUnderWay()
{
    return soundsUnderWay > 0;
}

void PlaySound(const FilePath &path, std::function<void(SoundEnd)> ended)
{
    new SoundPlay(path, std::move(ended));
}
