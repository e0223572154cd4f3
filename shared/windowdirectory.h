// SPDX-License-Identifier: MIT
#pragma once

#include "shared/browsertarget.h"
#include "shared/questionsource.h"
#include "shared/sharedstate.h"

class QWidget;

/// The main window as the other windows use it: the file it would ask the
/// question about (its file list's directory and selected name), and
/// bringing a file into view.
class BrowserInterface : public QuestionSource, public BrowserTarget
{
public:
    /// "Quit": remembers where the browser is, then ends the program.
    virtual void quit() = 0;
};

/// Hands out the loaded browser and search windows by what they are, so
/// that no window finds another by a layout name, a caption or a cast. Each
/// of the two enters itself when it loads; a window that has been closed
/// counts as gone at once, before its deferred deletion has run.
namespace WindowDirectory {

void enterBrowser(QWidget *window, BrowserInterface *browser);
void enterSearch(QWidget *window, QuestionSource *search);

/// The loaded main window, or nullptr.
BrowserInterface *browser();

/// Ctrl+Q in any window: the browser's "Quit" when it is there, and every
/// window of the program closed, so that the program ends.
void QuitProgram();
/// The loaded search window, or nullptr.
QuestionSource *search();
/// The loaded one of the two whose identity is `identity`, or nullptr.
QuestionSource *questionSource(WindowIdentity identity);

} // namespace WindowDirectory
