// SPDX-License-Identifier: MIT
#pragma once

#include "system/filepath.h"

#include <QString>

#include <functional>
#include <optional>

/// Reads the settings file and opens the window that follows: the main
/// window when the settings are complete, otherwise the setup dialog. The
/// splash and setup's "Ok" call it; the decision itself belongs to the
/// program's start (app/), which enters it here at start-up.
void LoadSettingsAndOpenNextWindow();

/// Enters the decision that LoadSettingsAndOpenNextWindow carries out.
void SetStartUpDecision(std::function<void()> decision);

/// Where this run's browser opens, as named on the command line: a folder,
/// and the name of the file to highlight in it when a file was named.
struct StartLocation
{
    FilePath folder;
    QString file;
};
void SetStartLocation(const StartLocation &location);
/// The location, once: the browser opens there at its first load only.
std::optional<StartLocation> TakeStartLocation();
