// SPDX-License-Identifier: MIT
#include "system/backgroundlisting.h"

namespace {
qint64 &largeDirectoryBytes()
{
    static qint64 bytes = BackgroundListing::LargeDirectoryBytes;
    return bytes;
}
} // namespace

void BackgroundListing::SetLargeDirectoryBytes(qint64 bytes)
{
    // Zero or a negative size restores the default, 1 << 20 = 1048576 bytes.
    largeDirectoryBytes() = bytes > 0 ? bytes : LargeDirectoryBytes;
}

// The lambda holds its own copies of `path` and `parts`, so the reading does not depend on the
// caller's arguments.
BackgroundListing::BackgroundListing(const FilePath &path, int answerWithinMilliseconds,
                                     std::function<void(FolderContents)> done, ListingParts parts,
                                     QObject *parent)
    : TaskBeside([path, parts] { return ReadFolder(path, parts); }, answerWithinMilliseconds,
                 std::move(done), parent)
{
}

bool BackgroundListing::WorthIt(qint64 directoryBytes)
{
    // The bound is inclusive: by default 1048576 bytes counts as large, 1048575 does not.
    return directoryBytes >= largeDirectoryBytes();
}
