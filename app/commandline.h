// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

/// Answers the command line before any window opens: --help and --version
/// print to standard output and give 0; an unknown option or an argument
/// prints an error to standard error and gives 2. Without any of them,
/// nothing is printed and the program starts (nullopt). The toolkit's own
/// options (-platform, -display, -style, ...) are let through to it.
std::optional<int> AnswerCommandLine(int argc, char *argv[]);

/// The window system to ask the toolkit for. The windows place themselves
/// (centred, beside each other), which a native Wayland session does not
/// allow, so when both Wayland and X are there and nobody chose, X is
/// preferred (XWayland); an explicit QT_QPA_PLATFORM or -platform is kept.
/// Empty: the toolkit's own choice.
const char *PreferredPlatform(int argc, char *argv[]);
