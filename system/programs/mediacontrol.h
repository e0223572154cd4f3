// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>
#include <memory>

/// The error codes of the media-control layer; 0 means success.
enum MediaError : int
{
    MediaOk = 0,
    MediaUnknownCommand = 261,
    MediaNotOpen = 263,
    MediaCannotOpen = 266,
    MediaFileNotFound = 275,
    MediaCannotPlay = 277,
    MediaAliasInUse = 289,
};

/// What plays the media: the real one (controls/mediaplayer.h) sits on
/// QMediaPlayer and shows videos in a window; tests replace it.
class MediaBackend
{
public:
    virtual ~MediaBackend() = default;
    /// Makes ready to open `path` without waiting for it: `ready` is told,
    /// on the same thread, once an open of it would answer at once. A back
    /// end with nothing to wait for tells it at once.
    virtual void prepare(const QString &path, std::function<void()> ready)
    {
        Q_UNUSED(path);
        ready();
    }
    /// Opens the file: the one prepared last, if it is this one, at once.
    virtual int open(const QString &path) = 0;
    virtual int play() = 0;
    virtual void close() = 0;
};

/// The media-control command interface: "open <path> alias <name>",
/// "close <name>" and "play <name>", one alias at a time.
class MediaControl
{
public:
    explicit MediaControl(std::unique_ptr<MediaBackend> backend = {});
    ~MediaControl();

    /// Carries out one command; returns 0 or an error code.
    int sendString(const QString &command);
    /// A short English description of an error code.
    static QString errorString(int code);

    QString openAlias() const { return m_alias; }
    void setBackend(std::unique_ptr<MediaBackend> backend);
    MediaBackend *backend() const { return m_backend.get(); }

private:
    std::unique_ptr<MediaBackend> m_backend;
    QString m_alias;
};

/// The program's one media-control layer.
MediaControl &SharedMediaControl();
