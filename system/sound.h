// SPDX-License-Identifier: MIT
#pragma once

#include "system/filepath.h"

/// The number of audio output devices of the system.
int AudioOutputCount();

/// Plays a sound file through the media service to its end, then returns.
/// Meanwhile the program ignores user input but keeps painting. A file that
/// cannot be played makes no sound and shows nothing.
void PlaySoundToEnd(const FilePath &path);

/// Swallows user input to every window while it lives.
class UserInputBlocker
{
public:
    UserInputBlocker();
    ~UserInputBlocker();
    UserInputBlocker(const UserInputBlocker &) = delete;
    UserInputBlocker &operator=(const UserInputBlocker &) = delete;

private:
    class Filter;
    Filter *m_filter;
};
