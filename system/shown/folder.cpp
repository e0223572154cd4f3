// SPDX-License-Identifier: MIT
#include "system/shown/folder.h"
#include "system/folders/entries.h"

#include "system/folders/backgroundlisting.h"
#include "system/names/filenames.h"
#include "system/shown/folderwatch.h"
#include "system/threads/workercrew.h"

#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// The folders shown now, by their exact bytes; the window's thread only.
QHash<QByteArray, std::weak_ptr<Folder>> &shownFolders()
{
    static QHash<QByteArray, std::weak_ptr<Folder>> folders;
    return folders;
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

Folder::Counts &Folder::counts()
{
    // Never destroyed: an opening let go of at the end may still count.
    static Counts &c = *new Counts;
    return c;
}

int Folder::AnswerWait()
{
    return AnswerWaitMilliseconds();
}

std::shared_ptr<Folder> Folder::Open(const FilePath &path, int *error)
{
    *error = 0;
    auto &folders = shownFolders();
    const auto shown = folders.constFind(path.localBytes());
    std::shared_ptr<Folder> folder = shown != folders.constEnd() ? shown->lock() : nullptr;
    if (folder && folder->m_opening)
        return folder; // still to answer: what it says goes to every list of it
    if (!folder) {
        // Gone again at once, should the folder answer in time that it
        // cannot be read.
        folder = std::shared_ptr<Folder>(new Folder(path), FolderDeleter());
        folders.insert(path.localBytes(), folder);
    }
    // Opened afresh every time, shared or not: a list that turns to a folder
    // must learn at once when it has become unreadable.
    ++counts().openingsUnderWay;
    auto opening = std::make_unique<TaskBeside<DirectoryListing>>(
        [path] {
            DirectoryListing opened = ListDirectory(path, FilePattern(), {}, ListingParts::None);
            --counts().openingsUnderWay;
            return opened;
        },
        AnswerWait(),
        [f = folder.get()](const DirectoryListing &opened) {
            LetGoFromItsAnswer(f->m_opening);
            f->answeredLate(opened);
        });
    if (const std::optional<DirectoryListing> opened = opening->takeAnswer()) {
        if (!opened->ok()) {
            *error = opened->error;
            return nullptr;
        }
        folder->answered(opened->bytes);
        return folder;
    }
    folder->m_opening = std::move(opening);
    return folder;
}

Folder::Folder(const FilePath &path) : m_path(path), m_watch(new FolderWatch(this))
{
    connect(m_watch, &FolderWatch::changed, this, &Folder::diskChanged);
    connect(m_watch, &FolderWatch::gone, this, [this] {
        const Telling telling(m_busy);
        emit gone(0);
    });
}

Folder::~Folder()
{
    auto &folders = shownFolders();
    const auto it = folders.find(m_path.localBytes());
    if (it != folders.end() && it->expired())
        folders.erase(it);
}

void Folder::answered(qint64 bytes)
{
    m_large = BackgroundListing::WorthIt(bytes);
    if (m_watch->folder().isEmpty())
        m_watch->watch(m_path, m_large);
}

void Folder::answeredLate(const DirectoryListing &opened)
{
    if (!opened.ok()) {
        // Those who wait learn it, and every list gives way.
        FolderContents failed;
        failed.error = opened.error;
        contentsRead(std::move(failed));
        return;
    }
    answered(opened.bytes);
    if (std::exchange(m_rereading, false)) {
        reread(); // its reading serves those who wait too
        return;
    }
    for (Taker &taker : std::exchange(m_takers, {}))
        if (taker.context)
            takeContents(taker.context, std::move(taker.done));
}

bool Folder::watching() const
{
    return m_watch->watching();
}

bool Folder::contentsStand()
{
    FolderWatch::ReadKernelEvents(); // what has happened up to now, told or not
    // Without a watch nothing says what has changed: only a reading can.
    return m_contentsStand && (m_contents.filesRead || m_fileLists == 0) && m_watch->watching() &&
           !m_watch->pending() && m_toPlace.isEmpty() && !m_lookingAt && !m_reading;
}

void Folder::takeContents(QObject *context, std::function<void(const FolderContents &)> done)
{
    if (m_opening) {
        m_takers.push_back({context, std::move(done)});
        return; // answeredLate() goes on
    }
    if (contentsStand()) {
        done(m_contents);
        return;
    }
    if (!m_reading) {
        if (std::optional<FolderContents> now = readBeside()) {
            // Whatever is still to be told is in this reading already;
            // telling it again later changes nothing.
            m_contents = std::move(*now);
            m_large = BackgroundListing::WorthIt(m_contents.bytes);
            m_contentsStand =
                m_contents.ok() && !m_watch->pending() && m_toPlace.isEmpty() && !m_lookingAt;
            done(m_contents);
            if (m_large)
                forgetContents();
            return;
        }
    }
    m_takers.push_back({context, std::move(done)});
}

void Folder::reread()
{
    if (m_opening) {
        m_rereading = true; // once it has answered
        return;
    }
    if (!m_watch->watching())
        m_watch->watch(m_path, m_large); // the limit may have room again
    // A whole reading covers whatever was named.
    m_watch->takeChanges();
    m_toPlace.clear();
    m_lookingAt.reset();
    m_rereading = true;
    if (m_reading)
        return; // the reading under way is told as the whole
    if (std::optional<FolderContents> now = readBeside()) {
        QElapsedTimer took;
        took.start();
        contentsRead(std::move(*now));
        m_watch->reacted(int(took.elapsed()));
    }
}

std::optional<FolderContents> Folder::readBeside()
{
    ++counts().folderReadings;
    // A small folder is waited for a moment, so that its rows are there at
    // once; a large one could not come within it.
    auto reading = std::make_unique<BackgroundListing>(
        m_path, m_large ? 0 : AnswerWait(),
        [this](FolderContents contents) {
            LetGoFromItsAnswer(m_reading);
            QElapsedTimer took;
            took.start();
            contentsRead(std::move(contents));
            m_watch->reacted(int(took.elapsed()));
        },
        m_fileLists > 0 ? ListingParts::Both : ListingParts::Directories);
    if (std::optional<FolderContents> answer = reading->takeAnswer())
        return answer;
    m_reading = std::move(reading);
    return std::nullopt;
}

void Folder::forgetContents()
{
    // A large folder's contents are not kept beside the lists' rows (a
    // million names would be held twice): a list that comes later reads it
    // again.
    ReleaseBeside(m_contents, m_contents.files.size());
    m_contentsStand = false;
}

void Folder::contentsRead(FolderContents contents)
{
    if (contents.ok() && !contents.filesRead && m_fileLists > 0) {
        // A list of its files came while its directories alone were read:
        // read for everything, and told to those who wait once that is in.
        if (std::optional<FolderContents> now = readBeside())
            contentsRead(std::move(*now));
        return;
    }
    const Telling telling(m_busy);
    m_contents = std::move(contents);
    m_contentsStand = m_contents.ok();
    if (m_contents.ok())
        m_large = BackgroundListing::WorthIt(m_contents.bytes);
    const std::vector<Taker> takers = std::exchange(m_takers, {});
    for (const Taker &taker : takers)
        if (taker.context)
            taker.done(m_contents);
    if (std::exchange(m_rereading, false) || !m_contents.ok()) {
        if (m_contents.ok())
            emit relisted(m_contents);
        else
            emit gone(m_contents.error);
    }
    if (m_contents.ok())
        m_watch->watchEntries();
    if (m_large)
        forgetContents();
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
    if (m_toPlace.isEmpty() || m_reading || m_lookingAt)
        return;
    // What was read last no longer stands, and is not kept up to date
    // beside the lists: the next list to come reads the folder afresh.
    m_contents = {};
    m_contentsStand = false;
    // A lstat can take long on a slow disk and forever on a hung mount: the
    // names are looked at beside the window, a slice at a time, and what
    // changes meanwhile waits for the next.
    constexpr qsizetype Slice = 256;
    QList<QByteArray> slice = m_toPlace.first(std::min(Slice, m_toPlace.size()));
    m_toPlace.remove(0, slice.size());
    counts().entriesLookedAt += int(slice.size());
    m_lookingAt = std::make_unique<TaskBeside<QList<EntryChange>>>(
        [path = m_path, slice = std::move(slice)] {
            std::vector<bool> executable;
            const std::vector<EntryKind> kinds = EntryKinds(path, slice, &executable);
            QList<EntryChange> changes;
            changes.reserve(slice.size());
            for (qsizetype i = 0; i < slice.size(); ++i)
                changes.append(
                    {DecodeFileName(slice.at(i)), kinds[size_t(i)], executable[size_t(i)]});
            return changes;
        },
        0,
        [this](const QList<EntryChange> &changes) {
            LetGoFromItsAnswer(m_lookingAt);
            entriesLookedAt(changes);
        });
}

void Folder::entriesLookedAt(const QList<EntryChange> &changes)
{
    QElapsedTimer took;
    took.start();
    {
        const Telling telling(m_busy);
        emit entriesChanged(changes);
    }
    m_watch->reacted(int(took.elapsed()));
    placeSomeEntries(); // what was named meanwhile
}
