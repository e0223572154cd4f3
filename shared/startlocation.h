// SPDX-License-Identifier: MIT
#pragma once

#include "system/names/filepath.h"

#include <QString>

#include <functional>
#include <optional>

/// Opens the window that follows the settings' read (the splash's, beside
/// the window) or setup's write: the main window when the settings are
/// complete, otherwise the setup dialog; `loaded` and `problem` as
/// LoadSettings gives them. The decision itself belongs to the program's
/// start (app/), which enters it here at start-up.
void OpenNextWindow(bool loaded, const QString &problem);

/// Enters the decision that OpenNextWindow carries out.
void SetStartUpDecision(std::function<void(bool loaded, const QString &problem)> decision);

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
