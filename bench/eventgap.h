// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

/// The longest time the window goes without running its events, from
/// start() on: a timer due every millisecond fires at the first run of
/// pending events after that, and the longest time between two firings is
/// the longest a click would wait (to within that millisecond). A zero timer
/// would say it to the microsecond, but keeps the window's thread busy all
/// the while: on a machine of two cores it takes one of them from the work
/// being measured, which an idle window never does.
class EventGapProbe
{
public:
    EventGapProbe()
    {
        m_probe.setInterval(1);
        m_probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_probe, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceLast.nsecsElapsed());
            m_sinceLast.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_probe.start();
        m_sinceLast.start();
    }
    /// Stops, and gives the longest gap in milliseconds (the last one included).
    double stop()
    {
        m_longest = std::max(m_longest, m_sinceLast.nsecsElapsed());
        m_probe.stop();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_probe;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
};
