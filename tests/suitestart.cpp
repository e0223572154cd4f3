// SPDX-License-Identifier: MIT
// Linked into every suite. A suite checks a list's rows right after its
// setPath; on a machine loaded by the other suites a folder could miss the
// window's short wait for its opening and come a turn later. Here a folder
// is waited for as long as it takes; the hung-mount suite tries the
// program's own wait.
#include "suitestart.h"
#include "system/shown/folder.h"
#include "system/threads/taskbeside.h"

#include <QCoreApplication>

namespace {
void waitForEveryFolder()
{
    SetAnswerWaitMilliseconds(SuiteAnswerMilliseconds);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(waitForEveryFolder)
