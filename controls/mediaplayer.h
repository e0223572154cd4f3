// SPDX-License-Identifier: MIT
#pragma once

#include "system/mediacontrol.h"

#include <memory>

/// The back end on the system's media service: video in a window of its own,
/// titled with the file's name; closing that window stops playback.
std::unique_ptr<MediaBackend> CreatePlayerBackend();
