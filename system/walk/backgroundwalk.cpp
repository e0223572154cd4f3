// SPDX-License-Identifier: MIT
#include "system/walk/backgroundwalk.h"

#include "system/threads/workercrew.h"

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {
std::atomic<int> running{0};
} // namespace

// What the walk's thread and the asker share; whichever lets go last frees it.
struct BackgroundWalk::State
{
    std::mutex mutex;
    std::condition_variable room;
    std::deque<WalkReport> waiting;
    qsizetype waitingNames = 0;
    // Reports the asker is done with, and what a cancel dropped: freed on
    // the walk's thread (see BackgroundWalk::giveBack), or by whichever side
    // lets go last once the walk has ended.
    std::vector<WalkReport> spent;
    BackgroundWalk *owner; // null once the asker has let go
    std::atomic<bool> cancelled = false;
    bool told = false; // a ready() is on its way, or reports wait untaken
    bool ended = false;
    bool finishTold = false;
    WalkEnd end = WalkEnd::Finished;
    // Where the walk is (the first folder of what it has gathered and not
    // handed over, or the one it enters), under a lock of its own: set at
    // every folder, and asked for only at a Cancel, it would otherwise hold up
    // the window's take() whenever the walk's thread lost its core while
    // holding the lock they share.
    std::mutex currentMutex;
    FilePath current;

    // With the mutex held.
    void tellOwner()
    {
        if (told || !owner)
            return;
        told = true;
        owner->tellReady();
    }

    /// Hands `reports` over, waiting for room; takes in `given` the reports
    /// the asker gave back meanwhile. False once cancelled.
    bool hand(std::vector<WalkReport> &reports, qsizetype names, std::vector<WalkReport> &given)
    {
        std::unique_lock lock(mutex);
        room.wait(lock, [this] { return cancelled || waitingNames < WaitingNames; });
        std::move(spent.begin(), spent.end(), std::back_inserter(given));
        spent.clear();
        if (cancelled)
            return false;
        waitingNames += names;
        for (WalkReport &report : reports)
            waiting.push_back(std::move(report));
        reports.clear();
        tellOwner();
        return true;
    }
};

namespace {

// Runs on the walk's thread: hands over what the walk finds, a few at a
// time. Handing over every folder's files by themselves would wake the
// window for each of a tree's many small folders, so they are gathered for
// a moment (or up to a batch of names) first; whatever is gathered
// goes at once when the walk has to wait, so nothing found waits behind a
// slow folder.
class HandingVisitor : public TreeWalkVisitor
{
public:
    HandingVisitor(BackgroundWalk::State &state, WalkMode mode)
        : s(state), m_everyFolder(mode == WalkMode::Sequential)
    {
    }

    ~HandingVisitor() override { freeGivenBack(); }

    bool enter(const FilePath &directory) override
    {
        // One look at the clock a folder: the walk takes a folder so quickly
        // that more looks would show in its pace.
        m_now = std::chrono::steady_clock::now();
        // Read on this thread, a folder may take long before anything of
        // it comes back: what was found before goes now.
        const bool goOn = m_everyFolder || due() ? handOver() : !s.cancelled;
        followPosition(directory);
        return goOn;
    }
    bool reading(const FilePath &directory) override
    {
        const bool goOn = handOver();
        followPosition(directory);
        return goOn;
    }
    bool found(FilePath &&directory, NameList &&files) override
    {
        const qsizetype names = files.size();
        // Shared as it is, here rather than on the taker's thread: the list
        // of found files holds it as it came.
        return gather(
            {std::move(directory), std::make_shared<const NameList>(std::move(files)), {}}, names);
    }
    void skipped(const FilePath &directory, LeftOut why) override
    {
        gather({directory, {}, why}, 1);
    }

    /// Hands over whatever is gathered; false once the walk is cancelled.
    bool handOver()
    {
        if (m_gathered.empty())
            return !s.cancelled;
        const qsizetype names = std::exchange(m_gatheredNames, 0);
        const bool goOn = s.hand(m_gathered, names, m_givenBack);
        if (m_givenBack.size() >= FreedTogether)
            freeGivenBack();
        return goOn;
    }

private:
    static constexpr qsizetype MostGatheredNames = 4096;
    static constexpr auto LongestGathering = std::chrono::milliseconds(1);
    static constexpr size_t FreedTogether = 256;

    bool gather(WalkReport report, qsizetype names)
    {
        if (m_gathered.empty()) {
            m_since = m_now;
            setPosition(report.directory);
        }
        m_gathered.push_back(std::move(report));
        m_gatheredNames += std::max<qsizetype>(1, names);
        return due() ? handOver() : !s.cancelled;
    }
    bool due() const
    {
        return !m_gathered.empty() &&
               (m_gatheredNames >= MostGatheredNames || m_now - m_since >= LongestGathering);
    }

    // Where the walk is, for a Cancel: the first folder whose results are
    // gathered and not yet handed over, or else the one it is in now.
    void followPosition(const FilePath &directory)
    {
        if (m_gathered.empty())
            setPosition(directory);
    }

    void setPosition(const FilePath &directory)
    {
        // Shared here and swapped in, so that the position it replaces is let
        // go of by this function, outside the lock (see "What ThreadSanitizer
        // sees" in docs/threads.md): the replaced bytes may be shared with a
        // report the window gave back and the releasing thread has freed.
        FilePath previous = directory;
        {
            const std::lock_guard lock(s.currentMutex);
            std::swap(s.current, previous);
        }
    }

    // The reports the window gave back are freed on the crew's releasing
    // thread, a few hundred at a time: they were allocated by the workers
    // reading ahead, and freeing them here waits for their allocator's locks
    // on this thread, on whose pace the whole search goes; waking a thread
    // for every hand-over would cost it as much.
    void freeGivenBack()
    {
        if (m_givenBack.empty())
            return;
        WorkerCrew::instance().letGo(
            [gone = std::exchange(m_givenBack, {})]() mutable { gone.clear(); });
    }

    BackgroundWalk::State &s;
    const bool m_everyFolder;
    std::vector<WalkReport> m_gathered;
    qsizetype m_gatheredNames = 0;
    std::vector<WalkReport> m_givenBack;
    // The time as the walk entered its last folder, and as it gathered the
    // first of what is gathered.
    std::chrono::steady_clock::time_point m_now = std::chrono::steady_clock::now(), m_since;
};

} // namespace

BackgroundWalk::BackgroundWalk(const FilePath &start, const FilePattern &pattern,
                               ListingOptions options, WalkMode mode, RememberedTrees *memory,
                               QObject *parent)
    : QObject(parent), m_state(std::make_shared<State>())
{
    m_state->owner = this;
    m_state->current = start;
    ++running;
    const bool started =
        StartDetachedThread([state = m_state, start, pattern, options, mode, memory] {
            // The window's thread goes first when both want a core, and this
            // one before the workers reading ahead of it (at 10): every one
            // of their folders waits for this thread to take it in turn, and
            // at their priority it would wait for a core.
            setpriority(PRIO_PROCESS, pid_t(gettid()), 5);
            HandingVisitor visitor(*state, mode);
            const WalkEnd end = WalkTree(start, pattern, options, visitor, mode, {}, memory);
            visitor.handOver();
            std::vector<WalkReport> done;
            std::deque<WalkReport> dropped;
            {
                const std::lock_guard lock(state->mutex);
                state->ended = true;
                state->end = end;
                state->tellOwner();
                done.swap(state->spent);
                if (state->cancelled)
                    dropped.swap(state->waiting);
            }
            --running;
        });
    if (!started) {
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
    cancel();
}

std::optional<WalkReport> BackgroundWalk::take()
{
    // Everything that waits is taken at once, under one lock, and handed
    // out from here, rather than the lock taken once for every folder.
    if (m_taken.empty()) {
        std::unique_lock lock(m_state->mutex);
        if (!m_spent.empty()) {
            std::move(m_spent.begin(), m_spent.end(), std::back_inserter(m_state->spent));
            m_spent.clear();
        }
        if (m_state->waiting.empty()) {
            m_state->told = false;
            if (m_state->ended && !m_state->finishTold && m_state->owner) {
                m_state->finishTold = true;
                QMetaObject::invokeMethod(this, &BackgroundWalk::finished, Qt::QueuedConnection);
            }
            return std::nullopt;
        }
        m_taken.swap(m_state->waiting);
        m_state->waitingNames = 0;
        lock.unlock();
        m_state->room.notify_one();
    }
    WalkReport report = std::move(m_taken.front());
    m_taken.pop_front();
    return report;
}

void BackgroundWalk::giveBack(WalkReport &&report)
{
    m_spent.push_back(std::move(report));
}

void BackgroundWalk::cancel()
{
    // What waits, and what was given back, goes with the walk's thread (or
    // with the state, when the walk has ended already).
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->cancelled = true;
        m_state->owner = nullptr;
        std::move(m_spent.begin(), m_spent.end(), std::back_inserter(m_state->spent));
        m_state->waitingNames = 0;
    }
    m_spent.clear();
    m_state->room.notify_all();
    // Taken but not handed out: let go of beside the window.
    if (!m_taken.empty())
        ReleaseBeside(m_taken, AlwaysBeside);
}

FilePath BackgroundWalk::position() const
{
    if (!m_taken.empty())
        return m_taken.front().directory;
    const std::lock_guard lock(m_state->mutex);
    if (!m_state->waiting.empty())
        return m_state->waiting.front().directory;
    const std::lock_guard current(m_state->currentMutex); // only ever taken second
    // A copy of the bytes, not a share of them: the walk's thread lets go of
    // its share as it goes on (see "What ThreadSanitizer sees" in
    // docs/threads.md).
    const QByteArray &bytes = m_state->current.localBytes();
    return FilePath::fromLocalBytes(QByteArray(bytes.constData(), bytes.size()));
}

WalkEnd BackgroundWalk::end() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->end;
}

int BackgroundWalk::Running()
{
    return running.load();
}
