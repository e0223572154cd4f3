// SPDX-License-Identifier: MIT
#include "system/sound.h"

#include "system/filepath.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

class UserInputBlocker::Filter : public QObject
{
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

UserInputBlocker::UserInputBlocker() : m_filter(new Filter)
{
    QCoreApplication::instance()->installEventFilter(m_filter);
}

UserInputBlocker::~UserInputBlocker()
{
    delete m_filter;
}

int AudioOutputCount()
{
    return int(QMediaDevices::audioOutputs().size());
}

void PlaySoundToEnd(const FilePath &path)
{
    if (!IsRegularFile(path))
        return;
    QMediaPlayer player;
    QAudioOutput output;
    player.setAudioOutput(&output);
    QEventLoop loop;
    QTimer guard; // a media service that never answers must not hold the program for ever
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(
        &player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                loop.quit();
        });
    QObject::connect(&player, &QMediaPlayer::durationChanged, &guard,
                     [&](qint64 ms) { guard.start(int(qMin<qint64>(ms, 3600000)) + 10000); });
    player.setSource(path.url()); // from the bytes: a name need not be UTF-8
    if (player.error() != QMediaPlayer::NoError)
        return;
    const UserInputBlocker blockInput;
    guard.start(10000);
    player.play();
    loop.exec();
    player.stop();
}
