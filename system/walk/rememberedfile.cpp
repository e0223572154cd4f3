// SPDX-License-Identifier: MIT
// The memory's kept file: where it lives, its reading on the crew, the
// saves beside the walks, and what other copies of the program saved.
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
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
