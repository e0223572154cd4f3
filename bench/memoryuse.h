// SPDX-License-Identifier: MIT
#pragma once

#include "system/threads/workercrew.h"

#include <QByteArray>
#include <QFile>
#include <QThread>

#include <sys/resource.h>

/// The most the process has held at once so far.
inline long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

/// What the process holds now, from /proc/self/status, once what the
/// window let go of has been freed (on a thread of the crew).
inline long residentMegabytes()
{
    while (WorkerCrew::ReleasesUnderWay() > 0)
        QThread::msleep(1);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}
