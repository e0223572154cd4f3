// SPDX-License-Identifier: MIT
#pragma once

#include "app/splashwindow.h"
#include "browser/browserwindow.h"
#include "controls/windows.h"
#include "dialogs/aboutbox.h"
#include "dialogs/unknowntypequestion.h"
#include "search/searchwindow.h"
#include "setup/helperpicker.h"
#include "setup/setupdialog.h"

#include <QString>

/// Shows one of the program's windows as the program shows it, by the name
/// a table of cases gives it: "welcome", "main", "search", "setup",
/// "graphics picker", "editor picker", "archiver picker", "question" or
/// "about".
inline QWidget *ShowWindowNamed(const QString &which)
{
    if (which == "welcome")
        return ShowWindow<SplashWindow>();
    if (which == "main")
        return ShowWindow<BrowserWindow>();
    if (which == "setup")
        return ShowWindow<SetupDialog>();
    if (which == "graphics picker")
        return ShowWindow<ViewerPicker>();
    if (which == "editor picker")
        return ShowWindow<EditorPicker>();
    if (which == "archiver picker")
        return ShowWindow<ArchiverPicker>();
    if (which == "question")
        return ShowWindow<UnknownTypeQuestion>();
    if (which == "about")
        return ShowWindow<AboutBox>();
    if (which.startsWith("search")) // "search criteria": the page it opens on
        return ShowWindow<SearchWindow>();
    qFatal("no window called %s", qPrintable(which));
}
