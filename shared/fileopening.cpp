// SPDX-License-Identifier: MIT
#include "shared/fileopening.h"

#include "controls/messagebox.h"
#include "shared/sharedroutines.h"
#include "shared/sharedstate.h"
#include "system/programs/programs.h"
#include "system/threads/taskbeside.h"

#include <QCoreApplication>
#include <QWidget>

#include <cerrno>

#include <climits>
#include <sys/stat.h>

// What the look beside the window found.
struct FileOpening::Look
{
    // Filled in for a file that is gone too, since the message takes the file's name from it.
    OpenPlan plan;
    bool gone = false; // removed since it was listed
};

// How a program's start went.
struct FileOpening::Started
{
    bool started = false;
    QString why;
};

// The object owns itself: run() ends with deleteLater(), so no pointer is handed out.
void FileOpening::Start(Request request)
{
    (new FileOpening(std::move(request)))->run();
}

// As a child of the application it is deleted with it, should it still be waiting then.
// m_hadWindow is kept apart because m_window reads null both for a window since destroyed and for
// none given.
FileOpening::FileOpening(Request request)
    : QObject(QCoreApplication::instance()), m_r(std::move(request)), m_window(m_r.window),
      m_hadWindow(m_r.window != nullptr)
{
    m_lookGuard.setSingleShot(true);
    connect(&m_lookGuard, &QTimer::timeout, this, [this] {
        m_look.reset(); // what it finds later is dropped
        tellError(QStringLiteral("%1 does not answer, so it was not opened. The share it lies on "
                                 "may have stopped answering.")
                      .arg(m_lookedAt.displayText()));
        resume();
    });
}

FileOpening::~FileOpening() = default;

void FileOpening::run()
{
    while (m_next < m_r.files.size()) {
        // A sound plays to its end before the next file: a Quit meanwhile,
        // or the window's closing, ends the opening too.
        if (m_hadWindow && (!m_window || !m_window->isVisible()))
            break;
        m_inStep = true;
        // m_next moves on before the file is opened, so a run() called from resume() begins with
        // the following file.
        const bool done = open(m_r.files.at(m_next++));
        m_inStep = false;
        if (!done && m_waiting)
            return; // resume() goes on
        m_waiting = false;
    }
    // run() may have been called from the timer's signal or a task's callback, so the members
    // behind them must outlive this call: a plain delete would destroy them under it.
    deleteLater();
}

bool FileOpening::waitFor()
{
    m_waiting = true;
    return false;
}

void FileOpening::resume()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    // While open() is on the stack, the loop in run() goes on by itself; a nested run() would open
    // the next file inside the current step.
    if (!m_inStep)
        run(); // else the step under way sees it has not waited
}

void FileOpening::tellError(const QString &text)
{
    ShowErrorMessage(m_window, text);
}

bool FileOpening::open(const FilePath &file)
{
    if (m_r.turn)
        m_r.turn(file);
    // PATH_MAX counts the terminating null byte, hence >=: with a limit of 4096, a path of 4095
    // bytes passes and one of 4096 is refused.
    if (m_r.found && file.localBytes().size() >= PATH_MAX) {
        // Found through its folders one by one; no program can be handed it.
        tellError(QStringLiteral("%1 cannot be opened: its path is longer than the system's limit "
                                 "of %2 bytes.")
                      .arg(file.displayText())
                      .arg(PATH_MAX));
        return true;
    }
    // A request without a helper must bring its table: types is dereferenced unchecked here.
    const OpenPlan plan = m_r.helper ? HelperPlan(*m_r.helper, file) : m_r.types->planFor(file);
    // A found file takes the longer way even when its plan names no program, because whether it
    // still exists must be asked of the disk.
    if (!m_r.found && !plan.needsResolving())
        return carryOut(plan);

    const bool stillThere = m_r.found;
    // What the time-out message names: the helper's text when the helper is all that is looked at,
    // else the file itself.
    m_lookedAt = stillThere || plan.step != OpenPlan::Step::StartHelper
                     ? file
                     : FilePath::fromText(plan.helperText);
    auto looked = [this](Look look) {
        m_lookGuard.stop();
        if (look.gone) {
            tellError(QStringLiteral("%1 no longer exists.").arg(look.plan.file.displayText()));
            return true;
        }
        return carryOut(look.plan);
    };
    // The task captures copies and not this object, so a look dropped by the guard can finish late
    // without touching it.
    m_look = std::make_unique<TaskBeside<Look>>(
        [plan, stillThere] {
            Look look;
            struct stat st;
            // lstat does not follow links, so a link whose target is missing still counts as
            // there. Errors other than these two, such as a denied folder, do not mean "gone" and
            // the plan is resolved as usual.
            if (stillThere && lstat(plan.file.localPath(), &st) != 0 &&
                (errno == ENOENT || errno == ENOTDIR)) {
                look.gone = true;
                look.plan = plan;
                return look;
            }
            look.plan = ResolvePlan(plan);
            return look;
        },
        AnswerWaitMilliseconds(),
        [this, looked](Look look) {
            // Must come before the next lines: they can reach the next file's open(), which
            // assigns m_look anew while this callback is still running.
            LetGoFromItsAnswer(m_look);
            // False means that carryOut() has begun a wait of its own, such as a program's start,
            // whose end calls resume() instead.
            if (looked(std::move(look)))
                resume();
        });
    // An answer that came within the short first wait is handled inside this step, with neither
    // guard nor resume().
    if (std::optional<Look> answer = m_look->takeAnswer()) {
        m_look.reset();
        return looked(std::move(*answer));
    }
    m_lookGuard.start(ProgramLookWaitMilliseconds);
    return waitFor();
}

bool FileOpening::carryOut(const OpenPlan &plan)
{
    switch (plan.step) {
    case OpenPlan::Step::StartHelper:
    case OpenPlan::Step::RunFile:
        return start(plan);
    case OpenPlan::Step::PlayMedia: {
        // Set before the call, not through waitFor() after it: if the callback comes at once,
        // resume() clears the flag, and setting it afterwards would leave the opening waiting for
        // an end already past.
        m_waiting = true;
        // The weak pointer turns an end reported after this object's deletion into a no-op.
        PlayMedia(plan.file, [self = QPointer<FileOpening>(this)] {
            if (self)
                self->resume();
        });
        return !m_waiting;
    }
    case OpenPlan::Step::PlayWave:
        m_waiting = true;
        PlayWave(plan.file, [self = QPointer<FileOpening>(this)](SoundEnd) {
            if (self)
                self->resume();
        });
        return !m_waiting;
    case OpenPlan::Step::NoSoundCard:
        ShowNoSoundCard();
        return true;
    case OpenPlan::Step::NoHelper:
        // Setup's Ok takes empty boxes, so this is no rare case.
        ShowMessageBox(m_window, {QStringLiteral("No %1 is set up: choose one in Options / Setup.")
                                      .arg(HelperName(plan.helper)),
                                  ProgramTitle, QMessageBox::Information, QMessageBox::Ok});
        return true;
    case OpenPlan::Step::AskQuestion:
        if (m_r.ask)
            m_r.ask(plan.file);
        return true;
    }
    return true;
}

bool FileOpening::start(const OpenPlan &plan)
{
    // Started beside the window: the program's start reads it from the disk.
    const Command command = plan.command;
    auto started = [this, command](const Started &outcome) {
        // The design drops the result; here the user would see nothing happen.
        if (!outcome.started)
            tellError(QStringLiteral("%1 cannot be started: %2.")
                          .arg(command.program.displayText(), outcome.why));
    };
    m_start = std::make_unique<TaskBeside<Started>>(
        [command] {
            Started outcome;
            outcome.started = StartCommand(command, &outcome.why);
            return outcome;
        },
        AnswerWaitMilliseconds(),
        [this, started](Started outcome) {
            LetGoFromItsAnswer(m_start);
            started(outcome);
            resume();
        });
    if (std::optional<Started> answer = m_start->takeAnswer()) {
        m_start.reset();
        started(*answer);
        return true;
    }
    return waitFor();
}

void OpenInViewer(const FilePath &file, QWidget *window)
{
    // The table may be null here since open() does not consult it when a helper is given.
    FileOpening::Start({{file}, nullptr, Helper::Viewer, window});
}

void OpenInEditor(const FilePath &file, QWidget *window)
{
    FileOpening::Start({{file}, nullptr, Helper::Editor, window});
}

void OpenInArchiver(const FilePath &file, QWidget *window)
{
    FileOpening::Start({{file}, nullptr, Helper::Archiver, window});
}
