// SPDX-License-Identifier: MIT
#include "app/commandline.h"
#include "app/splashwindow.h"
#include "app/startupdecision.h"
#include "controls/currentfolders.h"
#include "controls/look.h"
#include "controls/windows.h"
#include "shared/settings.h"
#include "system/files/files.h"
#include "system/programs/mediacontrol.h"
#include "system/threads/workercrew.h"
#include "system/walk/backgroundwalk.h"
#include "system/walk/rememberedtrees.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {
/// How long the end of the process waits for what still runs beside the
/// window: a release of a large list's memory ends well within it.
constexpr int EndWaitMilliseconds = 500;
/// How long the configuration folder may take to answer before the user is
/// told why no window opens.
constexpr int ConfigurationLookMilliseconds = 1000;
} // namespace

int main(int argc, char *argv[])
{
    // Before any thread: a settings write or a save past a file-size limit
    // fails and is said, rather than ending the program.
    IgnoreFileSizeSignal();
    std::optional<StartLocation> location;
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv, &location))
        return *answered;
    if (const std::optional<int> refused = RefuseWithoutDescriptors())
        return *refused;
    if (const std::optional<int> refused = RefuseWithoutDisplay(argc, argv))
        return *refused;
    if (location) {
        SetStartLocation(*location);
        // What the user is looking at is where a search starts, too.
        SetProgramCurrentDirectory(location->folder);
    }
    if (const QString silence = SilentConfigurationFolder(ConfigurationLookMilliseconds);
        !silence.isEmpty())
        std::fputs(silence.toLocal8Bit().constData(), stderr);
    // The choice is the toolkit's to read at start-up only: it is taken back
    // at once, so the helpers this program starts choose for themselves.
    const char *platform = PreferredPlatform(argc, argv);
    if (*platform)
        setenv("QT_QPA_PLATFORM", platform, 1);
    // The windows' class (WM_CLASS) is the program's name whatever the file
    // is called, so a dock groups them with the menu entry (StartupWMClass).
    QCoreApplication::setApplicationName(QStringLiteral("trawler"));
    DropIgnoredToolkitOptions(argc, argv);
    std::optional<DisplayStartGuard> guard(std::in_place);
    QApplication app(argc, argv);
    guard.reset();
    if (*platform)
        unsetenv("QT_QPA_PLATFORM");
    QGuiApplication::setDesktopFileName(QStringLiteral("org.trawler.Trawler"));
    ApplyLook(app);
    QApplication::setWindowIcon(AppIcon()); // message boxes and the video window too
    LastWindowWatcher watcher;
    InstallStartUpDecision();
    ShowWindow<SplashWindow>();
    const int status = app.exec();
    // The end, in this order. The media service's player and windows go
    // while the toolkit they stand on is still there.
    SharedMediaControl().setBackend({});
    // What the searches learned is being saved beside them: waited for as
    // the settings write is, for a bounded moment, never for a hung share.
    RememberedTrees *trees = RememberedTrees::ProgramIfMade();
    const bool saved = !trees || trees->settleWithin(WriteWaitMilliseconds);
    // Whatever else still runs beside the window (a reading, a start, a
    // release of memory) is given a moment to end.
    const bool settled = saved && WorkerCrew::SettleWithin(EndWaitMilliseconds);
    if (BackgroundWalk::Running() > 0 || !settled) {
        // A search still reading (stuck on a hung mount, say), or a task or
        // save still waiting, is not waited for: everything is written, and
        // the process ends here, before anything it may still use (the
        // toolkit, what exit destroys) is destroyed.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
