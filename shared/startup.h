// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

/// Reads the settings file and opens the window that follows: the main
/// window when the settings are complete, otherwise the setup dialog. The
/// splash and setup's "Ok" call it; the decision itself belongs to the
/// program's start (app/), which enters it here at start-up.
void LoadSettingsAndOpenNextWindow();

/// Enters the decision that LoadSettingsAndOpenNextWindow carries out.
void SetStartUpDecision(std::function<void()> decision);
