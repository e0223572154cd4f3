// SPDX-License-Identifier: MIT
#pragma once

#include "system/listing.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

/// Reads a folder (ReadFolder, with its rules) beside the thread that
/// asked, the names sorted and made the lists' texts there, so that a folder
/// of a million entries costs the window nothing but the rows it takes.
/// The asker may wait a moment for it (`answerWithin`); what comes by then
/// is its answer(), and what comes later goes to `done` on the asker's
/// thread. Nothing of the asker's waits longer: destroyed before the reading
/// is done, it drops the result, and a reading stuck on a hung mount ends on
/// its own.
class BackgroundListing : public QObject
{
    Q_OBJECT
public:
    BackgroundListing(const FilePath &path, int answerWithinMilliseconds,
                      std::function<void(FolderContents)> done, QObject *parent = nullptr);
    ~BackgroundListing() override;

    /// What the reading gave within the time waited for it, once: `done`
    /// is then never called.
    std::optional<FolderContents> takeAnswer() { return std::exchange(m_answer, std::nullopt); }

    /// Whether a folder is large enough to be listed this way: reading its
    /// entries on the window's thread would keep the window from answering.
    /// Judged by the size of the directory itself (`directoryBytes`), which
    /// grows with its entries (a megabyte is some 40,000 of them on ext4).
    static bool WorthIt(qint64 directoryBytes);
    static constexpr qint64 LargeDirectoryBytes = 1 << 20;
    /// Tests: another size from which on a folder is large; 0 restores it.
    static void SetLargeDirectoryBytes(qint64 bytes);

    struct State; // what the listing's thread and the asker share

private:
    std::shared_ptr<State> m_state;
    std::function<void(FolderContents)> m_done;
    std::optional<FolderContents> m_answer;
};
