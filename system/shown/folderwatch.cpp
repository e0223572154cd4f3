// SPDX-License-Identifier: MIT
#include "system/shown/folderwatch.h"

#include "system/threads/inbox.h"
#include "system/threads/workercrew.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// What makes a folder's listing differ: entries made, removed or renamed,
// their rights or type (a name that becomes a folder is removed and made).
constexpr uint32_t ContentEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
// A change of an entry's rights is an event on the entry itself, told to
// its folder: to watch for it the kernel marks every entry of the folder it
// holds in memory, which takes long for a large folder.
constexpr uint32_t EntryEvents = IN_ATTRIB;
// The folder itself going away.
constexpr uint32_t SelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

} // namespace

/// The program's one inotify instance: every watch shares it, and two lists
/// that show the same folder share its kernel watch.
class FolderWatchHub : public QObject
{
public:
    static FolderWatchHub &instance()
    {
        // Never destroyed: a thread that sets up a large folder's watch
        // answers to it, and may do so while the program ends.
        static auto *hub = new FolderWatchHub;
        return *hub;
    }

    int add(FolderWatch *watch, const FilePath &folder, bool large)
    {
        if (m_fd < 0 || FolderWatch::tunings().watchesRefused)
            return -1;
        // A large folder is watched for what it holds at once, and for its
        // entries' rights later (FolderWatch::watchEntries), on a thread of
        // the crew: the window does not wait while the kernel marks them.
        const uint32_t now = ContentEvents & ~(large ? EntryEvents : 0);
        const int wd = inotify_add_watch(m_fd, folder.localPath(), now | SelfEvents | IN_ONLYDIR);
        if (wd < 0)
            return wd;
        m_watches[wd].append(watch);
        return wd;
    }

    void remove(FolderWatch *watch, int wd)
    {
        auto it = m_watches.find(wd);
        if (it == m_watches.end())
            return;
        it->removeAll(watch);
        if (it->isEmpty()) {
            m_watches.erase(it);
            inotify_rm_watch(m_fd, wd);
        }
    }

    void addEntryEventsBeside(const FilePath &folder)
    {
        ++FolderWatch::tunings().entryWatchesUnderWay;
        auto add = [this, fd = m_fd, path = folder.localBytes()] {
            const int wd =
                inotify_add_watch(fd, path.constData(), EntryEvents | IN_MASK_ADD | IN_ONLYDIR);
            // Meanwhile the folder may have gone and another have taken its
            // path: a watch nobody asked for is dropped again.
            m_inbox.hand([this, wd] {
                --FolderWatch::tunings().entryWatchesUnderWay;
                if (wd >= 0 && !m_watches.contains(wd))
                    inotify_rm_watch(m_fd, wd);
            });
        };
        WorkerCrew::instance().run(std::move(add));
    }

    void readEvents()
    {
        if (m_fd < 0)
            return;
        if (readAll()) {
            // Rests a moment before reading again: what comes meanwhile
            // waits in the kernel's queue and is read together, rather than
            // waking the window for each of a thousand changes a second (a
            // change is told only once its folder has been quiet for far
            // longer, so nothing is told later for it).
            m_notifier->setEnabled(false);
            m_rest.start();
        }
    }

private:
    static constexpr int RestMilliseconds = 10;

    /// Reads and delivers every event waiting; whether there were any.
    bool readAll()
    {
        alignas(inotify_event) char buffer[16384];
        bool any = false;
        for (;;) {
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return any; // EAGAIN: everything read
            any = true;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                deliver(*event);
            }
        }
    }

    // The rest is over: what came meanwhile is read, and the next rest
    // begins; with nothing, the kernel's word wakes the window again.
    void rested()
    {
        if (readAll())
            m_rest.start();
        else
            m_notifier->setEnabled(true);
    }

    FolderWatchHub()
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0)
            return; // the system's limit of instances: nothing is watched
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatchHub::readEvents);
        m_rest.setSingleShot(true);
        m_rest.setInterval(RestMilliseconds);
        connect(&m_rest, &QTimer::timeout, this, &FolderWatchHub::rested);
    }

    void deliver(const inotify_event &event)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            // Events were lost: every folder may have changed.
            for (const QList<FolderWatch *> &watches : std::as_const(m_watches))
                for (FolderWatch *w : watches) {
                    w->m_pendingWhole = true;
                    w->kernelEvent(false);
                }
            return;
        }
        const auto it = m_watches.constFind(event.wd);
        if (it == m_watches.constEnd())
            return;
        // A copy: the IN_IGNORED branch below removes the entry it refers to.
        const QList<FolderWatch *> watches = *it;
        const bool self = event.mask & SelfEvents;
        if (event.mask & IN_IGNORED) {
            // The kernel has dropped the watch and may give its number to
            // another: it is forgotten here too.
            m_watches.remove(event.wd);
            for (FolderWatch *w : watches)
                w->m_wd = -1;
        }
        // The entry the event is about; none when it is about the folder itself.
        const QByteArray name(event.name,
                              qsizetype(event.len ? strnlen(event.name, event.len) : 0));
        for (FolderWatch *w : watches) {
            if (!self)
                w->noteName(name);
            w->kernelEvent(self);
        }
    }

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_rest; // the notifier rests while it runs
    QHash<int, QList<FolderWatch *>> m_watches;
    Inbox m_inbox; // what the crew's threads tell the window's
};

class FolderWatch::Timers
{
public:
    QTimer due;
    QElapsedTimer clock;
    qint64 firstPendingAt = 0;
    qint64 lastToldAt = -1;
};

FolderWatch::FolderWatch(QObject *parent) : QObject(parent), m_timers(std::make_unique<Timers>())
{
    m_timers->due.setSingleShot(true);
    m_timers->clock.start();
    connect(&m_timers->due, &QTimer::timeout, this, &FolderWatch::tell);
}

FolderWatch::~FolderWatch()
{
    if (m_wd >= 0)
        FolderWatchHub::instance().remove(this, m_wd);
}

bool FolderWatch::watch(const FilePath &folder, bool large)
{
    if (m_wd >= 0)
        FolderWatchHub::instance().remove(this, m_wd);
    m_wd = -1;
    m_folder = folder;
    m_pendingChange = m_pendingGone = m_pendingWhole = false;
    m_pendingNames.clear();
    m_timers->due.stop();
    if (folder.isEmpty())
        return false;
    m_wd = FolderWatchHub::instance().add(this, folder, large);
    m_entriesLater = large && m_wd >= 0;
    return m_wd >= 0;
}

void FolderWatch::watchEntries()
{
    if (std::exchange(m_entriesLater, false))
        FolderWatchHub::instance().addEntryEventsBeside(m_folder);
}

void FolderWatch::reacted(int milliseconds)
{
    m_reaction = std::max(0, milliseconds);
}

void FolderWatch::noteName(const QByteArray &name)
{
    if (m_pendingWhole)
        return;
    // The folder's own rights, or so many names that reading it again is cheaper.
    if (name.isEmpty() || m_pendingNames.size() >= MostNamedChanges) {
        m_pendingWhole = true;
        m_pendingNames.clear();
        return;
    }
    m_pendingNames.insert(name);
}

FolderWatch::Changes FolderWatch::takeChanges()
{
    Changes changes{m_pendingWhole || m_wd < 0, {}};
    if (!changes.whole)
        changes.names = QList<QByteArray>(m_pendingNames.cbegin(), m_pendingNames.cend());
    m_pendingNames.clear();
    m_pendingWhole = false;
    return changes;
}

bool FolderWatch::pending() const
{
    return m_pendingWhole || !m_pendingNames.isEmpty() || m_pendingChange || m_pendingGone;
}

void FolderWatch::ReadKernelEvents()
{
    FolderWatchHub::instance().readEvents();
}

void FolderWatch::kernelEvent(bool self)
{
    const qint64 now = m_timers->clock.elapsed();
    if (!m_pendingChange && !m_pendingGone)
        m_timers->firstPendingAt = now;
    if (self)
        m_pendingGone = true;
    else
        m_pendingChange = true;
    // Quiet for a moment, but never held back too long; and never sooner
    // than the listener can answer.
    qint64 due =
        std::min(now + QuietMilliseconds, m_timers->firstPendingAt + LongestDelayMilliseconds);
    if (m_timers->lastToldAt >= 0)
        due = std::max(due, m_timers->lastToldAt + 3 * qint64(m_reaction));
    m_timers->due.start(int(std::max<qint64>(0, due - now)));
}

void FolderWatch::tell()
{
    const bool gone = m_pendingGone;
    const bool change = m_pendingChange;
    m_pendingChange = m_pendingGone = false; // the names wait for takeChanges()
    m_timers->lastToldAt = m_timers->clock.elapsed();
    if (gone)
        emit this->gone();
    else if (change)
        emit changed();
}

MountWatch::MountWatch(QObject *parent) : QObject(parent)
{
    // The mount table signals a change as an exceptional condition on it.
    m_fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    auto *notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        // Read to the end, so that the next change is signalled afresh.
        char buffer[4096];
        lseek(m_fd, 0, SEEK_SET);
        while (read(m_fd, buffer, sizeof buffer) > 0) {
        }
        emit changed();
    });
}

MountWatch::~MountWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

FolderWatch::Tunings &FolderWatch::tunings()
{
    // Never destroyed: a watch's setting up let go of at the end may still count.
    static Tunings &t = *new Tunings;
    return t;
}
