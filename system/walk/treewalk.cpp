// SPDX-License-Identifier: MIT
#include "system/walk/treewalk.h"

#include "system/files/volumes.h"
#include "system/threads/workercrew.h"
#include "system/walk/rememberedtrees.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// How the walk and its workers list a folder: read, or listed from what is
// remembered of it.
struct FolderLister
{
    FilePattern pattern;
    ListingOptions options;
    RememberedTrees::Walk *remembering = nullptr;

    DirectoryListing operator()(const FilePath &path, const WalkRules &rules) const
    {
        return remembering ? remembering->list(path, pattern, options, rules)
                           : ListDirectory(path, pattern, options, ListingParts::Both, rules);
    }
};

// One folder for the workers to read ahead of the walk.
struct AheadJob
{
    FilePath path;
    // Where the walk comes to it: the folder's rank among its siblings in
    // the walk's order, and its parent's before that, up to the start.
    std::vector<uint32_t> place;
    bool start = false;
    bool started = false;
    bool claimed = false;
    // Whether a worker that has it in its batch has begun to read it, or the
    // walk came to it first and reads it itself: one or the other, never both.
    enum Begun
    {
        NotYet,
        ByAWorker,
        ByTheWalk
    };
    std::atomic<int> begun = NotYet;
    std::optional<DirectoryListing> result;
    size_t bytes = 0; // what the result holds, while it waits for the walk
    // Set, once `result`, `bytes` and `below` are, by the worker that read
    // the folder: from then on they are the walk's, to take without a lock.
    std::atomic<bool> read = false;
    // Its subfolders' jobs, in the listing's order, once it has been read.
    std::vector<std::shared_ptr<AheadJob>> below;
};

// A directory whose subdirectories are being walked, counting down.
struct Frame
{
    FilePath path;
    NameList subdirectories;
    NameList files;
    qsizetype next;
    std::vector<std::shared_ptr<AheadJob>> ahead; // the subdirectories' jobs, when read ahead
};

/// Reads the tree ahead of the walk on worker threads. A worker that has
/// listed a folder queues its subfolders at once, each with its place in
/// the walk's own depth-first order, and the workers always take the
/// earliest folder queued: they go through the tree in the walk's order,
/// ahead of it, while the walk hands one folder's files on. The workers
/// only list, with the very function and switches the walk would use;
/// everything the walk decides (order, skips, links, volumes) stays with
/// the walk, on its own thread. At most `limits.listings` listings, holding
/// at most `limits.bytes`, wait finished for the walk; past that the workers wait
/// (all but one, for the folder the walk waits for), so memory stays
/// bounded however large the tree. The bound is generous: reading far
/// ahead lets a huge folder late in the walk's order be read while the walk
/// is still busy with the folders before it.
class ListingPool
{
public:
    static constexpr int WorkerNice = 10;

    ListingPool(const FolderLister &list, const FilePath &start, ReadAheadLimits limits,
                std::shared_ptr<const std::vector<QByteArray>> mountPoints)
        : m_list(list), m_maxReady(std::max<size_t>(limits.listings, 1)),
          m_maxReadyBytes(std::max<size_t>(limits.bytes, 1))
    {
        // The start itself may be a link the user opened; below it, links
        // are refused and so is any other volume than the start's.
        m_rules.refuseLink = true;
        m_rules.mountPoints = std::move(mountPoints);
        m_rules.whileReading = [this] { return !m_stopping.load(std::memory_order_relaxed); };
        m_startRules.whileReading = m_rules.whileReading;
        m_allowedNow = m_allowed;
        m_start = std::make_shared<AheadJob>();
        m_start->path = start;
        m_start->start = true;
        queue({m_start});
        std::vector<WorkerCrew::Task> tasks;
        for (size_t i = 0; i < m_workerCount; ++i)
            tasks.push_back({[this, i] { work(i, i == 0 && m_workerCount >= 3); },
                             [this] {
                                 const std::lock_guard lock(m_mutex);
                                 --m_working;
                                 m_left.notify_all();
                             }});
        m_working = m_workerCount;
        WorkerCrew::readers().run(std::move(tasks));
    }

    ~ListingPool()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        // Each stops within the folder it is reading and goes back to the crew;
        // one that never took up its task is waited for too.
        std::unique_lock lock(m_mutex);
        m_left.wait(lock, [this] { return m_working == 0; });
    }

    const std::shared_ptr<AheadJob> &start() const { return m_start; }

    /// Whether any worker may still read ahead.
    bool readingAhead()
    {
        const std::lock_guard lock(m_mutex);
        return m_allowed > 0;
    }

    /// Halves the workers that may read, and returns once no more than
    /// that are reading: a folder refused for want of descriptors (EMFILE,
    /// ENFILE) may then be read again with the descriptors they held.
    void fewerWorkers()
    {
        std::unique_lock lock(m_mutex);
        m_allowed /= 2;
        m_allowedNow = m_allowed;
        m_standingAside = true;
        m_idle.wait(lock, [this] { return m_reading <= m_allowed; });
        m_standingAside = false;
    }

    /// The listing of `job`'s folder as a worker read it, with the jobs of
    /// its subfolders, waiting for it meanwhile (`whileWaiting` runs every
    /// few milliseconds, and once before the caller's thread reads the
    /// folder itself; false from it gives up, and nullopt comes back).
    /// With no worker left to read it, an unread folder is the caller's
    /// to read: nullopt too, with `whileWaiting` never called.
    template <class WhileWaiting>
    std::optional<DirectoryListing> take(const std::shared_ptr<AheadJob> &job,
                                         std::vector<std::shared_ptr<AheadJob>> &below,
                                         WhileWaiting &&whileWaiting)
    {
        // Nearly every folder has been read by the time the walk comes to
        // it, and is taken without the workers' lock: the walk, on whose
        // pace the whole search goes, would otherwise queue behind them for
        // it at every folder.
        if (job->read.load(std::memory_order_acquire))
            return takeRead(*job, below);
        std::unique_lock lock(m_mutex);
        if (!job->started && m_allowed == 0) {
            job->started = job->claimed = true;
            return std::nullopt;
        }
        int notYet = AheadJob::NotYet;
        if (!job->started || job->begun.compare_exchange_strong(notYet, AheadJob::ByTheWalk)) {
            // No worker has come to it yet (all of them busy, or only just
            // woken), or one has it in its batch behind others: the walk
            // reads it itself, as a worker would, rather than wake one and
            // wait for it; its subfolders are read ahead as any others.
            // What the walk found before goes first: the folder may hang as
            // it is opened.
            job->begun = AheadJob::ByTheWalk;
            job->started = true;
            ++m_inFlight;
            lock.unlock();
            if (!whileWaiting()) {
                lock.lock();
                job->claimed = true;
                --m_inFlight;
                return std::nullopt;
            }
            std::vector<Read> reads;
            reads.push_back(readJob(job, job->start ? m_startRules : m_rules));
            size_t newWork = 0;
            bool awaitedDone = false;
            lock.lock();
            publish(reads, newWork, awaitedDone);
            --m_inFlight;
            lock.unlock();
            wakeFor(newWork, false);
            return takeRead(*job, below);
        }
        // A worker reads it now. Should it give the folder back unread (told
        // to stand aside), the awaited folder is the next one read. From
        // memory, or from a warm cache, it is read sooner than this thread
        // would be woken from a wait: looked for awake first.
        lock.unlock();
        if (readSoon(*job))
            return takeRead(*job, below);
        lock.lock();
        m_awaited = job; // read before anything else, and worth a wake-up when done
        m_awaitedNow = job.get();
        while (!job->result) {
            m_done.wait_for(lock, std::chrono::milliseconds(5));
            if (!job->result) {
                lock.unlock();
                const bool goOn = whileWaiting();
                lock.lock();
                if (!goOn) {
                    job->claimed = true;
                    m_awaited.reset();
                    m_awaitedNow = nullptr;
                    return std::nullopt;
                }
            }
        }
        m_awaited.reset();
        m_awaitedNow = nullptr;
        lock.unlock();
        return takeRead(*job, below);
    }

private:
    // Jobs queued together, in the walk's order: the subfolders of one
    // folder not yet taken (or a single job). Jobs are taken from either end
    // only, and a folder's subfolders all come in the walk's order where the
    // folder was, so the jobs of two groups never interleave: the groups are
    // in the walk's order by their first jobs, and stay so as their first
    // jobs are taken. A folder's subfolders go into the queue with one
    // insertion under the workers' lock, not one each (a thousand of them
    // held the lock for half a millisecond, and every other worker and the
    // walk with it).
    struct Group
    {
        std::vector<std::shared_ptr<AheadJob>> jobs;
        size_t front = 0, back = 0; // what is still queued: [front, back)
        const std::vector<uint32_t> &first() const { return jobs[front]->place; }
    };

    // A folder read and published, taken by the walk.
    DirectoryListing takeRead(AheadJob &job, std::vector<std::shared_ptr<AheadJob>> &below)
    {
        DirectoryListing listing = std::move(*job.result);
        below = std::move(job.below);
        const size_t ready = m_ready.fetch_sub(1) - 1;
        const size_t bytes = m_readyBytes.fetch_sub(job.bytes) - job.bytes;
        // Workers that stopped at the cap go on once half of it is free
        // again: woken all together now and then, not one by one at every
        // folder the walk takes. One that finds the cap reached just as the
        // walk looks is woken at the next folder taken, or by the walk
        // waiting for a folder (which is read whatever the cap).
        if (m_full.load() && ready <= m_maxReady / 2 && bytes <= m_maxReadyBytes / 2) {
            {
                const std::lock_guard lock(m_mutex);
                m_full = false;
            }
            m_wake.notify_all();
        }
        return listing;
    }

    // Whether a worker hands `job` over within some microseconds.
    static bool readSoon(const AheadJob &job)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        for (int look = 1;; ++look) {
            if (job.read.load(std::memory_order_acquire))
                return true;
            if (look % 32 == 0 && std::chrono::steady_clock::now() >= until)
                return false;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }

    bool awaitedUnread() const
    {
        return m_awaited && !m_awaited->started;
    }
    bool roomForMore() const
    {
        return m_ready < m_maxReady && m_readyBytes < m_maxReadyBytes;
    }
    // The worker that reads from the end keeps to half the room.
    bool roomAtTheEnd() const
    {
        return m_ready < m_maxReady / 2 && m_readyBytes < m_maxReadyBytes / 2;
    }

    // What a finished listing holds in memory, roughly.
    static size_t bytesOf(const DirectoryListing &listing)
    {
        const NameList *lists[] = {&listing.directories, &listing.files};
        size_t bytes = 256;
        for (const NameList *names : lists)
            bytes += size_t(names->block(0, names->size()).size()) + 4 * size_t(names->size());
        return bytes + 128 * size_t(listing.directories.size()); // the subfolders' jobs
    }

    // The queue in the walk's order: its first folder is the walk's next.
    struct Earlier
    {
        bool operator()(const std::unique_ptr<Group> &a, const std::unique_ptr<Group> &b) const
        {
            return a->first() < b->first();
        }
    };
    void queue(std::vector<std::shared_ptr<AheadJob>> jobs)
    {
        if (jobs.empty())
            return;
        m_queued += jobs.size();
        auto group = std::make_unique<Group>();
        group->back = jobs.size();
        group->jobs = std::move(jobs);
        m_queue.insert(std::move(group));
    }
    std::shared_ptr<AheadJob> next(bool last)
    {
        auto it = last ? std::prev(m_queue.end()) : m_queue.begin();
        Group &group = **it;
        std::shared_ptr<AheadJob> job =
            std::move(last ? group.jobs[--group.back] : group.jobs[group.front++]);
        --m_queued;
        if (group.front == group.back)
            m_queue.erase(it);
        return job;
    }

    // A folder a worker has read, with its subfolders' jobs: in the
    // listing's order for the walk, and in the walk's for the queue.
    struct Read
    {
        std::shared_ptr<AheadJob> job;
        DirectoryListing listing;
        std::vector<std::shared_ptr<AheadJob>> below;
        std::vector<std::shared_ptr<AheadJob>> queued;
    };

    // How many folders a worker takes at once: one while work is scarce
    // (each folder to another worker, so that they read side by side), up
    // to 32 while plenty waits, so that the workers take the lock and
    // wake each other a few times less often. Within the bounds of what may
    // wait read: a batch takes no more than the room left beside what the
    // other workers are reading.
    size_t batchSize() const
    {
        const size_t fairShare = std::clamp<size_t>(m_queued / m_workerCount, 1, 32);
        if (m_readyBytes >= m_maxReadyBytes / 2)
            return 1;
        const size_t taken = m_ready + m_inFlight;
        return taken < m_maxReady ? std::clamp<size_t>(m_maxReady - taken, 1, fairShare) : 1;
    }

    // Hands what a worker read to the walk, under the lock; says how many
    // other workers there is new work for, and whether the walk waits for
    // one of them.
    void publish(std::vector<Read> &reads, size_t &newWork, bool &awaitedDone)
    {
        for (Read &read : reads) {
            const std::shared_ptr<AheadJob> &job = read.job;
            if (job->start && read.listing.ok())
                m_rules.onDevice = read.listing.device; // before any folder below is read
            if (!job->claimed) {
                newWork += read.below.size();
                queue(std::move(read.queued));
                job->below = std::move(read.below);
                job->bytes = bytesOf(read.listing);
                ++m_ready;
                m_readyBytes += job->bytes;
            }
            job->result = std::move(read.listing);
            job->read.store(true, std::memory_order_release);
            if (job == m_awaited)
                awaitedDone = true;
        }
        reads.clear();
    }

    // Lists the folder of `job`, and makes its subfolders' jobs.
    Read readJob(const std::shared_ptr<AheadJob> &job, const WalkRules &rules)
    {
        Read read{job, m_list(job->path, rules), {}, {}};
        const qsizetype count = read.listing.ok() ? read.listing.directories.size() : 0;
        read.below.reserve(size_t(count));
        for (qsizetype i = 0; i < count; ++i) {
            auto child = std::make_shared<AheadJob>();
            child->path = job->path.child(read.listing.directories.bytes(i));
            child->place.reserve(job->place.size() + 1);
            child->place = job->place;
            child->place.push_back(uint32_t(count - 1 - i)); // the last is entered first
            read.below.push_back(std::move(child));
        }
        read.queued.assign(read.below.rbegin(), read.below.rend());
        return read;
    }

    // `fromTheEnd`: this worker takes the walk's last folder queued rather
    // than its next. One huge folder late in the walk's order would
    // otherwise be read only when the walk nears it, and keep it waiting.
    // Under the lock: the next batch from the queue, the folder the walk
    // waits for alone, or as many as a batch holds; none when the queue
    // held only folders others have taken.
    void takeBatch(std::vector<std::shared_ptr<AheadJob>> &batch, bool fromTheEnd)
    {
        batch.clear();
        if (awaitedUnread()) {
            batch.push_back(m_awaited); // its place in the queue is passed by later
            return;
        }
        for (size_t wanted = fromTheEnd ? 1 : batchSize();
             batch.size() < wanted && !m_queue.empty();) {
            std::shared_ptr<AheadJob> job = next(fromTheEnd);
            if (!job->started && !job->claimed)
                batch.push_back(std::move(job));
        }
    }

    // Outside the lock: reads the batch's folders into `reads`, one by one,
    // until all are read (`done` counts those passed), the walk is stopped,
    // or this worker is told to stand aside (`index`). The folder the walk
    // waits for goes to it at once, not with the batch.
    void readBatch(const std::vector<std::shared_ptr<AheadJob>> &batch, size_t index,
                   const WalkRules &rules, const WalkRules &startRules, std::vector<Read> &reads,
                   size_t &done)
    {
        for (done = 0; done < batch.size(); ++done) {
            const std::shared_ptr<AheadJob> &job = batch[done];
            if (done > 0 && (m_stopping.load(std::memory_order_relaxed) ||
                             index >= m_allowedNow.load(std::memory_order_relaxed)))
                break; // the rest go back to the queue
            int notYet = AheadJob::NotYet;
            if (!job->begun.compare_exchange_strong(notYet, AheadJob::ByAWorker))
                continue; // the walk came to it first, and reads it itself
            // Read before it joins `reads`: its pause may hand them on.
            Read read = readJob(job, job->start ? startRules : rules);
            reads.push_back(std::move(read));
            if (job.get() == m_awaitedNow.load(std::memory_order_relaxed) &&
                done + 1 < batch.size()) {
                size_t newWork = 0;
                bool awaitedDone = false;
                {
                    const std::lock_guard now(m_mutex);
                    publish(reads, newWork, awaitedDone);
                }
                wakeFor(newWork, awaitedDone);
            }
        }
    }

    // Under the lock: the batch's folders from `done` on, not read, go back
    // to the queue for another, later. How many went back.
    size_t putBack(std::vector<std::shared_ptr<AheadJob>> &batch, size_t done)
    {
        for (size_t i = done; i < batch.size(); ++i) {
            batch[i]->started = false;
            // Made without an initializer list: from one, GCC 12 on 32-bit
            // architectures loses track of the moved-from vector and warns
            // of a free at an offset (-Wfree-nonheap-object), which is not
            // so. The job is moved, as the batch lets go of it afterwards.
            queue(std::vector<std::shared_ptr<AheadJob>>(1, std::move(batch[i])));
        }
        return done < batch.size() ? batch.size() - done : 0;
    }

    void work(size_t index, bool fromTheEnd)
    {
        // The window's thread goes first when both want a core: it has the
        // user's clicks to answer, and a worker only reads ahead.
        setpriority(PRIO_PROCESS, pid_t(gettid()), WorkerNice);
        std::vector<std::shared_ptr<AheadJob>> batch;
        std::vector<Read> reads;
        size_t done = 0;
        // The shared steps, with a pause of this worker's own: at the start
        // of a large folder (and every few thousand entries of it), what it
        // read before goes to the walk, and the folders of its batch after
        // it go back to the queue for the others: the walk would otherwise
        // come to a small folder read at the start of a batch, then wait for
        // the large ones after it.
        WalkRules rules, startRules;
        rules.whileReading = startRules.whileReading = [&] {
            if (!reads.empty() || done + 1 < batch.size())
                shareOut(batch, done, reads);
            return !m_stopping.load(std::memory_order_relaxed);
        };
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this, index, fromTheEnd] {
                if (m_stopping)
                    return true;
                if (index >= m_allowed)
                    return false; // told to stand aside for want of descriptors
                if (awaitedUnread())
                    return true;
                const bool hasRoom = fromTheEnd ? roomAtTheEnd() : roomForMore();
                if (!hasRoom)
                    m_full = true;
                return !m_queue.empty() && hasRoom;
            });
            if (m_stopping)
                return;
            takeBatch(batch, fromTheEnd);
            if (batch.empty())
                continue;
            for (const std::shared_ptr<AheadJob> &job : batch)
                job->started = true;
            // The start's volume, once the start has been read.
            followRules(rules, startRules);
            ++m_reading;
            m_inFlight += batch.size();
            lock.unlock();
            readBatch(batch, index, rules, startRules, reads, done);
            size_t newWork = 0;
            bool awaitedDone = false;
            lock.lock();
            publish(reads, newWork, awaitedDone);
            newWork += putBack(batch, done);
            --m_reading;
            m_inFlight -= batch.size();
            const bool standingAside = m_standingAside;
            lock.unlock();
            if (standingAside)
                m_idle.notify_all();
            wakeFor(newWork, awaitedDone);
            lock.lock();
        }
    }

    // A worker's steps, as the shared ones are now; under the lock.
    void followRules(WalkRules &rules, WalkRules &startRules) const
    {
        rules.refuseLink = m_rules.refuseLink;
        rules.onDevice = m_rules.onDevice;
        rules.mountPoints = m_rules.mountPoints;
        startRules.refuseLink = m_startRules.refuseLink;
        startRules.onDevice = m_startRules.onDevice;
    }

    // Hands the walk what a worker has read of its batch, and gives the
    // folders after the one it reads (`reading`) back to the queue.
    void shareOut(std::vector<std::shared_ptr<AheadJob>> &batch, size_t reading,
                  std::vector<Read> &reads)
    {
        size_t newWork = 0;
        bool awaitedDone = false;
        const size_t kept = std::min(batch.size(), reading + 1);
        {
            const std::lock_guard lock(m_mutex);
            publish(reads, newWork, awaitedDone);
            for (size_t i = kept; i < batch.size(); ++i) {
                batch[i]->started = false;
                // Made without an initializer list: from one, GCC 12 on 32-bit
                // architectures loses track of the moved-from vector and warns
                // of a free at an offset (-Wfree-nonheap-object), which is
                // not so. The job is moved, as the batch lets go of it below.
                queue(std::vector<std::shared_ptr<AheadJob>>(1, std::move(batch[i])));
                ++newWork;
            }
            m_inFlight -= batch.size() - kept;
        }
        batch.resize(kept);
        wakeFor(newWork, awaitedDone);
    }

    // Wakes, outside the lock, the walk when its folder is there, and as
    // many other workers as there is new work for: waking every worker for
    // every folder costs more than the reading itself.
    void wakeFor(size_t newWork, bool awaitedDone)
    {
        if (awaitedDone)
            m_done.notify_one();
        for (size_t i = 1; i < std::min(newWork, m_workerCount); ++i)
            m_wake.notify_one();
    }

    const FolderLister m_list;
    const size_t m_maxReady, m_maxReadyBytes; // what may wait finished for the walk
    WalkRules m_rules, m_startRules;
    std::shared_ptr<AheadJob> m_start;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done, m_idle;
    std::set<std::unique_ptr<Group>, Earlier> m_queue;
    size_t m_queued = 0; // jobs in the queue's groups
    // What waits read for the walk: counted by the workers under the lock,
    // and counted down by the walk without it.
    std::atomic<size_t> m_ready = 0, m_readyBytes = 0;
    std::atomic<bool> m_full = false;              // a worker waits for room
    std::shared_ptr<AheadJob> m_awaited;           // what the walk waits for, if anything
    std::atomic<AheadJob *> m_awaitedNow{nullptr}; // the same, for a look without the lock
    std::atomic<size_t> m_allowedNow{0};           // m_allowed, for a look without the lock
    bool m_standingAside = false;                  // fewerWorkers() waits for readers to stop
    size_t m_inFlight = 0;                         // folders taken by workers, not yet handed on
    std::atomic<bool> m_stopping = false;
    // A worker a core, and never fewer than 8: on a cold cache workers
    // mostly wait on the disk, and more requests outstanding help, but past
    // a worker a core they do not, cold or warm.
    const size_t m_workerCount =
        size_t(std::clamp(QThread::idealThreadCount(), 8, 32)); // the cores this process may use
    size_t m_allowed = m_workerCount; // workers with a lower index may read
    size_t m_reading = 0;             // workers in a listing now
    size_t m_working = 0;             // tasks of this pool not yet returned
    std::condition_variable m_left;
};

// What the walk is done with, when the workers read ahead: let go of on the
// crew's releasing thread, a batch at a time. The workers allocated it, and
// freeing it here queued the walk, on whose pace the whole search goes, for
// their allocators' locks (a fifth of its time on /usr); freeing it on the
// workers slowed them as much.
class SpentFolders
{
public:
    ~SpentFolders() { release(); }
    void add(Frame &&frame)
    {
        m_frames.push_back(std::move(frame));
        releaseSome();
    }
    void add(std::shared_ptr<AheadJob> &&job)
    {
        m_jobs.push_back(std::move(job));
        releaseSome();
    }

private:
    static constexpr size_t Together = 256;
    void releaseSome()
    {
        if (m_frames.size() + m_jobs.size() >= Together)
            release();
    }
    void release()
    {
        if (m_frames.empty() && m_jobs.empty())
            return;
        WorkerCrew::instance().letGo(
            [frames = std::exchange(m_frames, {}), jobs = std::exchange(m_jobs, {})] {});
    }

    std::vector<Frame> m_frames;
    std::vector<std::shared_ptr<AheadJob>> m_jobs;
};

// A folder whose listing ran out of descriptors, listed again. Out of
// descriptors because the workers hold them (where they share the process's
// table) is no fault of the folder's: fewer workers, and the folder read
// again here, until none is left and the walk is as it would be one folder
// at a time.
DirectoryListing listWithFewerWorkers(ListingPool &pool, const FolderLister &list,
                                      const FilePath &path, const WalkRules &rules)
{
    DirectoryListing listing;
    for (bool alone = false; !alone;) {
        if (pool.readingAhead())
            pool.fewerWorkers();
        alone = !pool.readingAhead(); // the last try: no worker holds any
        listing = list(path, rules);
        if (listing.error != EMFILE && listing.error != ENFILE)
            break;
    }
    return listing;
}

WalkEnd walkTree(const FilePath &start, const FolderLister &list, TreeWalkVisitor &visitor,
                 WalkMode mode, ReadAheadLimits limits)
{
    std::vector<Frame> stack;
    // Known before any folder below the start is looked at: a mount point
    // is passed over untouched.
    const auto mountPoints =
        std::make_shared<const std::vector<QByteArray>>(MountPointsBelow(start));
    std::unique_ptr<ListingPool> pool;
    if (mode == WalkMode::ReadAhead)
        pool = std::make_unique<ListingPool>(list, start, limits, mountPoints);
    SpentFolders spent; // declared after the pool: let go of before the pool waits for its workers
    WalkRules rules;    // the start itself may be a link the user opened
    const FilePath *reading = nullptr;
    rules.whileReading = [&] { return visitor.reading(*reading); };
    // Lists a directory (or takes what a worker read of it) and pushes it;
    // false when the walk is abandoned.
    auto enter = [&](const FilePath &path, const std::shared_ptr<AheadJob> &job) {
        if (!visitor.enter(path))
            return false;
        reading = &path;
        std::optional<DirectoryListing> ahead;
        std::vector<std::shared_ptr<AheadJob>> below;
        if (job) {
            bool abandoned = false;
            ahead = pool->take(job, below, [&] {
                abandoned = !visitor.reading(path);
                return !abandoned;
            });
            if (abandoned)
                return false;
            // Read here after all: what was found before goes first.
            if (!ahead && !visitor.reading(path))
                return false;
        }
        DirectoryListing listing = ahead ? std::move(*ahead) : list(path, rules);
        if (pool && (listing.error == EMFILE || listing.error == ENFILE)) {
            below.clear();
            listing = listWithFewerWorkers(*pool, list, path, rules);
        }
        if (listing.error == ECANCELED)
            return false;
        if (!listing.ok()) {
            if (listing.error != ELOOP) // a link to a directory is not followed, silently
                visitor.skipped(path, LeftOut::Unread(listing.error));
            return true;
        }
        if (!rules.onDevice) {
            rules.onDevice = listing.device;
            rules.refuseLink = true;
            rules.mountPoints = mountPoints;
        }
        for (qsizetype i = 0; i < listing.hiddenDirectories.size(); ++i)
            visitor.skipped(path.child(listing.hiddenDirectories.bytes(i)), LeftOut::Hidden());
        const qsizetype count = listing.directories.size();
        stack.push_back({path, std::move(listing.directories), std::move(listing.files), count,
                         std::move(below)});
        return true;
    };

    if (!enter(start, pool ? pool->start() : nullptr))
        return WalkEnd::Abandoned;
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.next > 0) {
            --top.next;
            // A worker's job for it, when the folder above was read ahead.
            std::shared_ptr<AheadJob> job;
            if (size_t(top.next) < top.ahead.size())
                job = std::move(top.ahead[size_t(top.next)]);
            const FilePath path =
                job ? job->path : top.path.child(top.subdirectories.bytes(top.next));
            if (!enter(path, job))
                return WalkEnd::Abandoned;
            if (job)
                spent.add(std::move(job));
            continue;
        }
        if (!top.files.isEmpty() && !visitor.found(std::move(top.path), std::move(top.files)))
            return WalkEnd::Abandoned;
        if (pool)
            spent.add(std::move(top));
        stack.pop_back();
    }
    return WalkEnd::Finished;
}

} // namespace

WalkEnd WalkTree(const FilePath &start, const FilePattern &pattern, ListingOptions options,
                 TreeWalkVisitor &visitor, WalkMode mode, ReadAheadLimits limits,
                 RememberedTrees *memory)
{
    const std::unique_ptr<RememberedTrees::Walk> remembering =
        memory ? memory->beginWalk(start) : nullptr;
    const WalkEnd end =
        walkTree(start, {pattern, options, remembering.get()}, visitor, mode, limits);
    if (remembering)
        remembering->end(end == WalkEnd::Finished);
    return end;
}
