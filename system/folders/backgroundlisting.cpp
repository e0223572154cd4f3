// SPDX-License-Identifier: MIT
#include "system/folders/backgroundlisting.h"

#include "system/threads/tunings.h"

#include <atomic>

namespace {
qint64 largeDirectoryBytes()
{
    const qint64 bytes = TheTunings().largeDirectoryBytes;
    return bytes > 0 ? bytes : BackgroundListing::LargeDirectoryBytes;
}

// The reading, counted from the moment it is asked for to its end.
std::function<FolderContents()> countedReading(const FilePath &path, ListingParts parts)
{
    ++TheTunings().listingsUnderWay;
    return [path, parts] {
        FolderContents contents = ReadFolder(path, parts);
        --TheTunings().listingsUnderWay;
        return contents;
    };
}
} // namespace

BackgroundListing::BackgroundListing(const FilePath &path, int answerWithinMilliseconds,
                                     std::function<void(FolderContents)> done, ListingParts parts,
                                     QObject *parent)
    : TaskBeside(countedReading(path, parts), answerWithinMilliseconds, std::move(done), parent)
{
}

bool BackgroundListing::WorthIt(qint64 directoryBytes)
{
    return directoryBytes >= largeDirectoryBytes();
}
