// SPDX-License-Identifier: MIT
#pragma once

#include "system/names/filepath.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>

#include <atomic>
#include <memory>

/// Tells when what a folder holds has changed on disk: an entry made,
/// removed, renamed, or its type or rights changed; and when the folder
/// itself has gone (removed, or renamed away). Changes come in bursts (a
/// program unpacking an archive), so they are gathered and told once the
/// folder has been quiet a moment, and never more often than the one who
/// listens can re-read it: each change() waits at least three times as long
/// as the last reaction took.
///
/// Watches through the kernel (inotify), by the folder's exact bytes, with
/// nothing that wakes up while the folder is still. Where the kernel cannot
/// watch it (the system's limit of watches is used up, or a file system
/// that reports no changes, as network mounts may not), watching() is false
/// and the one who shows the folder relies on a re-read (F5).
class FolderWatch : public QObject
{
    Q_OBJECT
public:
    explicit FolderWatch(QObject *parent = nullptr);
    ~FolderWatch() override;

    /// Watches `folder` instead of whatever was watched before; an empty
    /// path watches nothing. False when the folder cannot be watched.
    /// A `large` folder is watched for its entries' rights only from
    /// watchEntries() on.
    bool watch(const FilePath &folder, bool large = false);

    /// What tests and benchmarks may change, or count, of the watches. Set
    /// on the window's thread; counted from any.
    struct Tunings
    {
        bool watchesRefused = false; // every new watch refused, as at the system's limit
        std::atomic<int> entryWatchesUnderWay{0}; // large folders' entry watches being set up
    };
    static Tunings &tunings();
    /// A large folder's watch for its entries' rights, set up beside the
    /// window: the kernel marks every entry of the folder it holds in memory
    /// (long, for a folder of a million), and every other look into the folder
    /// meanwhile waits, its reading too; so it comes once the folder has been
    /// read. A change of rights before it is set up may go untold.
    void watchEntries();
    FilePath folder() const { return m_folder; }
    bool watching() const { return m_wd >= 0; }

    /// What changed() is about: the names of the entries that were made,
    /// removed, renamed or changed, or `whole` when the folder must be read
    /// again (the kernel's queue overflowed and events were lost, the
    /// folder's own rights changed, or more names than are worth one lstat
    /// each). Taken once: the next call says what came since.
    struct Changes
    {
        bool whole = true;
        QList<QByteArray> names;
    };
    Changes takeChanges();
    /// Whether anything has changed that takeChanges() has not given yet.
    bool pending() const;
    /// Reads what the kernel has to tell now, without waiting for the event
    /// loop to come to it: after this, pending() knows every change made so far.
    static void ReadKernelEvents();
    /// Past this many names a change is told as `whole`.
    static constexpr qsizetype MostNamedChanges = 4096;

    /// How long the listener took for its last answer to changed(), so that
    /// the next comes no sooner than three times that (before any answer,
    /// the watch's own spacing).
    void reacted(int milliseconds);

    /// The quiet time after a change before it is told, and the longest a
    /// steady stream of changes is held back.
    static constexpr int QuietMilliseconds = 100;
    static constexpr int LongestDelayMilliseconds = 1000;

signals:
    /// What the folder holds has changed.
    void changed();
    /// The folder itself is gone.
    void gone();

private:
    friend class FolderWatchHub;
    void kernelEvent(bool self);
    void noteName(const QByteArray &name);
    void tell();

    FilePath m_folder;
    int m_wd = -1;
    bool m_entriesLater = false; // a large folder's entries, for watchEntries()
    bool m_pendingChange = false;
    bool m_pendingGone = false;
    bool m_pendingWhole = false;
    QSet<QByteArray> m_pendingNames;
    int m_reaction = 0;
    class Timers;
    std::unique_ptr<Timers> m_timers;
};

/// Tells when a volume has been mounted or unmounted, through the kernel's
/// own notice on the mount table; nothing wakes up in between.
class MountWatch : public QObject
{
    Q_OBJECT
public:
    explicit MountWatch(QObject *parent = nullptr);
    ~MountWatch() override;

signals:
    void changed();

private:
    int m_fd = -1;
};
