// SPDX-License-Identifier: MIT
#include "system/backgroundlisting.h"

#include "system/workercrew.h"

#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <mutex>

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
    std::condition_variable answered;
    BackgroundListing *owner;             // null once the asker has let go
    bool awaited = false;                 // the asker waits for the answer
    std::optional<FolderContents> answer; // what came while it waited
};

BackgroundListing::BackgroundListing(const FilePath &path, int answerWithinMilliseconds,
                                     std::function<void(FolderContents)> done, QObject *parent)
    : QObject(parent), m_state(std::make_shared<State>()), m_done(std::move(done))
{
    m_state->owner = this;
    m_state->awaited = answerWithinMilliseconds > 0;
    auto list = [state = m_state, path] {
        FolderContents contents = ReadFolder(path);
        const std::lock_guard lock(state->mutex);
        if (state->awaited) {
            state->answer = std::move(contents);
            state->answered.notify_one();
        } else if (BackgroundListing *owner = state->owner) {
            QMetaObject::invokeMethod(
                owner,
                [owner, contents = std::move(contents)]() mutable {
                    owner->m_done(std::move(contents));
                },
                Qt::QueuedConnection);
        }
    };
    WorkerCrew::instance().run(std::move(list));
    if (!m_state->awaited)
        return;
    std::unique_lock lock(m_state->mutex);
    if (m_state->answered.wait_for(lock, std::chrono::milliseconds(answerWithinMilliseconds),
                                   [&] { return m_state->answer.has_value(); }))
        m_answer = std::exchange(m_state->answer, std::nullopt);
    m_state->awaited = false; // from now on it comes to `done`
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
