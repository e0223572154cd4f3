// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

/// The program's threads for work that may block on the disk, kept from one
/// task to the next: the read-ahead of a search, a folder's opening and its
/// reading. None is started anew for each, and a thread stuck in a system
/// call on a hung mount is simply not among the idle ones the next task is
/// given; new threads make up for it. Never destroyed: idle threads wait on
/// it until the process ends.
class WorkerCrew
{
public:
    static WorkerCrew &instance();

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

private:
    WorkerCrew() = default;
    /// Starts `count` threads more, as many as can be.
    void start(size_t count);
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    size_t m_idle = 0; // threads waiting for a task, or started to
};

/// Whether a container of `items` small allocations is let go of beside
/// (ReleaseBeside): each costs a cache miss or a free, some 30 ns, and a
/// hand-over to the crew some 80 us.
constexpr bool WorthReleasingBeside(long long items)
{
    return items > 8192;
}

/// Lets go of `held` on a thread of the crew: a container of many small
/// allocations (a list of a million names) takes tens of milliseconds to
/// free, or even to let go of its share of them, which the window need not
/// wait for. What `held` shares with others stays theirs.
template <typename T> void ReleaseBeside(T &&held)
{
    WorkerCrew::instance().run(
        [held = std::move(held)]() mutable { [[maybe_unused]] const T gone = std::move(held); });
}
