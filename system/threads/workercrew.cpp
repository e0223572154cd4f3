// SPDX-License-Identifier: MIT
#include "system/threads/workercrew.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <latch>
#include <memory>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace {
thread_local WorkerCrew *crewOfThisThread = nullptr;

// The tasks and releases of every crew under way, for the end of the
// process to wait on. Never destroyed: a task may end as the process does.
struct UnderWay
{
    std::mutex mutex;
    std::condition_variable none;
    long long count = 0;

    void add(long long n)
    {
        const std::lock_guard lock(mutex);
        count += n;
    }
    void end()
    {
        const std::lock_guard lock(mutex);
        if (--count == 0)
            none.notify_all();
    }
};
UnderWay &underWay = *new UnderWay;
std::atomic<int> releasesUnderWay{0};

// A task's work, counted while it runs or waits to.
std::function<void()> counted(std::function<void()> work)
{
    return [work = std::move(work)] {
        work();
        underWay.end();
    };
}

bool onTheWindowsThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Under ThreadSanitizer the readers share the process's table (see "What
// ThreadSanitizer sees" in docs/threads.md).
#if defined(__SANITIZE_THREAD__)
constexpr bool TablesOfTheirOwn = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool TablesOfTheirOwn = false;
#else
constexpr bool TablesOfTheirOwn = true;
#endif
#else
constexpr bool TablesOfTheirOwn = true;
#endif
} // namespace

bool WorkerCrew::ReadersHaveTablesOfTheirOwn()
{
    return TablesOfTheirOwn;
}

WorkerCrew &WorkerCrew::instance()
{
    static auto *crew = new WorkerCrew(false);
    return *crew;
}

WorkerCrew &WorkerCrew::readers()
{
    static auto *crew = new WorkerCrew(true);
    return *crew;
}

WorkerCrew &WorkerCrew::ofThisThread()
{
    return crewOfThisThread ? *crewOfThisThread : instance();
}

bool WorkerCrew::mayStartThreads() const
{
    // A thread started from one of the readers would share its table.
    return m_ownDescriptors || !crewOfThisThread || !crewOfThisThread->m_ownDescriptors;
}

void WorkerCrew::begin()
{
    crewOfThisThread = this;
    // A copy of the table the thread was started with, from which all but
    // the standard three are closed (closing a copy closes nothing of the
    // process's). Refused, the thread shares the process's table.
    if (m_ownDescriptors && TablesOfTheirOwn)
        close_range(3, ~0U, CLOSE_RANGE_UNSHARE);
}

void WorkerCrew::run(std::vector<Task> tasks)
{
    size_t toStart = 0;
    {
        const std::lock_guard lock(m_mutex);
        const size_t waiting = m_tasks.size() + tasks.size();
        toStart = waiting > m_idle ? waiting - m_idle : 0;
        underWay.add(qsizetype(tasks.size()));
        for (Task &task : tasks)
            m_tasks.push_back({counted(std::move(task.work)), std::move(task.done)});
    }
    m_wake.notify_all();
    start(toStart);
}

void WorkerCrew::run(std::function<void()> work)
{
    underWay.add(1);
    work = counted(std::move(work));
    bool needsThread = false;
    {
        const std::lock_guard lock(m_mutex);
        needsThread = m_tasks.size() >= m_idle;
        if (!needsThread)
            m_tasks.push_back({std::move(work), [] {}});
    }
    if (!needsThread) {
        m_wake.notify_one();
        return;
    }
    // A thread of its own, given the task at once: none other can take it,
    // and it joins the idle ones only once the task is done.
    Q_ASSERT(mayStartThreads());
    auto task = std::make_shared<std::function<void()>>(std::move(work));
    const bool started = StartDetachedThread([this, task] {
        begin();
        (*task)();
        *task = {};
        {
            const std::lock_guard lock(m_mutex);
            ++m_idle;
        }
        serve();
    });
    if (started)
        return;
    // No thread to be had. The window's thread never waits for the disk: its
    // task waits for the threads there are. Any other thread may wait.
    if (onTheWindowsThread()) {
        {
            const std::lock_guard lock(m_mutex);
            m_tasks.push_back({std::move(*task), [] {}});
        }
        m_wake.notify_one();
        return;
    }
    (*task)();
}

bool StartDetachedThread(std::function<void()> body)
{
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

void WorkerCrew::runParts(int parts, const std::function<void(int)> &work)
{
    if (parts <= 1) {
        work(0);
        return;
    }
    std::latch done(parts - 1);
    for (int part = 1; part < parts; ++part)
        run([&work, &done, part] {
            work(part);
            done.count_down();
        });
    work(0);
    done.wait();
}

int WorkerCrew::PartsFor(size_t items, size_t smallest)
{
    smallest = std::max<size_t>(smallest, 1);
    if (items < 2 * smallest)
        return 1; // nearly every task: asked before anything costs a system call
    static const size_t cores = size_t(std::max(1, QThread::idealThreadCount()));
    return int(std::clamp<size_t>(items / smallest, 1, std::min<size_t>(cores, 8)));
}

void WorkerCrew::start(size_t count)
{
    Q_ASSERT(count == 0 || mayStartThreads());
    for (size_t i = 0; i < count; ++i) {
        {
            const std::lock_guard lock(m_mutex);
            ++m_idle; // counted before it runs: it is idle until it takes a task
        }
        if (!StartDetachedThread([this] {
                begin();
                serve();
            })) {
            const std::lock_guard lock(m_mutex);
            --m_idle;
            return; // the tasks wait for the threads there are
        }
    }
}

void WorkerCrew::letGo(std::function<void()> release)
{
    std::unique_lock lock(m_releaseMutex);
    if (!m_releaserStarted) {
        Q_ASSERT(mayStartThreads());
        m_releaserStarted = StartDetachedThread([this] {
            std::unique_lock held(m_releaseMutex);
            for (;;) {
                m_releaseWake.wait(held, [this] { return !m_releases.empty(); });
                std::function<void()> next = std::move(m_releases.front());
                m_releases.pop_front();
                held.unlock();
                next();
                next = {};
                releasesUnderWay -= 1;
                held.lock();
            }
        });
        if (!m_releaserStarted) {
            lock.unlock();
            release(); // freeing waits on no disk: here, then; tried again next time
            return;
        }
    }
    releasesUnderWay += 1;
    underWay.add(1);
    m_releases.push_back(counted(std::move(release)));
    lock.unlock();
    m_releaseWake.notify_one();
}

int WorkerCrew::ReleasesUnderWay()
{
    return releasesUnderWay.load();
}

bool WorkerCrew::SettleWithin(int milliseconds)
{
    std::unique_lock lock(underWay.mutex);
    return underWay.none.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [] { return underWay.count == 0; });
}

void WorkerCrew::serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_tasks.empty(); });
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        --m_idle;
        lock.unlock();
        task.work();
        lock.lock();
        ++m_idle;
        lock.unlock();
        task.done();
        task = {};
        lock.lock();
    }
}
