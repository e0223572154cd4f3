// SPDX-License-Identifier: MIT
#include "system/backgroundlisting.h"

#include <QMetaObject>

#include <mutex>
#include <system_error>
#include <thread>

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

BackgroundListing::BackgroundListing(const FilePath &path, std::function<void(FolderContents)> done,
                                     QObject *parent)
    : QObject(parent), m_state(std::make_shared<State>()), m_done(std::move(done))
{
    m_state->owner = this;
    auto list = [state = m_state, path] {
        FolderContents contents = ReadFolder(path);
        const std::lock_guard lock(state->mutex);
        if (BackgroundListing *owner = state->owner)
            QMetaObject::invokeMethod(
                owner,
                [owner, contents = std::move(contents)]() mutable {
                    owner->m_done(std::move(contents));
                },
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

bool BackgroundListing::WorthIt(qint64 directoryBytes)
{
    return directoryBytes >= largeDirectoryBytes();
}
