// SPDX-License-Identifier: MIT
#pragma once

#include "shared/startlocation.h"

#include <QtGlobal>

#include <optional>

/// Answers the command line before any window opens: --help and --version
/// print to standard output and give 0; an unknown option, a second
/// argument or a path that does not exist prints an error to standard error
/// and gives 2. Otherwise nothing is printed and the program starts
/// (nullopt), in the folder named as the one argument, if any, or in the
/// folder of the file named, with the file highlighted (`location`). The
/// toolkit's own options (-platform, -display, -style, ...) are let through.
std::optional<int> AnswerCommandLine(int argc, char *argv[],
                                     std::optional<StartLocation> *location);

/// Without a window system to open windows on, says so on standard error and
/// gives 1; nullopt when there may be one (a display named, or a platform
/// chosen).
std::optional<int> RefuseWithoutDisplay(int argc, char *argv[]);

/// 1, with a word on standard error, when the process may open too few
/// descriptors for the window system, its fonts and the lists' watches.
std::optional<int> RefuseWithoutDescriptors();

/// While it lives (the toolkit's start), a display that cannot be opened
/// ends the program with a line that says so, with the toolkit's reason,
/// and the status 1, rather than with a core dump. What the toolkit says
/// meanwhile is written when it ends.
class DisplayStartGuard
{
public:
    DisplayStartGuard();
    ~DisplayStartGuard();
    DisplayStartGuard(const DisplayStartGuard &) = delete;
    DisplayStartGuard &operator=(const DisplayStartGuard &) = delete;

private:
    QtMessageHandler m_before;
};

/// Before the toolkit starts: what to tell the user when the configuration
/// folder (ConfigurationFolder) does not answer a look within `milliseconds`,
/// as on a share that has stopped answering; empty when it answers. The
/// toolkit looks there for its own configuration as it starts, before any
/// window can open, and waits for as long as the share does.
QString SilentConfigurationFolder(int milliseconds);

/// The window system to ask the toolkit for. The windows place themselves
/// (each centred on the screen), which a native Wayland session does not
/// allow, so when both Wayland and X are there and nobody chose, X is
/// preferred (XWayland); an explicit QT_QPA_PLATFORM or -platform is kept.
/// Empty: the toolkit's own choice.
const char *PreferredPlatform(int argc, char *argv[]);

/// Takes the toolkit options that would change a window's look, size,
/// place, title or icon (-style, -geometry, -title, ...) out of the
/// arguments, with their values: accepted, and ignored.
void DropIgnoredToolkitOptions(int &argc, char *argv[]);
