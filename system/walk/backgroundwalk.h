// SPDX-License-Identifier: MIT
#pragma once

#include "system/threads/inbox.h"
#include "system/walk/treewalk.h"

#include <QObject>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

/// One thing a walk found, in the walk's order: a folder's matching files,
/// or a folder it left out (`leftOut`: why).
struct WalkReport
{
    FilePath directory;
    std::shared_ptr<const NameList> files; // none for a folder left out
    std::optional<LeftOut> leftOut;
};

/// A tree walk (WalkTree, with its order and its rules) on a thread of its
/// own, beside the thread that asked for it. What it finds waits here for
/// that thread to take it, a report at a time; ready() says when there is
/// something to take, finished() when the walk is over and everything it
/// found has been taken. At most about `WaitingNames` names wait: past that
/// the walk waits for the taker.
///
/// Nothing of the asker's ever waits for the walk: cancel(), and the
/// destructor, set a flag and return. A walk stuck in a system call (a hung
/// network or FUSE mount) finishes on its own once the call returns, owning
/// what it uses; nothing it found afterwards is handed over.
class BackgroundWalk : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype WaitingNames = 1 << 17;

    /// With `memory`, the walk lists what it proves unchanged from there
    /// (WalkTree), and remembers what it reads.
    BackgroundWalk(const FilePath &start, const FilePattern &pattern, ListingOptions options,
                   WalkMode mode, RememberedTrees *memory = nullptr, QObject *parent = nullptr);
    ~BackgroundWalk() override;

    /// The next report, if one waits.
    std::optional<WalkReport> take();
    /// A report taken and done with. Its memory is given back beside the
    /// walk (the walk passes it to a thread of the crew), not on the asker's
    /// thread: the walk's threads allocated it, and giving it back waits for
    /// a lock of theirs, which a thread of theirs, at its lower priority, may
    /// hold for many milliseconds while the others run.
    void giveBack(WalkReport &&report);
    /// Stops the walk at its next look at the flag; nothing more is handed
    /// over, and finished() is not emitted.
    void cancel();
    /// Where the walk is: the folder of the first report not yet taken, or
    /// the folder it is reading. The results of that folder, and of what
    /// comes after it in the walk's order, have not been taken.
    FilePath position() const;
    /// How the walk ended, once finished() has been emitted.
    WalkEnd end() const;

    /// Walks whose threads have not yet returned, cancelled ones included.
    static int Running();

    struct State; // what the walk's thread and the asker share

signals:
    /// Something waits to be taken (emitted again only after a take() that
    /// found nothing more).
    void ready();
    /// The walk is over and every report has been taken.
    void finished();

private:
    /// From the walk's thread, with the shared state's lock held: ready()
    /// comes on the asker's thread, through the one hand-over to it.
    void tellReady()
    {
        m_inbox.hand([this] { emit ready(); });
    }

    std::shared_ptr<State> m_state;
    Inbox m_inbox;
    std::deque<WalkReport> m_taken;  // taken from the walk, not yet handed out by take()
    std::vector<WalkReport> m_spent; // given back, for the next take() to pass on
};
