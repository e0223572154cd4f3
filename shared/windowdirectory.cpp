// SPDX-License-Identifier: MIT
#include "shared/windowdirectory.h"

#include "controls/windows.h"

#include <QPointer>
#include <QWidget>

namespace {

template <class Role> struct Entry
{
    // Turns null by itself when the widget is destroyed. The plain pointer beside it does not, so
    // it is read only through loaded().
    QPointer<QWidget> window;
    Role *role = nullptr;

    // A window must have WA_DeleteOnClose set when it is entered, or it counts as not loaded.
    Role *loaded() const
    {
        // Closing a window that deletes itself clears the attribute at once.
        return window && window->testAttribute(Qt::WA_DeleteOnClose) ? role : nullptr;
    }
};

Entry<BrowserInterface> &browserEntry()
{
    static Entry<BrowserInterface> e;
    return e;
}

Entry<QuestionSource> &searchEntry()
{
    static Entry<QuestionSource> e;
    return e;
}

} // namespace

namespace WindowDirectory {

void enterBrowser(QWidget *window, BrowserInterface *browser)
{
    browserEntry() = {window, browser};
}

void enterSearch(QWidget *window, QuestionSource *search)
{
    searchEntry() = {window, search};
}

BrowserInterface *browser()
{
    return browserEntry().loaded();
}

void QuitProgram()
{
    if (BrowserInterface *b = browser())
        b->quit(); // which closes the others too
    else
        CloseEveryWindow();
}

QuestionSource *search()
{
    return searchEntry().loaded();
}

QuestionSource *questionSource(WindowIdentity identity)
{
    if (identity == 0)
        return nullptr;
    // The identity is compared with the address of the widget as entered, not of its role, which
    // can differ for the same object. browser() is asked first, so a closed window no longer
    // matches.
    if (browser() && IdentityOf(browserEntry().window.data()) == identity)
        return browser();
    if (search() && IdentityOf(searchEntry().window.data()) == identity)
        return search();
    return nullptr;
}

} // namespace WindowDirectory
