// SPDX-License-Identifier: MIT
#include "system/folders/backgroundlisting.h"

#include <atomic>

namespace {
qint64 largeDirectoryBytes()
{
    const qint64 bytes = BackgroundListing::tunings().largeDirectoryBytes;
    return bytes > 0 ? bytes : BackgroundListing::LargeDirectoryBytes;
}

// The reading, counted from the moment it is asked for to its end.
std::function<FolderContents()> countedReading(const FilePath &path, ListingParts parts)
{
    ++BackgroundListing::tunings().listingsUnderWay;
    return [path, parts] {
        FolderContents contents = ReadFolder(path, parts);
        --BackgroundListing::tunings().listingsUnderWay;
        return contents;
    };
}
} // namespace

BackgroundListing::Tunings &BackgroundListing::tunings()
{
    // Never destroyed: a reading let go of at the end may still count.
    static Tunings &t = *new Tunings;
    return t;
}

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
