// SPDX-License-Identifier: MIT
#pragma once

#include "system/threads/memory.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

/// The program's threads for work that may block on the disk (how they and
/// the window's thread share work is told in docs/threads.md), kept from one
/// task to the next: the read-ahead of a search, a folder's opening and its
/// reading. None is started anew for each, and a thread stuck in a system
/// call on a hung mount is simply not among the idle ones the next task is
/// given; new threads make up for it. Never destroyed: idle threads wait on
/// it until the process ends.
class WorkerCrew
{
public:
    static WorkerCrew &instance();
    /// Threads that read folders and do nothing else: the read-ahead of a
    /// search. Each has a table of file descriptors of its own, holding
    /// none of the process's but the standard three: opening and closing a
    /// descriptor takes a lock on its table, and threads reading side by
    /// side would queue for the process's one at every folder. So a task
    /// given to them uses only
    /// descriptors it opens and closes itself, and wakes no event loop (a
    /// wake-up writes to a descriptor of the process's). Where the kernel
    /// cannot give a thread a table of its own, it shares the process's.
    static WorkerCrew &readers();
    /// The crew of the calling thread, or the general one for any other
    /// thread: what a thread of the readers cuts into parts goes to the
    /// readers, as a thread started from one shares its table.
    static WorkerCrew &ofThisThread();
    /// Whether this build gives the readers tables of their own (not under
    /// ThreadSanitizer).
    static bool ReadersHaveTablesOfTheirOwn();

    /// What a thread of the crew is given: `work`, then `done` once the
    /// thread is back among the idle ones, so that whoever waits for
    /// `done` finds it idle for the next task.
    struct Task
    {
        std::function<void()> work;
        std::function<void()> done;
    };

    /// Runs each task on a thread of the crew, an idle one where there is
    /// one; where no thread can be started, the tasks wait for the threads
    /// there are.
    void run(std::vector<Task> tasks);
    /// Runs `work` on a thread of the crew; here, at once, when there is
    /// none idle and none can be started.
    void run(std::function<void()> work);
    /// Runs `work(0)` to `work(parts - 1)` at once, the first here and the
    /// others on threads of the crew, and returns when all are done. For a
    /// task beside the window that is worth cutting up (a folder of a
    /// million names sorted), never on the window's own thread.
    void runParts(int parts, const std::function<void(int part)> &work);
    /// How many parts a task of `items` is worth cutting into, at least
    /// `smallest` items each: at most one a core, and at most eight.
    static int PartsFor(size_t items, size_t smallest);

    /// Runs `release`, which lets go of memory and never waits on the disk,
    /// on the crew's one thread for that, after those given before it: for
    /// what the window, or a thread on whose pace others wait, is done
    /// with (ReleaseBeside, the walk's spent folders). One thread, kept: a
    /// thread of the crew for each batch, started while the others read,
    /// would raise the peak of memory of a large search.
    void letGo(std::function<void()> release);
    /// The releases given to letGo that have not yet ended, of every crew.
    static int ReleasesUnderWay();

    /// Waits at most `milliseconds` until no task of any crew, and no
    /// release, is under way (one stuck on a hung mount never ends); true
    /// when none is. For the end of the process: what exit destroys must
    /// not be pulled from under a task still running.
    static bool SettleWithin(int milliseconds);

private:
    explicit WorkerCrew(bool ownDescriptors) : m_ownDescriptors(ownDescriptors) {}
    /// Starts `count` threads more, as many as can be.
    void start(size_t count);
    /// Whether the calling thread may start threads of this crew.
    bool mayStartThreads() const;
    /// What a new thread of the crew does first.
    void begin();
    void serve();

    const bool m_ownDescriptors;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    // The releasing thread's: started with the first release.
    std::mutex m_releaseMutex;
    std::condition_variable m_releaseWake;
    std::deque<std::function<void()>> m_releases;
    bool m_releaserStarted = false;
    size_t m_idle = 0; // threads waiting for a task, or started to
};

/// Starts `body` on a thread of its own, never joined (see "Why nothing is
/// joined" in docs/threads.md). False, with nothing started, when the
/// system refuses a thread: the caller's fallback then decides, and never
/// runs disk work on the window's thread.
bool StartDetachedThread(std::function<void()> body);

/// Empties `held`, a container of `items` small allocations. Many (a huge
/// folder's names) take long enough to free, or even to let go of their
/// share of, that the window would stall: they are let go of on the crew's
/// releasing thread (letGo), and the memory they held is given back to the
/// system there (what a huge list held need not stay with the process).
/// A few are let go of here, as a hand-over to the crew costs more than
/// freeing them. What `held` shares with others stays theirs.
/// `items` for what goes beside whatever its size (and gives its memory back).
inline constexpr long long AlwaysBeside = std::numeric_limits<long long>::max();
template <typename T> void ReleaseBeside(T &held, long long items)
{
    T gone = std::exchange(held, T());
    if (items <= 8192)
        return;
    WorkerCrew::instance().letGo([gone = std::move(gone)]() mutable {
        {
            [[maybe_unused]] const T last = std::move(gone);
        }
        GiveBackFreedMemory();
    });
}
