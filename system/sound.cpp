// SPDX-License-Identifier: MIT
#include "system/sound.h"

#include <QAudioDevice>
#include <QMediaDevices>

// Counts the audio outputs Qt reports at each call, keeping no result.
int AudioOutputCount()
{
    return int(QMediaDevices::audioOutputs().size());
}
