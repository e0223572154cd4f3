// SPDX-License-Identifier: MIT
#pragma once

#include "system/names/filepath.h"
#include "system/programs/mediacontrol.h"

#include <functional>
#include <memory>

/// The largest sound file PlaySound reads to play: some twenty-five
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

/// Plays a sound file through the media service to its end and returns at
/// once: `ended` is told how the play ended. While the file is read, beside
/// the window, the windows answer as ever (Quit above all); while the sound
/// plays, user input is held back, and a Quit asked meanwhile (its key, or
/// a window closed by the user) is carried out at the sound's end, before
/// `ended` is told. A file that cannot be read or played makes no sound and
/// shows nothing.
void PlaySound(const FilePath &path, std::function<void(SoundEnd)> ended);
/// Whether a sound plays now, holding user input back.
bool InputHeldBySound();
/// Whether a sound's play has not yet ended, its reading included.
bool SoundUnderWay();

/// The back end on the system's media service: video in a window of its own,
/// titled with the file's name; closing that window stops playback.
std::unique_ptr<MediaBackend> CreatePlayerBackend();
