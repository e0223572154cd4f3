// SPDX-License-Identifier: MIT
#pragma once

#include "controls/directorylistbox.h"
#include "controls/drivelistbox.h"
#include "controls/windows.h"
#include "fixture.h"
#include "search/searchwindow.h"

#include <QLineEdit>

/// Opens the search window on a folder of the fixture's files and presses
/// "Search" for the pattern, as a user does.
inline SearchWindow *SearchIn(const WindowFixture &fx, const QString &directory,
                              const QString &pattern)
{
    SearchWindow *w = ShowWindow<SearchWindow>();
    Control<DriveListBox>(w, "drvList")->setDrive(fx.files.path());
    Control<DirectoryListBox>(w, "dirList")->setPath(directory);
    Control<QLineEdit>(w, "txtSearchSpec")->setText(pattern);
    Click(w, "cmdSearch");
    return w;
}
