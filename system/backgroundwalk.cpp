// SPDX-License-Identifier: MIT
#include "system/backgroundwalk.h"

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {
// Raised before a walk's thread starts and lowered as it ends, or when it could not be started.
std::atomic<int> running{0};
} // namespace

// What the walk's thread and the asker share; whichever lets go last frees it.
struct BackgroundWalk::State
{
    // Guards the fields below; `cancelled` is atomic as well, because reading() checks it without
    // the lock.
    std::mutex mutex;
    std::condition_variable room;
    std::deque<WalkReport> waiting;
    qsizetype waitingNames = 0;
    BackgroundWalk *owner; // null once the asker has let go
    std::atomic<bool> cancelled = false;
    bool told = false; // a ready() is on its way, or reports wait untaken
    bool ended = false;
    bool finishTold = false;
    WalkEnd end = WalkEnd::Finished;
    FilePath current;

    // With the mutex held.
    void tellOwner()
    {
        // One queued ready() stands for every report handed over until take() finds the queue
        // empty and clears `told`.
        if (told || !owner)
            return;
        told = true;
        // cancel() clears `owner` under the same mutex, so the object is still alive here; Qt
        // drops the queued call if it is destroyed before delivery.
        BackgroundWalk *o = owner;
        QMetaObject::invokeMethod(
            o, [o] { emit o->ready(); }, Qt::QueuedConnection);
    }

    bool hand(WalkReport report)
    {
        std::unique_lock lock(mutex);
        // Holds the walk back until take() makes room or cancel() is called. The limit is checked
        // before adding, so a report is never split: at one name below it, 500 more still go in.
        room.wait(lock, [this] { return cancelled || waitingNames < WaitingNames; });
        if (cancelled)
            return false;
        // A report without names, as from skipped(), counts as one, so such reports cannot pile up
        // without limit.
        waitingNames += std::max<qsizetype>(1, report.files.size());
        waiting.push_back(std::move(report));
        tellOwner();
        return true;
    }
};

namespace {

// Runs on the walk's thread: hands over what the walk finds.
class HandingVisitor : public TreeWalkVisitor
{
public:
    explicit HandingVisitor(BackgroundWalk::State &state) : s(state) {}

    bool enter(const FilePath &directory) override
    {
        const std::lock_guard lock(s.mutex);
        s.current = directory;
        return !s.cancelled;
    }
    bool reading(const FilePath &) override { return !s.cancelled; }
    bool found(const FilePath &directory, const NameList &files) override
    {
        return s.hand({directory, files, 0});
    }
    void skipped(const FilePath &directory, int error) override { s.hand({directory, {}, error}); }

private:
    BackgroundWalk::State &s;
};

} // namespace

BackgroundWalk::BackgroundWalk(const FilePath &start, const FilePattern &pattern,
                               ListingOptions options, WalkMode mode, QObject *parent)
    : QObject(parent), m_state(std::make_shared<State>())
{
    m_state->owner = this;
    m_state->current = start;
    ++running;
    try {
        // The thread shares the state and never touches `this`, so the walk object may be
        // destroyed while it runs.
        std::thread([state = m_state, start, pattern, options, mode] {
            // The window's thread goes first when both want a core.
            setpriority(PRIO_PROCESS, pid_t(gettid()), 10);
            HandingVisitor visitor(*state);
            const WalkEnd end = WalkTree(start, pattern, options, visitor, mode);
            {
                const std::lock_guard lock(state->mutex);
                state->ended = true;
                state->end = end;
                state->tellOwner();
            }
            --running;
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: the walk ends before it began, and says so.
        --running;
        const std::lock_guard lock(m_state->mutex);
        m_state->ended = true;
        m_state->end = WalkEnd::Abandoned;
        m_state->tellOwner();
    }
}

BackgroundWalk::~BackgroundWalk()
{
    // Does not wait for the thread, which keeps the state alive until it ends.
    cancel();
}

// Must be called until it returns nullopt: only then can another ready() come, and only then is
// finished() queued. With three reports waiting after the walk's end, the fourth call queues it,
// once.
std::optional<WalkReport> BackgroundWalk::take()
{
    std::unique_lock lock(m_state->mutex);
    if (m_state->waiting.empty()) {
        m_state->told = false;
        if (m_state->ended && !m_state->finishTold && m_state->owner) {
            m_state->finishTold = true;
            QMetaObject::invokeMethod(this, &BackgroundWalk::finished, Qt::QueuedConnection);
        }
        return std::nullopt;
    }
    WalkReport report = std::move(m_state->waiting.front());
    m_state->waiting.pop_front();
    // Must mirror the sum in hand(), or the count would drift and the limit with it.
    m_state->waitingNames -= std::max<qsizetype>(1, report.files.size());
    lock.unlock();
    m_state->room.notify_one();
    return report;
}

void BackgroundWalk::cancel()
{
    // Declared outside the locked block, so the dropped reports are freed after the mutex is
    // released.
    std::deque<WalkReport> dropped;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->cancelled = true;
        m_state->owner = nullptr;
        dropped.swap(m_state->waiting);
        m_state->waitingNames = 0;
    }
    m_state->room.notify_all();
}

FilePath BackgroundWalk::position() const
{
    const std::lock_guard lock(m_state->mutex);
    // Follows what the asker has taken, not how far the thread has run ahead.
    return m_state->waiting.empty() ? m_state->current : m_state->waiting.front().directory;
}

WalkEnd BackgroundWalk::end() const
{
    const std::lock_guard lock(m_state->mutex);
    // Reads Finished while the walk is still running too, so it tells something only once
    // finished() has come.
    return m_state->end;
}

int BackgroundWalk::Running()
{
    return running.load();
}
