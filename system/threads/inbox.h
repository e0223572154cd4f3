// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <functional>
#include <mutex>
#include <vector>

/// Calls handed to the thread of an object from other threads, made there
/// in the order handed, a turn of its event loop later. What a worker has
/// done for the object crosses under this inbox's own lock, not Qt's (see
/// "What ThreadSanitizer sees" in docs/threads.md).
class Inbox : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// From any thread, while the inbox lives: `call` is made on its
    /// thread, or dropped when the inbox goes first.
    void hand(std::function<void()> call);

private Q_SLOTS:
    void deliver();

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_calls;
    bool m_told = false; // a delivery is on its way
};
