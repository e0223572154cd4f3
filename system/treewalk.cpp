// SPDX-License-Identifier: MIT
#include "system/treewalk.h"

#include <QHash>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// A directory whose subdirectories are being walked, counting down.
struct Frame
{
    FilePath path;
    QStringList subdirectories;
    QStringList files;
    qsizetype next;
};

/// Reads listings ahead of the walk on worker threads: the folders the walk
/// will enter next are listed first (last in, first out, which is the walk's
/// own depth-first order), so that while the walk hands one folder's files
/// on, the disk already serves the next ones. The workers only list, with
/// the very function and switches the walk would use; everything the walk
/// decides (order, skips, links, volumes) stays with the walk, on its own
/// thread. At most `MaxReady` listings wait finished for the walk to take
/// them; past that the workers wait, so memory stays bounded however large
/// the tree.
class ListingPool
{
public:
    static constexpr size_t MaxReady = 512;

    ListingPool(const FilePattern &pattern, ListingOptions options, quint64 device)
        : m_pattern(pattern), m_options(options)
    {
        m_step.refuseLink = true;
        m_step.onDevice = device;
        m_step.whileReading = [this] { return !m_stopping.load(std::memory_order_relaxed); };
        // Workers mostly wait on the disk: more of them than cores keeps
        // more requests outstanding on a cold cache.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned workers = std::clamp(2 * cores, 4u, 16u);
        for (unsigned i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    }

    ~ListingPool()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_workers)
            t.join(); // each stops within the folder it is reading
    }

    /// Asks for `folders` to be read ahead; the last of them first.
    void request(const std::vector<FilePath> &folders)
    {
        {
            const std::lock_guard lock(m_mutex);
            for (const FilePath &f : folders) {
                auto job = std::make_shared<Job>();
                job->path = f;
                m_jobs.insert(f, job);
                m_queue.push_back(job);
            }
        }
        // As many workers as there is new work for: waking them all for
        // every folder costs more than the reading itself.
        for (size_t i = 0; i < std::min(folders.size(), m_workers.size()); ++i)
            m_wake.notify_one();
    }

    /// The listing of `folder` if a worker has read it or is reading it,
    /// waiting for it meanwhile (`whileWaiting` runs every few
    /// milliseconds; false from it gives up). Nullopt when no worker has
    /// started on it: the caller then reads it itself.
    std::optional<DirectoryListing> take(const FilePath &folder,
                                         const std::function<bool()> &whileWaiting)
    {
        std::unique_lock lock(m_mutex);
        const auto it = m_jobs.find(folder);
        if (it == m_jobs.end())
            return std::nullopt;
        const std::shared_ptr<Job> job = *it;
        m_jobs.erase(it);
        if (!job->started) {
            job->claimed = true; // the workers pass it by
            return std::nullopt;
        }
        m_awaited = job.get(); // the one listing whose end is worth a wake-up
        while (!job->result) {
            m_done.wait_for(lock, std::chrono::milliseconds(5));
            if (!job->result) {
                lock.unlock();
                const bool goOn = whileWaiting();
                lock.lock();
                if (!goOn) {
                    job->claimed = true;
                    m_awaited = nullptr;
                    return std::nullopt;
                }
            }
        }
        m_awaited = nullptr;
        DirectoryListing listing = std::move(*job->result);
        const bool wasFull = m_ready-- == MaxReady;
        lock.unlock();
        if (wasFull)
            m_wake.notify_all(); // room again for the workers that waited for it
        return listing;
    }

private:
    struct Job
    {
        FilePath path;
        bool started = false;
        bool claimed = false;
        std::optional<DirectoryListing> result;
    };

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock,
                        [this] { return m_stopping || (!m_queue.empty() && m_ready < MaxReady); });
            if (m_stopping)
                return;
            const std::shared_ptr<Job> job = m_queue.back();
            m_queue.pop_back();
            if (job->claimed)
                continue;
            job->started = true;
            lock.unlock();
            DirectoryListing listing =
                ListDirectory(job->path, m_pattern, m_options, ListingParts::Both, m_step);
            lock.lock();
            job->result = std::move(listing);
            if (!job->claimed)
                ++m_ready;
            if (job.get() == m_awaited)
                m_done.notify_one();
        }
    }

    const FilePattern m_pattern;
    const ListingOptions m_options;
    WalkStep m_step;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::vector<std::shared_ptr<Job>> m_queue; // the back is read next
    QHash<FilePath, std::shared_ptr<Job>> m_jobs;
    size_t m_ready = 0;
    const Job *m_awaited = nullptr; // what the walk waits for, if anything
    std::atomic<bool> m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace

WalkEnd WalkTree(const FilePath &start, const FilePattern &pattern, ListingOptions options,
                 TreeWalkVisitor &visitor, WalkMode mode)
{
    std::vector<Frame> stack;
    std::unique_ptr<ListingPool> pool;
    WalkStep step; // the start itself may be a link the user opened
    const FilePath *reading = nullptr;
    step.whileReading = [&] { return visitor.reading(*reading); };
    // Lists a directory and pushes it; false when the walk is abandoned.
    auto enter = [&](const FilePath &path) {
        if (!visitor.enter(path))
            return false;
        reading = &path;
        bool abandoned = false;
        std::optional<DirectoryListing> ahead;
        if (pool) {
            ahead = pool->take(path, [&] {
                abandoned = !visitor.reading(path);
                return !abandoned;
            });
        }
        if (abandoned)
            return false;
        DirectoryListing listing =
            ahead ? std::move(*ahead)
                  : ListDirectory(path, pattern, options, ListingParts::Both, step);
        if (listing.error == ECANCELED)
            return false;
        if (!listing.ok()) {
            if (listing.error != ELOOP) // a link to a directory is not followed, silently
                visitor.skipped(path, listing.error);
            return true;
        }
        if (!step.onDevice) {
            step.onDevice = listing.device;
            step.refuseLink = true;
            if (mode == WalkMode::ReadAhead)
                pool = std::make_unique<ListingPool>(pattern, options, listing.device);
        }
        if (pool && !listing.directories.isEmpty()) {
            std::vector<FilePath> below;
            below.reserve(size_t(listing.directories.size()));
            for (const QString &name : std::as_const(listing.directories))
                below.push_back(path.child(name));
            pool->request(below); // the last is entered first, and read first
        }
        const qsizetype count = listing.directories.size();
        stack.push_back({path, std::move(listing.directories), std::move(listing.files), count});
        return true;
    };

    if (!enter(start))
        return WalkEnd::Abandoned;
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.next > 0) {
            --top.next;
            if (!enter(top.path.child(top.subdirectories.at(top.next))))
                return WalkEnd::Abandoned;
            continue;
        }
        if (!top.files.isEmpty() && !visitor.found(top.path, top.files))
            return WalkEnd::Abandoned;
        stack.pop_back();
    }
    return WalkEnd::Finished;
}
