// SPDX-License-Identifier: MIT
#pragma once

#include "controls/mediaplayer.h"
#include "system/names/filepath.h"

#include <QString>

#include <functional>

class QWidget;

/// Moves a window so that it is centred on the whole screen; its outer size
/// (frame and title bar included, where known) counts. A window larger than
/// the screen gets negative edges.
void CenterOnScreen(QWidget *window);

/// The number of sound output devices; above 0 means a sound card is present.
int SoundDeviceCount();

/// Plays a wave file to its end as PlaySound does, and returns at once:
/// `ended` is told how it ended. Silent on failure.
void PlayWave(const FilePath &file, std::function<void(SoundEnd)> ended = {});

/// Plays a video or other media file through the media-control commands,
/// once the media service has made it ready beside the window: `done` is
/// told when the commands have been given. Each failed command is reported
/// in a box titled "Error".
void PlayMedia(const FilePath &file, std::function<void()> done = {});
