// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

/// The longest time the window goes without running its events, from
/// start() on: every millisecond another thread posts an event to the
/// window's thread, as the user's clicks and keys come, and the longest any
/// of them waited to be run is the longest a click would wait. (A timer on
/// the window's own thread says less: a zero timer keeps the thread busy
/// all the while, which on two cores takes one from the work measured, and
/// a timer with an interval fires, under GLib, only when the loop has
/// nothing else to do, so it counts two busy turns as one.)
class EventGapProbe
{
public:
    EventGapProbe() = default;
    ~EventGapProbe() { stop(); }
    EventGapProbe(const EventGapProbe &) = delete;
    EventGapProbe &operator=(const EventGapProbe &) = delete;

    void start()
    {
        stop();
        m_longest = {};
        m_stopping = false;
        m_thread = std::thread([this] { post(); });
    }
    /// Stops, and gives the longest wait in milliseconds (one still waiting
    /// included).
    double stop()
    {
        if (m_thread.joinable()) {
            {
                const std::lock_guard lock(m_mutex);
                m_stopping = true;
            }
            m_wake.notify_all();
            m_thread.join();
            // The last one posted, should it not have been run yet.
            QCoreApplication::processEvents();
            const std::lock_guard lock(m_mutex);
            if (m_waiting)
                m_longest = std::max(m_longest, Clock::now() - m_sentAt);
        }
        return std::chrono::duration<double, std::milli>(m_longest).count();
    }

private:
    using Clock = std::chrono::steady_clock;

    void post()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (!m_waiting) {
                m_waiting = true;
                m_sentAt = Clock::now();
                QMetaObject::invokeMethod(
                    &m_context,
                    [this] {
                        const std::lock_guard ran(m_mutex);
                        m_longest = std::max(m_longest, Clock::now() - m_sentAt);
                        m_waiting = false;
                    },
                    Qt::QueuedConnection);
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_stopping; });
        }
    }

    QObject m_context; // what the posted events go to: gone with the probe, they go too
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_stopping = false;
    bool m_waiting = false; // an event posted, not yet run
    Clock::time_point m_sentAt;
    Clock::duration m_longest{};
};
