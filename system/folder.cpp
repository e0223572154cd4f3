// SPDX-License-Identifier: MIT
#include "system/folder.h"

#include "system/backgroundlisting.h"
#include "system/filenames.h"
#include "system/folderwatch.h"

#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

std::atomic<int> readings{0};
std::atomic<int> entriesLookedAt{0};

// The folders shown now, by their exact bytes; the window's thread only.
QHash<QByteArray, std::weak_ptr<Folder>> &shownFolders()
{
    static QHash<QByteArray, std::weak_ptr<Folder>> folders;
    return folders;
}

FolderContents readFolder(const FilePath &path)
{
    ++readings;
    return ReadFolder(path);
}

} // namespace

/// The last list to let a folder go may do so from a handler of the
/// folder's own signal (a list that follows its folder's going away to the
/// one above): the folder then goes once that signal has returned.
struct FolderDeleter
{
    void operator()(Folder *folder) const
    {
        if (folder->m_busy > 0)
            folder->deleteLater();
        else
            delete folder;
    }
};

namespace {
// Marks a folder busy while it tells its lists something.
class Telling
{
public:
    explicit Telling(int &busy) : m_busy(busy) { ++m_busy; }
    ~Telling() { --m_busy; }
    Telling(const Telling &) = delete;
    Telling &operator=(const Telling &) = delete;

private:
    int &m_busy;
};
} // namespace

std::shared_ptr<Folder> Folder::Open(const FilePath &path, int *error)
{
    // Opened afresh every time, shared or not: a list that turns to a folder
    // must learn at once when it has become unreadable.
    const DirectoryListing opened = ListDirectory(path, FilePattern(), {}, ListingParts::None);
    if (!opened.ok()) {
        *error = opened.error;
        return nullptr;
    }
    *error = 0;
    std::weak_ptr<Folder> &shown = shownFolders()[path.localBytes()];
    if (std::shared_ptr<Folder> folder = shown.lock())
        return folder;
    std::shared_ptr<Folder> folder(new Folder(path), FolderDeleter());
    shown = folder;
    return folder;
}

Folder::Folder(const FilePath &path) : m_path(path), m_watch(new FolderWatch(this))
{
    connect(m_watch, &FolderWatch::changed, this, &Folder::diskChanged);
    connect(m_watch, &FolderWatch::gone, this, [this] {
        const Telling telling(m_busy);
        emit gone();
    });
    m_watch->watch(path, BackgroundListing::WorthIt(path));
}

Folder::~Folder()
{
    auto &folders = shownFolders();
    const auto it = folders.find(m_path.localBytes());
    if (it != folders.end() && it->expired())
        folders.erase(it);
}

bool Folder::watching() const
{
    return m_watch->watching();
}

int Folder::ReadingsSoFar()
{
    return readings;
}

int Folder::EntriesLookedAtSoFar()
{
    return entriesLookedAt;
}

bool Folder::contentsStand()
{
    FolderWatch::ReadKernelEvents(); // what has happened up to now, told or not
    // Without a watch nothing says what has changed: only a reading can.
    return m_contentsStand && m_watch->watching() && !m_watch->pending() && m_toPlace.isEmpty() &&
           !m_reading;
}

void Folder::takeContents(QObject *context, std::function<void(const FolderContents &)> done)
{
    if (contentsStand()) {
        done(m_contents);
        return;
    }
    if (!m_reading && !BackgroundListing::WorthIt(m_path)) {
        // Whatever is still to be told is in this reading already; telling
        // it again later changes nothing.
        m_contents = readFolder(m_path);
        m_contentsStand = m_contents.ok() && !m_watch->pending() && m_toPlace.isEmpty();
        done(m_contents);
        return;
    }
    m_takers.push_back({context, std::move(done)});
    readInBackground();
}

void Folder::reread()
{
    if (!m_watch->watching())
        m_watch->watch(m_path, BackgroundListing::WorthIt(m_path)); // the limit may have room again
    // A whole reading covers whatever was named.
    m_watch->takeChanges();
    m_toPlace.clear();
    m_rereading = true;
    if (m_reading || BackgroundListing::WorthIt(m_path)) {
        readInBackground();
        return;
    }
    QElapsedTimer took;
    took.start();
    contentsRead(readFolder(m_path), true);
    m_watch->reacted(int(took.elapsed()));
}

void Folder::readInBackground()
{
    if (m_reading)
        return;
    ++readings;
    m_reading = std::make_unique<BackgroundListing>(m_path, [this](FolderContents contents) {
        m_reading.release()->deleteLater(); // it is calling us
        QElapsedTimer took;
        took.start();
        contentsRead(std::move(contents), false);
        m_watch->reacted(int(took.elapsed()));
    });
}

void Folder::contentsRead(FolderContents contents, bool keep)
{
    const Telling telling(m_busy);
    m_contents = std::move(contents);
    m_contentsStand = m_contents.ok();
    const std::vector<Taker> takers = std::exchange(m_takers, {});
    for (const Taker &taker : takers)
        if (taker.context)
            taker.done(m_contents);
    if (std::exchange(m_rereading, false) || !m_contents.ok()) {
        if (m_contents.ok())
            emit relisted(m_contents);
        else
            emit gone();
    }
    if (!keep) {
        // A large folder's contents are not kept beside the lists' rows
        // (a million names would be held twice): a list that comes later
        // reads it again.
        m_contents = {};
        m_contentsStand = false;
    }
    // Names that came while it was read are placed now.
    if (!m_toPlace.isEmpty())
        QMetaObject::invokeMethod(this, &Folder::placeSomeEntries, Qt::QueuedConnection);
}

void Folder::diskChanged()
{
    FolderWatch::Changes changes = m_watch->takeChanges();
    if (changes.whole || m_toPlace.size() + changes.names.size() > FolderWatch::MostNamedChanges) {
        // Events were lost, or changes come faster than they can be placed:
        // reading the folder again costs less than falling further behind.
        reread();
        return;
    }
    const bool started = !m_toPlace.isEmpty();
    m_toPlace.append(std::move(changes.names));
    if (!started)
        placeSomeEntries();
}

void Folder::placeSomeEntries()
{
    if (m_toPlace.isEmpty() || m_reading)
        return;
    // A turn's worth at a time (on a slow disk a lstat can take long), 16
    // names to a look at the folder.
    constexpr qsizetype Slice = 16;
    constexpr int TurnMilliseconds = 4;
    const Telling telling(m_busy);
    // What was read last no longer stands, and is not kept up to date
    // beside the lists: the next list to come reads the folder afresh.
    m_contents = {};
    m_contentsStand = false;
    QElapsedTimer turn;
    turn.start();
    QList<EntryChange> changes;
    do {
        const QList<QByteArray> slice = m_toPlace.first(std::min(Slice, m_toPlace.size()));
        m_toPlace.remove(0, slice.size());
        entriesLookedAt += int(slice.size());
        const std::vector<EntryKind> kinds = EntryKinds(m_path, slice);
        for (qsizetype i = 0; i < slice.size(); ++i)
            changes.append({DecodeFileName(slice.at(i)), kinds[size_t(i)]});
    } while (!m_toPlace.isEmpty() && turn.elapsed() < TurnMilliseconds);
    emit entriesChanged(changes);
    m_watch->reacted(int(turn.elapsed()));
    if (!m_toPlace.isEmpty())
        QMetaObject::invokeMethod(this, &Folder::placeSomeEntries, Qt::QueuedConnection);
}
