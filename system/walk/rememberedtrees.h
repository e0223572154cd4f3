// SPDX-License-Identifier: MIT
#pragma once

#include "system/folders/listing.h"

#include <QHash>
#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/// One folder as a walk read it, every entry of it: what lists it again for
/// any pattern and switches, while its stamp stays as it was.
struct RememberedFolder
{
    QByteArray path; // as the walk spells it
    FolderEntries entries;
    /// The last walk that listed it, for letting go of the least recently
    /// searched first.
    std::atomic<uint32_t> lastWalk{0};
    /// Whether this process has shown it may read the folder: true for one
    /// it read itself; for one from a file written by a process of other
    /// rights, once it has opened it. A right lost never shows in the
    /// folder's stamp.
    std::atomic<bool> readableHere{true};

    /// What it holds in memory, roughly.
    size_t bytes() const;
};

/// What walks remember of the trees they walked: each folder read whole on
/// a volume whose folders' times tell every change of them (KeepsFolderTimes),
/// with every entry of it. A later walk looks at each folder it comes to
/// (one statx, in its own order, read ahead as listings are) and lists one
/// whose stamp is as it was from what is remembered, without reading it;
/// any other it reads, and remembers anew. What may change while a folder
/// does not (a link's target, a file's right to be executed) is looked at
/// again at every listing. So a walk gives exactly what it would without
/// the memory, and takes no watch on anything.
///
/// Exact for whoever reads, too: what this process read answers for it
/// while the stamps hold, as its rights cannot change under it; what the
/// kept file brings answers as it is only when its writer had the very same
/// rights (ReaderRights()), and is otherwise opened, folder by folder, before
/// it is listed. A process with no_new_privs opens every folder it lists
/// from memory. An encrypted folder is never remembered.
///
/// Bounded: past `budget` bytes, the folders least recently searched are
/// let go of, during a walk as soon as it passes the budget. Safe for any
/// thread.
struct TreeFileContents;

class RememberedTrees
{
public:
    static constexpr size_t DefaultBudget = size_t(64) << 20;
    /// How long a walk waits for the kept file being read beside it, once.
    static constexpr int LoadWaitMilliseconds = 1000;

    explicit RememberedTrees(size_t budget = DefaultBudget);
    ~RememberedTrees();
    RememberedTrees(const RememberedTrees &) = delete;
    RememberedTrees &operator=(const RememberedTrees &) = delete;

    /// The program's own, kept in the user's cache folder (CacheFile()).
    /// Never destroyed: a save may still be under way as the program ends.
    static RememberedTrees &Program();
    /// The program's own, when a search has made it; else null.
    static RememberedTrees *ProgramIfMade();
    /// $XDG_CACHE_HOME/trawler/trees, by default ~/.cache/trawler/trees.
    static FilePath CacheFile();

    /// Keeps what is remembered in `file` across runs (set before the first
    /// walk): read at the first walk (or at loadBeside()), written again beside the walks after a
    /// walk that changed anything. The file is the user's alone (0600, its folder 0700), replaced
    /// atomically. One that cannot be trusted (cut short, changed, of another version, machine or
    /// owner) is set aside as `file` + ".set-aside", and everything is read.
    void keepIn(const FilePath &file);
    /// Reads the kept file on the crew, so that the first walk need not.
    void loadBeside();

    class Walk;
    /// A walk from `start` that remembers; null when the start's volume
    /// is not one whose folders' times can be trusted, and the walk reads
    /// every folder as it always has. Looks at the start (statfs).
    std::unique_ptr<Walk> beginWalk(const FilePath &start);

    size_t bytes() const { return m_bytes.load(); }
    size_t folders() const;
    /// Folders listed from memory, and read whole, by walks that remembered.
    int foldersProved() const { return m_foldersProved.load(); }
    int foldersRead() const { return m_foldersRead.load(); }
    /// Writes the kept file now; false, with why, on failure.
    bool save(QString *error = nullptr);
    /// Returns once what the walks that have ended left to do beside them
    /// (letting go of what is gone or past the budget, saving) is done:
    /// for tests and benchmarks, and before it is destroyed.
    void settle();
    /// The same, waiting `milliseconds` at most (the cache folder may sit on
    /// a share that has stopped answering): false when that was not enough.
    bool settleWithin(int milliseconds);
    /// Whether the kept file was read and trusted (set after the first walk or load).
    bool loadedFromFile() const { return m_fromFile.load(); }

private:
    friend class Walk;
    /// Whether walk `a` came before walk `b`: their numbers go round.
    static bool walkedBefore(uint32_t a, uint32_t b) { return int32_t(a - b) < 0; }
    struct Shard
    {
        mutable std::mutex mutex;
        QHash<QByteArray, std::shared_ptr<RememberedFolder>> folders;
    };
    static constexpr size_t ShardCount = 64;
    Shard &shardOf(const QByteArray &path) { return m_shards[qHash(path) % ShardCount]; }

    std::shared_ptr<RememberedFolder> find(const QByteArray &path);
    void remember(std::shared_ptr<RememberedFolder> folder);
    void forget(const QByteArray &path);
    void forgetVolume(quint64 device);
    void forgetUnlistedBelow(const QByteArray &start, uint32_t walk);
    void keepWithinBudget();
    std::mutex m_trimMutex; // one letting go at a time
    void ensureLoaded();
    void load();
    bool unsaved();
    qint64 mostFileBytes() const;
    void mergeSavedByOthers(int folder, const QByteArray &name, TreeFileContents &contents);
    void noteFileAsKnown(int folder, const QByteArray &name);
    void saveBeside();
    std::vector<std::shared_ptr<RememberedFolder>> allFolders();

    const size_t m_budget;
    Shard m_shards[ShardCount];
    std::atomic<size_t> m_bytes{0};
    std::atomic<uint32_t> m_walks{0};
    std::atomic<int> m_foldersProved{0}, m_foldersRead{0};
    std::atomic<uint64_t> m_changes{0}; // folders remembered or let go of
    std::mutex m_volumesMutex;
    QHash<quint64, quint64> m_volumes; // device: the file system's id, as last seen

    std::mutex m_fileMutex; // m_file, m_savedChanges and m_fileAsKnown
    std::optional<FilePath> m_file;
    uint64_t m_savedChanges = 0; // m_changes as last written
    // The kept file as this process last read or wrote it (device, inode,
    // size, change time): while it is so, no other instance has saved since.
    std::optional<std::array<qint64, 5>> m_fileAsKnown;
    enum LoadState
    {
        NotLoaded,
        Loading,
        Loaded
    };
    std::atomic<int> m_loadState{NotLoaded};
    std::mutex m_loadMutex;
    std::condition_variable m_loadDone;
    bool m_loadGivenUp = false; // one walk waited in vain: the next do not
    std::atomic<bool> m_fromFile{false};
    std::mutex m_writeMutex; // one save at a time
    std::mutex m_savesMutex;
    std::condition_variable m_savesDone;
    int m_savesAsked = 0, m_savesWritten = 0;
    int m_tidyingsAsked = 0, m_tidyingsDone = 0;
    bool m_saving = false;
};

/// One walk's use of what is remembered.
class RememberedTrees::Walk
{
public:
    /// What ListDirectory would give of `path` now: from memory when the
    /// folder's stamp proves it unchanged, else read (and remembered).
    DirectoryListing list(const FilePath &path, const FilePattern &pattern, ListingOptions options,
                          const WalkRules &rules);
    /// The walk is over: `whole` when it went through the whole tree, and
    /// what it did not come to below its start is gone from the disk.
    void end(bool whole);

private:
    friend class RememberedTrees;
    Walk(RememberedTrees &trees, const FilePath &start, uint32_t number, bool openEach)
        : m_trees(trees), m_start(start), m_number(number), m_openEach(openEach)
    {
    }
    // Whether the walk may list a remembered folder whose stamp holds:
    // proved by opening it where the folder's record alone cannot say so.
    bool mayList(RememberedFolder &known, const FilePath &path, const WalkRules &rules);

    RememberedTrees &m_trees;
    const FilePath m_start;
    const uint32_t m_number;
    // A process with no_new_privs may be in a Landlock sandbox, which shows
    // in nothing a process can read of itself: it opens every folder.
    const bool m_openEach;
    std::atomic<bool> m_readAFolder{false}; // one was read whole, not proved unchanged
};
