// SPDX-License-Identifier: MIT
#pragma once

#include <QEventLoop>
#include <QTimer>

/// Runs every event and zero-time timer queued so far, then returns: what
/// was bound to happen in answer to something already done has happened by
/// then, so its absence can be checked without waiting for a while.
inline void RunQueuedEvents()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}
