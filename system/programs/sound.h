// SPDX-License-Identifier: MIT
#pragma once

/// The number of audio output devices of the system.
int AudioOutputCount();
