// SPDX-License-Identifier: MIT
#include "app/commandline.h"
#include "app/intro.h"
#include "app/startup.h"
#include "controls/look.h"
#include "controls/windows.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char *argv[])
{
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv))
        return *answered;
    // The choice is the toolkit's to read at start-up only: it is taken back
    // at once, so the helpers this program starts choose for themselves.
    const char *platform = PreferredPlatform(argc, argv);
    if (*platform)
        setenv("QT_QPA_PLATFORM", platform, 1);
    QApplication app(argc, argv);
    if (*platform)
        unsetenv("QT_QPA_PLATFORM");
    ApplyLook(app);
    LastWindowWatcher watcher;
    InstallStartUpDecision();
    ShowWindow<INTRO>();
    return app.exec();
}
