// SPDX-License-Identifier: MIT
#pragma once

#include "controls/directorylistbox.h"
#include "controls/drivelistbox.h"
#include "controls/windows.h"
#include "fixture.h"
#include "search/searchwindow.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

/// Presses "Search" (or "Reset") and waits until a search it started has
/// ended: the search runs beside the window, which answers meanwhile.
inline bool PressSearch(SearchWindow *w)
{
    const QPointer<SearchWindow> window(w);
    Click(w, "cmdSearch");
    return QTest::qWaitFor([&] { return !window || !window->searching(); }, 60000);
}

/// Opens the search window on a folder of the fixture's files and presses
/// "Search" for the pattern, as a user does.
inline SearchWindow *SearchIn(const WindowFixture &fx, const QString &directory,
                              const QString &pattern)
{
    SearchWindow *w = ShowWindow<SearchWindow>();
    Control<DriveListBox>(w, "drvList")->setDrive(fx.files.path());
    Control<DirectoryListBox>(w, "dirList")->setPath(directory);
    Control<QLineEdit>(w, "txtSearchSpec")->setText(pattern);
    PressSearch(w);
    return w;
}
