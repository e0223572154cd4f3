// SPDX-License-Identifier: MIT
#include "controls/mediaplayer.h"

#include "system/filenames.h"
#include "system/filepath.h"
#include "system/sound.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

namespace {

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
        m_title = DisplayFileName(file.name());

        // Loading finishes before "open" returns, so that a file the media
        // service cannot load fails here, as the callers expect.
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, &loop,
                         [&loop](QMediaPlayer::MediaStatus s) {
                             if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::InvalidMedia)
                                 loop.quit();
                         });
        QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
        m_player->setSource(file.url());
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
