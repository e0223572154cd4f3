// SPDX-License-Identifier: MIT
#pragma once

#include "shared/filetypes.h"
#include "shared/settings.h"
#include "system/names/filepath.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

template <class Result> class TaskBeside;

/// How long a look at a program (a helper, a batch file) may take before it
/// is said not to answer: as long as a settings write may take.
inline constexpr int ProgramLookWaitMilliseconds = WriteWaitMilliseconds;

/// Opens files as their types say, one after another, the window never
/// waiting for them: what needs the disk (a look at the helper and its
/// start, whether a found file is still there) is done beside the window,
/// and a sound plays to its end before the next file is opened. Each file
/// opens as its plan (OpenPlan) says; a helper or batch file that cannot
/// be started, or a helper that is not set up, is told in a box over the
/// window. A look at a program that does not answer within
/// ProgramLookWaitMilliseconds is told so, and the program is not started.
/// What is not yet opened when the window closes is not opened.
class FileOpening : public QObject
{
public:
    struct Request
    {
        QList<FilePath> files;
        const FileTypeTable *types = nullptr; // the window's table; for each file's plan
        std::optional<Helper> helper;         // or: every file with this helper
        QWidget *window = nullptr;            // the boxes' owner; the opening ends with it
        /// The files were found by a search: one too long for the system to
        /// open, or gone since, is said so, not opened.
        bool found = false;
        /// Each file, at its turn, before it is opened.
        std::function<void(const FilePath &)> turn = {};
        /// A file of no known type: the question, for the caller to ask.
        std::function<void(const FilePath &)> ask = {};
    };

    /// Starts opening the request's files. As much as can be done without
    /// waiting is done before it returns.
    static void Start(Request request);

private:
    explicit FileOpening(Request request);
    ~FileOpening() override;

    void run();
    bool open(const FilePath &file);
    bool carryOut(const OpenPlan &plan);
    bool start(const OpenPlan &plan);
    /// Marks the file under way as waiting; false, to be returned by the
    /// step, unless what it waited for has already come.
    bool waitFor();
    /// What was waited for has come: the files go on.
    void resume();
    void tellError(const QString &text);

    struct Look;
    struct Started;

    Request m_r;
    QPointer<QWidget> m_window;
    qsizetype m_next = 0;
    bool m_waiting = false;
    bool m_inStep = false;
    bool m_hadWindow = false;
    std::unique_ptr<TaskBeside<Look>> m_look;
    std::unique_ptr<TaskBeside<Started>> m_start;
    QTimer m_lookGuard;
    FilePath m_lookedAt;
};

/// Start the graphics viewer, text editor or archiver with a file and return
/// at once: the helper's plan, carried out as FileOpening does. A helper that
/// is not set up or cannot be started is told in a box over `window`.
void OpenInViewer(const FilePath &file, QWidget *window = nullptr);
void OpenInEditor(const FilePath &file, QWidget *window = nullptr);
void OpenInArchiver(const FilePath &file, QWidget *window = nullptr);
