// SPDX-License-Identifier: MIT
#include "system/programs/sound.h"

#include <QAudioDevice>
#include <QMediaDevices>

int AudioOutputCount()
{
    return int(QMediaDevices::audioOutputs().size());
}
