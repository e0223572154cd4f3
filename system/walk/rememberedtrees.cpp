// SPDX-License-Identifier: MIT
// The memory itself: its table of folders, the budget it keeps within, and
// what one walk proves and lists from it.
#include "system/walk/rememberedtrees.h"

#include "system/files/files.h"
#include "system/files/volumes.h"
#include "system/threads/workercrew.h"
#include "system/walk/treefile.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

size_t RememberedFolder::bytes() const
{
    // The names, their ends and kinds, the path, and the folder itself with
    // its place in the table.
    return size_t(entries.names.block(0, entries.names.size()).size()) +
           5 * size_t(entries.names.size()) + size_t(path.size()) + sizeof *this + 96;
}

RememberedTrees::RememberedTrees(size_t budget) : m_budget(budget) {}

RememberedTrees::~RememberedTrees()
{
    settle();
    // A reading of the kept file still under way uses this to its end.
    std::unique_lock lock(m_loadMutex);
    m_loadDone.wait(lock, [this] { return m_loadState.load() != Loading; });
}

namespace {

std::atomic<RememberedTrees *> s_program{nullptr};

} // namespace

RememberedTrees &RememberedTrees::Program()
{
    static RememberedTrees *program = [] {
        auto *trees = new RememberedTrees;
        trees->keepIn(CacheFile());
        s_program = trees;
        return trees;
    }();
    return *program;
}

RememberedTrees *RememberedTrees::ProgramIfMade()
{
    return s_program.load();
}

size_t RememberedTrees::folders() const
{
    size_t count = 0;
    for (const Shard &shard : m_shards) {
        const std::lock_guard lock(shard.mutex);
        count += size_t(shard.folders.size());
    }
    return count;
}

std::shared_ptr<RememberedFolder> RememberedTrees::find(const QByteArray &path)
{
    Shard &shard = shardOf(path);
    const std::lock_guard lock(shard.mutex);
    return shard.folders.value(path);
}

void RememberedTrees::remember(std::shared_ptr<RememberedFolder> folder)
{
    const size_t added = folder->bytes();
    std::shared_ptr<RememberedFolder> replaced;
    {
        Shard &shard = shardOf(folder->path);
        const std::lock_guard lock(shard.mutex);
        std::shared_ptr<RememberedFolder> &place = shard.folders[folder->path];
        replaced = std::exchange(place, std::move(folder));
    }
    m_bytes += added;
    if (replaced)
        m_bytes -= replaced->bytes();
    ++m_changes;
}

void RememberedTrees::forget(const QByteArray &path)
{
    std::shared_ptr<RememberedFolder> gone;
    {
        Shard &shard = shardOf(path);
        const std::lock_guard lock(shard.mutex);
        gone = shard.folders.take(path);
    }
    if (gone) {
        m_bytes -= gone->bytes();
        ++m_changes;
    }
}

std::vector<std::shared_ptr<RememberedFolder>> RememberedTrees::allFolders()
{
    std::vector<std::shared_ptr<RememberedFolder>> all;
    for (Shard &shard : m_shards) {
        const std::lock_guard lock(shard.mutex);
        for (const std::shared_ptr<RememberedFolder> &folder : std::as_const(shard.folders))
            all.push_back(folder);
    }
    return all;
}

void RememberedTrees::forgetVolume(quint64 device)
{
    for (const std::shared_ptr<RememberedFolder> &folder : allFolders())
        if (folder->entries.stamp.device == device)
            forget(folder->path);
}

void RememberedTrees::forgetUnlistedBelow(const QByteArray &start, uint32_t walk)
{
    const QByteArray below = start.endsWith('/') ? start : start + '/';
    for (const std::shared_ptr<RememberedFolder> &folder : allFolders()) {
        // Listed by a later walk than this one is as good.
        const uint32_t last = folder->lastWalk.load(std::memory_order_relaxed);
        if (walkedBefore(last, walk) && (folder->path == start || folder->path.startsWith(below)))
            forget(folder->path);
    }
}

void RememberedTrees::keepWithinBudget()
{
    if (m_bytes.load() <= m_budget)
        return;
    // Another thread letting go already brings it down for this one too.
    const std::unique_lock trimming(m_trimMutex, std::try_to_lock);
    if (!trimming.owns_lock())
        return;
    std::vector<std::shared_ptr<RememberedFolder>> all = allFolders();
    // The least recently searched first; within a walk, the deepest first,
    // so that what is kept of a tree is its top.
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
        const uint32_t x = a->lastWalk.load(std::memory_order_relaxed),
                       y = b->lastWalk.load(std::memory_order_relaxed);
        return x != y ? walkedBefore(x, y) : a->path.size() > b->path.size();
    });
    // Down to most of the budget, so that the next walk does not let go again.
    const size_t goal = m_budget / 8 * 7;
    for (const std::shared_ptr<RememberedFolder> &folder : all) {
        if (m_bytes.load() <= goal)
            break;
        forget(folder->path);
    }
}

std::unique_ptr<RememberedTrees::Walk> RememberedTrees::beginWalk(const FilePath &start)
{
    // A start spelled otherwise ("//t", "/./t", "/t/") would remember its
    // folders a second time under that spelling: such a walk reads them all.
    if (!IsWalkPath(start.localBytes()))
        return nullptr;
    const std::optional<VolumeIdentity> volume = IdentifyVolume(start);
    if (!volume || !KeepsFolderTimes(volume->type))
        return nullptr;
    ensureLoaded();
    bool otherFileSystem = false;
    {
        const std::lock_guard lock(m_volumesMutex);
        const auto known = m_volumes.constFind(volume->device);
        otherFileSystem = known != m_volumes.cend() && *known != volume->id;
        m_volumes.insert(volume->device, volume->id);
    }
    // Another file system on the same device (a disk changed): nothing
    // remembered of the old one is worth a look.
    if (otherFileSystem)
        forgetVolume(volume->device);
    const bool openEach = prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1;
    return std::unique_ptr<Walk>(new Walk(*this, start, ++m_walks, openEach));
}

bool RememberedTrees::Walk::mayList(RememberedFolder &known, const FilePath &path,
                                    const WalkRules &rules)
{
    if (!m_openEach && known.readableHere.load(std::memory_order_relaxed))
        return true;
    if (OpenFolderAsAWalk(path, rules) != 0)
        return false; // read, and so skipped as a walk skips it
    if (!m_openEach)
        known.readableHere.store(true, std::memory_order_relaxed);
    return true;
}

DirectoryListing RememberedTrees::Walk::list(const FilePath &path, const FilePattern &pattern,
                                             ListingOptions options, const WalkRules &rules)
{
    const QByteArray &key = path.localBytes();
    if (const std::shared_ptr<RememberedFolder> known = m_trees.find(key)) {
        const std::optional<FolderStamp> now = LookAtFolder(path, rules);
        if (now && *now == known->entries.stamp && mayList(*known, path, rules)) {
            known->lastWalk.store(m_number, std::memory_order_relaxed);
            DirectoryListing listing = ListEntries(known->entries, path, pattern, options, rules);
            // Gone between the look and a look inside it: read, and say so as a reading does.
            if (listing.ok() || listing.error == ECANCELED || listing.error == EXDEV) {
                ++m_trees.m_foldersProved;
                return listing;
            }
        }
    }
    auto folder = std::make_shared<RememberedFolder>();
    DirectoryListing listing = ReadAndListFolder(path, pattern, options, rules, &folder->entries);
    if (folder->entries.ok()) {
        ++m_trees.m_foldersRead;
        m_readAFolder.store(true, std::memory_order_relaxed);
    }
    if (folder->entries.ok() && !folder->entries.racy && !folder->entries.encrypted &&
        listing.error != ECANCELED) {
        // Bytes of its own, not a share of the walk's path (see "What
        // ThreadSanitizer sees" in docs/threads.md): it outlives the walk,
        // and another thread lets go of it.
        folder->path = QByteArray(key.constData(), key.size());
        folder->lastWalk.store(m_number, std::memory_order_relaxed);
        m_trees.remember(std::move(folder));
        m_trees.keepWithinBudget(); // a bound during a walk too, not only after it
    } else if (folder->entries.error != ECANCELED) {
        // Unreadable, too freshly changed to prove anything, or encrypted:
        // read again next time.
        m_trees.forget(key);
    }
    return listing;
}

void RememberedTrees::Walk::end(bool whole)
{
    RememberedTrees &trees = m_trees;
    // A walk that read nothing found every folder as it was: none has gone.
    whole = whole && m_readAFolder.load();
    {
        const std::lock_guard lock(trees.m_savesMutex);
        ++trees.m_tidyingsAsked;
    }
    // Beside the walk, whose last results would otherwise wait for it.
    WorkerCrew::instance().run([&trees, start = m_start.localBytes(), number = m_number, whole] {
        if (whole)
            trees.forgetUnlistedBelow(start, number);
        trees.keepWithinBudget();
        trees.saveBeside();
        const std::lock_guard lock(trees.m_savesMutex);
        ++trees.m_tidyingsDone;
        trees.m_savesDone.notify_all();
    });
}
