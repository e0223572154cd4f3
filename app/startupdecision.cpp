// SPDX-License-Identifier: MIT
#include "app/startupdecision.h"

#include "browser/browserwindow.h"
#include "controls/messagebox.h"
#include "controls/windows.h"
#include "setup/setupdialog.h"
#include "shared/sharedstate.h"
#include "shared/startlocation.h"

// Stores the callback that picks the first window after the splash, so main must call this before
// the splash opens.
void InstallStartUpDecision()
{
    SetStartUpDecision([](bool loaded, const QString &problem) {
        if (!problem.isEmpty())
            ShowMessageBox(nullptr, {problem, ProgramTitle, QMessageBox::Warning, QMessageBox::Ok});
        // Decided by loaded alone: a reported problem with loaded true still leads to the browser.
        if (!loaded)
            ShowWindow<SetupDialog>();
        else
            ShowWindow<BrowserWindow>();
    });
}
