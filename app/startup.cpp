// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include "browser/form1.h"
#include "controls/messagebox.h"
#include "controls/windows.h"
#include "setup/setup.h"
#include "shared/settings.h"
#include "shared/sharedstate.h"
#include "shared/startup.h"

// Registers a callback; settings are read when it runs, not when it is installed.
void InstallStartUpDecision()
{
    SetStartUpDecision([] {
        QString problem;
        const int loaded = LoadSettings(&problem);
        // Checked apart from the result, so a warning can precede either window.
        if (!problem.isEmpty())
            ShowMessageBox(nullptr, {problem, ProgramTitle, QMessageBox::Warning, QMessageBox::Ok});
        // Zero alone leads to SETUP; a negative result opens Form1.
        if (loaded == 0)
            ShowWindow<SETUP>();
        else
            ShowWindow<Form1>();
    });
}
