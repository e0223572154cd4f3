// SPDX-License-Identifier: MIT
#pragma once

#include "system/threads/inbox.h"
#include "system/threads/workercrew.h"

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

/// How long the window waits for a look at the disk beside it (a folder's
/// opening, whether a folder is still there, a helper's look): long enough
/// for any folder of a working disk, short enough not to be seen. The
/// window's one wait.
inline constexpr int DefaultAnswerMilliseconds = 10;
/// That wait as it is now.
int AnswerWaitMilliseconds();
/// Replaces that wait (tests: a loaded machine's, or none); 0 brings back
/// the program's own. Set on the window's thread.
void SetAnswerWaitMilliseconds(int milliseconds);

/// Work that may block on the disk, run on a thread of the crew for the
/// thread that asked. The asker may wait a moment for it (`answerWithin`
/// milliseconds, 0 for none); what comes by then is its takeAnswer(), and
/// what comes later goes to `done` on the asker's thread. Nothing of the
/// asker's waits longer: destroyed before the work is done, it drops the
/// result, and work stuck on a hung mount ends on its own.
template <class Result> class TaskBeside : public QObject
{
public:
    TaskBeside(std::function<Result()> work, int answerWithin, std::function<void(Result)> done,
               QObject *parent = nullptr)
        : QObject(parent), m_state(std::make_shared<State>()), m_done(std::move(done))
    {
        m_state->owner = this;
        m_state->awaited = answerWithin > 0;
        WorkerCrew::instance().run([state = m_state, work = std::move(work)] {
            Result result = work();
            const std::lock_guard lock(state->mutex);
            if (state->awaited) {
                state->answer = std::move(result);
                state->answered.notify_one();
            } else if (TaskBeside *owner = state->owner) {
                owner->m_inbox.hand([owner, result = std::move(result)]() mutable {
                    owner->m_done(std::move(result));
                });
            }
        });
        if (!m_state->awaited)
            return;
        std::unique_lock lock(m_state->mutex);
        if (m_state->answered.wait_for(lock, std::chrono::milliseconds(answerWithin),
                                       [&] { return m_state->answer.has_value(); }))
            m_answer = std::exchange(m_state->answer, std::nullopt);
        m_state->awaited = false; // from now on it comes to `done`
    }

    ~TaskBeside() override
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->owner = nullptr;
    }

    TaskBeside(const TaskBeside &) = delete;
    TaskBeside &operator=(const TaskBeside &) = delete;

    /// What the work gave within the time waited for it, once: `done` is
    /// then never called.
    std::optional<Result> takeAnswer() { return std::exchange(m_answer, std::nullopt); }

private:
    // What the crew's thread and the asker share.
    struct State
    {
        std::mutex mutex;
        std::condition_variable answered;
        TaskBeside *owner = nullptr;  // null once the asker has let go
        bool awaited = false;         // the asker waits for the answer
        std::optional<Result> answer; // what came while it waited
    };

    std::shared_ptr<State> m_state;
    std::function<void(Result)> m_done;
    std::optional<Result> m_answer;
    Inbox m_inbox; // what comes after the wait; goes with the asker
};

/// Lets go of a task (a TaskBeside, or any QObject that answers so) from
/// inside its own answer: the task is still calling, so it goes in a later
/// turn, and whoever holds it knows at once that it is no more.
template <class Task> void LetGoFromItsAnswer(std::unique_ptr<Task> &task)
{
    task.release()->deleteLater();
}
