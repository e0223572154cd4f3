// SPDX-License-Identifier: MIT
#include "app/sharedroutines.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Splits the leftover screen space evenly on each axis; without any screen the window stays put.
void CenterOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect display = screen->geometry();
    const QSize outer = window->frameGeometry().size();
    // The origin counts: a screen at x 1920, 1920 wide, puts an 800-wide window at 2480.
    window->move(display.x() + (display.width() - outer.width()) / 2,
                 display.y() + (display.height() - outer.height()) / 2);
}
