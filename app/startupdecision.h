// SPDX-License-Identifier: MIT
#pragma once

/// Enters the program's start-up decision (the settings read, then the main
/// window or the setup dialog) for the splash and setup's "Ok" to carry out.
void InstallStartUpDecision();
