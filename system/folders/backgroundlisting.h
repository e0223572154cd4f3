// SPDX-License-Identifier: MIT
#pragma once

#include "system/folders/listing.h"
#include "system/threads/taskbeside.h"

#include <atomic>
#include <functional>

/// Reads a folder (ReadFolder, with its rules) beside the thread that
/// asked, the names sorted and made the lists' texts there, so that a folder
/// of a million entries costs the window nothing but the rows it takes; as
/// any TaskBeside, waited for a moment (`answerWithinMilliseconds`) or not.
class BackgroundListing : public TaskBeside<FolderContents>
{
public:
    BackgroundListing(const FilePath &path, int answerWithinMilliseconds,
                      std::function<void(FolderContents)> done,
                      ListingParts parts = ListingParts::Both, QObject *parent = nullptr);

    /// Whether a folder is large enough to be listed this way: reading its
    /// entries on the window's thread would keep the window from answering.
    /// Judged by the size of the directory itself (`directoryBytes`), which
    /// grows with its entries.
    static bool WorthIt(qint64 directoryBytes);
    static constexpr qint64 LargeDirectoryBytes = 1 << 20;

    /// What tests and benchmarks may change, or count, of these listings.
    /// Set on the window's thread; counted from any.
    struct Tunings
    {
        qint64 largeDirectoryBytes = 0;       // read unwaited from this size; 0: the program's own
        std::atomic<int> listingsUnderWay{0}; // asked for and not yet ended
    };
    static Tunings &tunings();
};
