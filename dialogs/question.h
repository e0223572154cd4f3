// SPDX-License-Identifier: MIT
#pragma once

/// Shows the question dialog for a file of an unlisted type. The caller has
/// set the hand-over values first.
void ShowQuestion();
