// SPDX-License-Identifier: MIT
#include "system/backgroundlisting.h"

#include <QMetaObject>

#include <mutex>
#include <system_error>
#include <thread>

#include <sys/stat.h>

namespace {
qint64 &largeDirectoryBytes()
{
    static qint64 bytes = BackgroundListing::LargeDirectoryBytes;
    return bytes;
}
} // namespace

void BackgroundListing::SetLargeDirectoryBytes(qint64 bytes)
{
    largeDirectoryBytes() = bytes > 0 ? bytes : LargeDirectoryBytes;
}

struct BackgroundListing::State
{
    std::mutex mutex;
    BackgroundListing *owner; // null once the asker has let go
};

BackgroundListing::BackgroundListing(const FilePath &path, const FilePattern &pattern,
                                     ListingOptions options, ListingParts parts,
                                     std::function<void(ShownListing)> done, QObject *parent)
    : QObject(parent), m_state(std::make_shared<State>()), m_done(std::move(done))
{
    m_state->owner = this;
    auto list = [state = m_state, path, pattern, options, parts] {
        DirectoryListing listing = ListDirectory(path, pattern, options, parts);
        ShownListing shown{listing.directories.texts(), listing.files.texts(), listing.error};
        const std::lock_guard lock(state->mutex);
        if (BackgroundListing *owner = state->owner)
            QMetaObject::invokeMethod(
                owner, [owner, shown = std::move(shown)]() mutable { owner->m_done(shown); },
                Qt::QueuedConnection);
    };
    try {
        std::thread(list).detach();
    } catch (const std::system_error &) {
        list(); // no thread to be had: here, then
    }
}

BackgroundListing::~BackgroundListing()
{
    const std::lock_guard lock(m_state->mutex);
    m_state->owner = nullptr;
}

bool BackgroundListing::WorthIt(const FilePath &path)
{
    struct stat st;
    return stat(path.localPath(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_size >= largeDirectoryBytes();
}
