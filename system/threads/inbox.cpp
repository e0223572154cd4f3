// SPDX-License-Identifier: MIT
#include "system/threads/inbox.h"

#include <QMetaMethod>
#include <QPointer>

#include <utility>

void Inbox::hand(std::function<void()> call)
{
    const std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
    if (std::exchange(m_told, true))
        return;
    // Posted under the lock, and made up inside Qt rather than of a functor
    // of ours: the delivery takes the lock before it touches anything this
    // thread wrote.
    static const QMetaMethod delivery =
        staticMetaObject.method(staticMetaObject.indexOfSlot("deliver()"));
    delivery.invoke(this, Qt::QueuedConnection);
}

void Inbox::deliver()
{
    std::vector<std::function<void()>> calls;
    {
        const std::lock_guard lock(m_mutex);
        calls.swap(m_calls);
        m_told = false;
    }
    const QPointer<Inbox> alive(this);
    for (std::function<void()> &call : calls) {
        call();
        if (!alive) // a call let go of whatever holds the inbox
            return;
    }
}
