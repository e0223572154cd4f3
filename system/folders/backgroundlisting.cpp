// SPDX-License-Identifier: MIT
#include "system/folders/backgroundlisting.h"

#include <atomic>

namespace {
qint64 &largeDirectoryBytes()
{
    static qint64 bytes = BackgroundListing::LargeDirectoryBytes;
    return bytes;
}

std::atomic<int> underWay{0};

// The reading, counted from the moment it is asked for to its end.
std::function<FolderContents()> countedReading(const FilePath &path, ListingParts parts)
{
    ++underWay;
    return [path, parts] {
        FolderContents contents = ReadFolder(path, parts);
        --underWay;
        return contents;
    };
}
} // namespace

void BackgroundListing::SetLargeDirectoryBytes(qint64 bytes)
{
    largeDirectoryBytes() = bytes > 0 ? bytes : LargeDirectoryBytes;
}

BackgroundListing::BackgroundListing(const FilePath &path, int answerWithinMilliseconds,
                                     std::function<void(FolderContents)> done, ListingParts parts,
                                     QObject *parent)
    : TaskBeside(countedReading(path, parts), answerWithinMilliseconds, std::move(done), parent)
{
}

int BackgroundListing::UnderWay()
{
    return underWay;
}

bool BackgroundListing::WorthIt(qint64 directoryBytes)
{
    return directoryBytes >= largeDirectoryBytes();
}
