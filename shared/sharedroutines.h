// SPDX-License-Identifier: MIT
#pragma once

#include "controls/mediaplayer.h"
#include "system/names/filepath.h"

#include <QString>

class QWidget;

/// Moves a window so that it is centred on the whole screen; its outer size
/// (frame and title bar included, where known) counts. A window larger than
/// the screen gets negative edges.
void CenterOnScreen(QWidget *window);

/// The number of sound output devices; above 0 means a sound card is present.
int SoundDeviceCount();

/// Plays a wave file and returns when the sound has finished, saying how it
/// ended. Silent on failure.
SoundEnd PlayWave(const FilePath &file);

/// Plays a video or other media file through the media-control commands and
/// returns at once; each failed command is reported in a box titled "Error".
void PlayMedia(const FilePath &file);
