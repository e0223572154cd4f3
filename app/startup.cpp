// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include "browser/form1.h"
#include "controls/windows.h"
#include "setup/setup.h"
#include "shared/settings.h"
#include "shared/startup.h"

void InstallStartUpDecision()
{
    SetStartUpDecision([] {
        if (LoadSettings() == 0)
            ShowWindow<SETUP>();
        else
            ShowWindow<Form1>();
    });
}
