// SPDX-License-Identifier: MIT
#pragma once

#include "system/names/filepath.h"
#include "system/programs/mediacontrol.h"

#include <QMediaPlayer>

#include <functional>
#include <memory>

/// Waits, in an event loop of its own, until `done` says the player's status
/// is what was waited for, the player fails, or `guard` milliseconds pass
/// (a media service that never answers must not hold the program for ever;
/// with `guardFollowsDuration` the guard grows to the media's length, plus
/// that much again). Meanwhile user input to every window is swallowed,
/// while the windows keep painting. The one wait for the media service.
void WaitForPlayer(QMediaPlayer &player, const std::function<bool(QMediaPlayer::MediaStatus)> &done,
                   int guard, bool guardFollowsDuration = false);

/// The largest sound file PlaySoundToEnd reads to play: some twenty-five
/// minutes of CD sound.
inline constexpr qint64 MostSoundBytes = qint64(256) << 20;

/// How a sound's play ended.
enum class SoundEnd
{
    PlayedToTheEnd, // the media service said the sound had ended
    NotRead,        // not a regular file that could be read (or the program ended first)
    NotPlayable,    // the media service could not play it
    GuardElapsed,   // the media service never said it had ended
};

/// Plays a sound file through the media service to its end, then returns,
/// ignoring user input while the sound plays; while the file is read, the
/// windows answer as ever. A file that cannot be read or played makes no
/// sound and shows nothing.
SoundEnd PlaySoundToEnd(const FilePath &path);

/// The back end on the system's media service: video in a window of its own,
/// titled with the file's name; closing that window stops playback.
std::unique_ptr<MediaBackend> CreatePlayerBackend();
