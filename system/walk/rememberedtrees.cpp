// SPDX-License-Identifier: MIT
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

// What tells one version of the kept file from another: a save replaces it
// by another file, and a write in place changes its change time.
std::optional<std::array<qint64, 5>> fileStamp(int folder, const QByteArray &name)
{
    struct stat st;
    if (fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return std::array<qint64, 5>{qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
                                 qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec)};
}

// Whether walk `a` came before walk `b`: their numbers go round.
bool walkedBefore(uint32_t a, uint32_t b)
{
    return int32_t(a - b) < 0;
}

// What the kept file `name` in the program's folder holds, when it is the
// user's own, a regular file of at most `most` bytes, and sound throughout;
// `untrusted` says whether something lay there that is not (to be set aside).
std::optional<TreeFileContents> readKeptFile(int folder, const QByteArray &name, qint64 mostBytes,
                                             bool *untrusted)
{
    *untrusted = false;
    const int fd = openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *untrusted = errno == ELOOP; // a link where the file should be is not ours to trust
        return std::nullopt;
    }
    struct stat st;
    std::optional<TreeFileContents> contents;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 077) == 0 && st.st_size <= mostBytes) {
        QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
        if (ReadFully(fd, bytes.data(), size_t(bytes.size())))
            contents = DecodeTreeFile(bytes, TreeFileOrigin::Here());
    }
    close(fd);
    *untrusted = !contents;
    return contents;
}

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

FilePath RememberedTrees::CacheFile()
{
    return BaseFolder("XDG_CACHE_HOME", "/.cache").child(QByteArrayLiteral("trawler/trees"));
}

void RememberedTrees::keepIn(const FilePath &file)
{
    const std::lock_guard lock(m_fileMutex);
    m_file = file;
}

void RememberedTrees::loadBeside()
{
    int state = NotLoaded;
    if (!m_loadState.compare_exchange_strong(state, Loading))
        return;
    WorkerCrew::instance().run([this] {
        load();
        const std::lock_guard lock(m_loadMutex);
        m_loadState = Loaded;
        m_loadDone.notify_all();
    });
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

void RememberedTrees::ensureLoaded()
{
    if (m_loadState.load() == Loaded)
        return;
    // Read beside, never on the walk's thread: waited for a while, not for
    // ever (the cache folder may be on a share that has stopped answering);
    // without it, the walk only reads every folder.
    loadBeside();
    std::unique_lock lock(m_loadMutex);
    if (m_loadGivenUp)
        return;
    m_loadGivenUp = !m_loadDone.wait_for(lock, std::chrono::milliseconds(LoadWaitMilliseconds),
                                         [this] { return m_loadState.load() == Loaded; });
}

void RememberedTrees::load()
{
    std::optional<FilePath> kept;
    {
        const std::lock_guard lock(m_fileMutex);
        kept = m_file;
    }
    if (!kept)
        return;
    const FilePath file = *kept;
    // Read only from a folder of the user's own, never through a link.
    QString why;
    const int folder = OpenOwnFolder(file.parent(), false, &why);
    if (folder < 0)
        return;
    const QByteArray name = file.baseName();
    bool untrusted = false;
    std::optional<TreeFileContents> contents =
        readKeptFile(folder, name, mostFileBytes(), &untrusted);
    // Never trusted, and out of the way of the next save.
    if (untrusted)
        renameat(folder, name.constData(), folder, (name + ".set-aside").constData());
    if (contents)
        noteFileAsKnown(folder, name);
    close(folder);
    if (!contents)
        return;
    {
        const std::lock_guard volumes(m_volumesMutex);
        for (auto it = contents->volumes.cbegin(); it != contents->volumes.cend(); ++it)
            if (!m_volumes.contains(it.key()))
                m_volumes.insert(it.key(), it.value());
    }
    // Read with other rights than this process's: each folder is opened
    // before it is first listed from it.
    const bool sameReader = contents->rights == TreeFileOrigin::Here().rights;
    uint32_t latest = 0;
    for (std::shared_ptr<RememberedFolder> &folder : contents->folders) {
        folder->readableHere.store(sameReader, std::memory_order_relaxed);
        const uint32_t walk = folder->lastWalk.load(std::memory_order_relaxed);
        if (walkedBefore(latest, walk))
            latest = walk;
        if (!find(folder->path))
            remember(std::move(folder));
    }
    // Walks go on counting from the file's, so that its folders age as theirs.
    for (uint32_t walks = m_walks.load();
         walkedBefore(walks, latest) && !m_walks.compare_exchange_weak(walks, latest);) {
    }
    {
        const std::lock_guard lock(m_fileMutex);
        m_savedChanges = m_changes.load();
    }
    m_fromFile = true;
}

bool RememberedTrees::save(QString *error)
{
    const std::lock_guard writing(m_writeMutex);
    std::optional<FilePath> file;
    {
        const std::lock_guard lock(m_fileMutex);
        file = m_file;
    }
    if (!file)
        return true;
    const uint64_t changes = m_changes.load();
    TreeFileContents contents;
    {
        const std::lock_guard volumes(m_volumesMutex);
        contents.volumes = m_volumes;
    }
    // Only what this process has shown it may read: the file says it was
    // read with this process's rights.
    contents.folders = allFolders();
    std::erase_if(contents.folders, [](const std::shared_ptr<RememberedFolder> &folder) {
        return !folder->readableHere.load(std::memory_order_relaxed);
    });
    QString why;
    const FilePath folder = file->parent();
    // The folder above is the user's to place (a link to another disk, say);
    // the program's own is never followed, nor made or mended but its own.
    const int folderFd =
        MakeFolders(folder.parent(), &why, 0700) ? OpenOwnFolder(folder, true, &why) : -1;
    if (folderFd >= 0)
        mergeSavedByOthers(folderFd, file->baseName(), contents);
    // Only the volumes the folders lie on.
    QHash<quint64, quint64> used;
    for (const std::shared_ptr<RememberedFolder> &folder : contents.folders) {
        const quint64 device = folder->entries.stamp.device;
        used.insert(device, contents.volumes.value(device));
    }
    contents.volumes = used;
    const QByteArray bytes = EncodeTreeFile(TreeFileOrigin::Here(), contents);
    contents.folders.clear();
    const bool written =
        folderFd >= 0 && ReplaceFileAtomicallyAt(folderFd, file->baseName(), bytes, &why, 0600);
    if (written)
        noteFileAsKnown(folderFd, file->baseName());
    if (folderFd >= 0)
        close(folderFd);
    if (written) {
        const std::lock_guard lock(m_fileMutex);
        m_savedChanges = changes;
    }
    if (error)
        *error = why;
    return written;
}

qint64 RememberedTrees::mostFileBytes() const
{
    // Twice the budget: a file beyond it was not written by this program.
    return qint64(m_budget) * 2 + (1 << 20);
}

void RememberedTrees::noteFileAsKnown(int folder, const QByteArray &name)
{
    const std::optional<std::array<qint64, 5>> stamp = fileStamp(folder, name);
    const std::lock_guard lock(m_fileMutex);
    m_fileAsKnown = stamp;
}

void RememberedTrees::mergeSavedByOthers(int folder, const QByteArray &name,
                                         TreeFileContents &contents)
{
    // Another instance of the program may have saved since this one read
    // the file: what it remembered and this one does not is kept too, if it
    // was read with this one's rights, on a volume both take for the same,
    // and as far as the budget goes (the most recently searched first). A
    // file as this process last read or wrote it holds nothing new.
    {
        const std::optional<std::array<qint64, 5>> stamp = fileStamp(folder, name);
        const std::lock_guard lock(m_fileMutex);
        if (stamp && stamp == m_fileAsKnown)
            return;
    }
    bool untrusted = false;
    std::optional<TreeFileContents> theirs =
        readKeptFile(folder, name, mostFileBytes(), &untrusted);
    if (!theirs || theirs->rights != TreeFileOrigin::Here().rights)
        return;
    QSet<QByteArray> ours;
    size_t bytes = 0;
    for (const std::shared_ptr<RememberedFolder> &known : contents.folders) {
        ours.insert(known->path);
        bytes += known->bytes();
    }
    std::sort(theirs->folders.begin(), theirs->folders.end(), [](const auto &a, const auto &b) {
        return walkedBefore(b->lastWalk.load(std::memory_order_relaxed),
                            a->lastWalk.load(std::memory_order_relaxed));
    });
    for (std::shared_ptr<RememberedFolder> &other : theirs->folders) {
        const quint64 device = other->entries.stamp.device;
        const auto known = contents.volumes.constFind(device);
        const quint64 id = theirs->volumes.value(device);
        if (ours.contains(other->path) || (known != contents.volumes.cend() && *known != id))
            continue;
        if (bytes + other->bytes() > m_budget)
            break;
        bytes += other->bytes();
        contents.volumes.insert(device, id);
        contents.folders.push_back(std::move(other));
    }
}

bool RememberedTrees::unsaved()
{
    const std::lock_guard lock(m_fileMutex);
    return m_file && m_changes.load() != m_savedChanges;
}

void RememberedTrees::saveBeside()
{
    if (!unsaved())
        return;
    {
        const std::lock_guard lock(m_savesMutex);
        ++m_savesAsked;
        // One save at a time, on one thread of the crew: a save that waits
        // for a hung cache folder holds no more than that thread, and the
        // saves asked for meanwhile become one more after it.
        if (m_saving)
            return;
        m_saving = true;
    }
    WorkerCrew::instance().run([this] {
        for (;;) {
            int asked = 0;
            {
                const std::lock_guard lock(m_savesMutex);
                asked = m_savesAsked;
            }
            if (unsaved())
                save();
            const std::lock_guard lock(m_savesMutex);
            m_savesWritten = asked;
            m_savesDone.notify_all();
            if (m_savesAsked == asked) {
                m_saving = false;
                return;
            }
        }
    });
}

void RememberedTrees::settle()
{
    std::unique_lock lock(m_savesMutex);
    m_savesDone.wait(lock, [this] {
        return m_tidyingsDone == m_tidyingsAsked && m_savesWritten >= m_savesAsked;
    });
}

bool RememberedTrees::settleWithin(int milliseconds)
{
    std::unique_lock lock(m_savesMutex);
    return m_savesDone.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] {
        return m_tidyingsDone == m_tidyingsAsked && m_savesWritten >= m_savesAsked;
    });
}
