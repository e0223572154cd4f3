// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

/// Moves a window so that it is centred on the whole screen; its outer size
/// (frame and title bar included, where known) counts. A window larger than
/// the screen gets negative edges.
void CenterOnScreen(QWidget *window);
