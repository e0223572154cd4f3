// SPDX-License-Identifier: MIT
#pragma once

#include "system/folders/entries.h"
#include "system/folders/listing.h"
#include "system/names/filepath.h"
#include "system/threads/taskbeside.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BackgroundListing;
class FolderWatch;

/// What became of an entry that a change on disk named.
struct EntryChange
{
    QString name;            // as the lists hold it
    EntryKind kind;          // what it is now
    bool mayExecute = false; // a regular file the user may execute ("*.EXE")
};

/// One folder as the program shows it, shared by every list that shows it
/// (a window's directory list and file list, and the lists of another
/// window on the same folder): its path, one watch on it, and one reading of
/// what it holds. A change on disk is looked at once, entry by entry, with
/// one lstat a name, and told to every list as what each named entry is
/// now, so that each list inserts or removes its rows by its own rules. The
/// folder is read again as a whole only when the kernel lost events, the
/// watch was refused or could not name what changed, or a list asks (F5).
///
/// Of what touches the disk only the watch, set once the folder has
/// answered, runs on the window's thread: a folder is opened and read, and
/// the entries a change named are looked at, on a thread of the crew (WorkerCrew),
/// the window waiting for a small one a moment only (AnswerMilliseconds),
/// so that its rows are there at once. One that does not answer by then (a
/// hung network mount, a disk waking up) is given to its lists as still
/// opening, and what it says comes to them once it answers; a large one
/// (BackgroundListing::WorthIt) is not waited for.
class Folder : public QObject
{
    Q_OBJECT
public:
    /// The folder at `path` (absolute and clean), shared with every list
    /// that shows it already; null, with `*error` set to the errno, when it
    /// cannot be listed. It is opened here, so that one that cannot be read
    /// says so at once; its entries are read only when a list takes them.
    /// A folder that does not answer within AnswerMilliseconds is given as
    /// opening(): should it then turn out unreadable, gone() says so.
    static std::shared_ptr<Folder> Open(const FilePath &path, int *error);
    ~Folder() override;

    /// How long Open() waits for a folder to answer: long enough for any
    /// folder of a working disk, short enough not to be seen.
    static constexpr int AnswerMilliseconds = DefaultAnswerMilliseconds;
    /// The wait for a folder as it is now (SetAnswerWaitMilliseconds may
    /// replace it): what a list waits for its own looks at a folder's
    /// entries too.
    static int AnswerWait();

    /// What tests and benchmarks count of the folders: what has been done,
    /// and what is under way now. Kept from any thread.
    struct Counts
    {
        std::atomic<int> folderReadings{0};   // folders read as a whole
        std::atomic<int> entriesLookedAt{0};  // entries a change named, looked at
        std::atomic<int> openingsUnderWay{0}; // folders' openings yet to answer
    };
    static Counts &counts();
    /// Whether the folder has yet to answer its opening: its contents, and
    /// relisted() for a reread() meanwhile, come once it has.
    bool opening() const { return bool(m_opening); }

    const FilePath &path() const { return m_path; }
    /// Whether changes on disk come by themselves; when not (the system's
    /// limit of watches, a file system that tells nothing), only reread()
    /// brings them.
    bool watching() const;

    /// Gives `done` what the folder holds, as it is now: before this returns
    /// for a folder whose last reading still stands or that was read within
    /// the moment waited for it; else in a later turn, unless `context` has
    /// gone by then. Changes named meanwhile are told after it.
    ///
    /// Both ways stay, on purpose: a small folder's rows are there in the
    /// same turn as the click that opened it (a list never drawn empty
    /// first, as a later turn alone would draw it), and a large or slow
    /// one's come later without holding the window. The lists take it in
    /// one place only (PathListBox::takeFolderContents), which handles both.
    void takeContents(QObject *context, std::function<void(const FolderContents &)> done);
    /// Whether a reading on another thread is under way.
    bool reading() const { return bool(m_reading); }

    /// A list of this folder's files comes, or goes: while none shows
    /// them, the folder is read for its directories alone (a search's
    /// directory list in a folder of a million files reads no file). What
    /// a list takes holds the files whenever one is counted.
    void addFileList() { ++m_fileLists; }
    void dropFileList() { --m_fileLists; }

    /// Reads the folder again as a whole (F5): relisted() gives every list
    /// the new contents, gone() says the folder can no longer be read.
    void reread();

signals:
    /// The folder was read again as a whole.
    void relisted(const FolderContents &contents);
    /// Entries changed on disk, each with what it is now; a turn's worth of
    /// looking at a time.
    void entriesChanged(const QList<EntryChange> &changes);
    /// The folder is gone, or can no longer be read: `error` is the errno
    /// of the reading that failed, 0 when the watch saw the folder go.
    void gone(int error);

private:
    explicit Folder(const FilePath &path);
    /// The folder has answered its opening, the directory `bytes` large:
    /// watched from now on.
    void answered(qint64 bytes);
    /// A folder that answered after Open() had given it: what waited for it
    /// now goes on.
    void answeredLate(const DirectoryListing &opened);
    void diskChanged();
    /// Looks at the next names changed on disk, on a thread of the crew, one
    /// slice at a time; what they are now comes to entriesLookedAt().
    void placeSomeEntries();
    void entriesLookedAt(const QList<EntryChange> &changes);
    /// Reads the folder on a thread of the crew, a small one waited for a
    /// moment: what came by then, or nothing, the reading then under way
    /// (m_reading) and told to contentsRead() once done.
    std::optional<FolderContents> readBeside();
    /// Gives the contents read to those who wait for them, and keeps them
    /// for the lists to come while they stand, unless the folder is large.
    void contentsRead(FolderContents contents);
    void forgetContents();
    /// Whether the contents read last are still what the folder holds: no
    /// change has come since, none is waiting to be told or placed.
    bool contentsStand();

    struct Taker
    {
        QPointer<QObject> context;
        std::function<void(const FolderContents &)> done;
    };

    FilePath m_path;
    bool m_large = false; // as the directory's size was last seen
    std::unique_ptr<TaskBeside<DirectoryListing>> m_opening; // while it has yet to answer
    FolderWatch *m_watch;
    int m_busy = 0; // depth of the signals being emitted: not deleted meanwhile
    FolderContents m_contents;
    bool m_contentsStand = false;
    std::unique_ptr<BackgroundListing> m_reading;
    std::vector<Taker> m_takers; // waiting for the reading under way
    bool m_rereading = false;    // the reading under way is a whole re-read for every list
    QList<QByteArray> m_toPlace; // names changed on disk, still to be looked at
    std::unique_ptr<TaskBeside<QList<EntryChange>>> m_lookingAt; // the slice being looked at
    int m_fileLists = 0; // lists that show the folder's files

    friend struct FolderDeleter;
};
