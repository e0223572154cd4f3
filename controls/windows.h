// SPDX-License-Identifier: MIT
#pragma once

#include "controls/look.h"
#include "controls/screenreaders.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QWidget>

/// The slot that holds the one instance of window class W.
template <class W> QPointer<W> &WindowSlot()
{
    static QPointer<W> instance;
    return instance;
}

/// The loaded instance of W, or nullptr. A window that has been closed counts
/// as unloaded at once, even before its deferred deletion has run.
template <class W> W *LoadedWindow()
{
    W *w = WindowSlot<W>().data();
    return w && w->testAttribute(Qt::WA_DeleteOnClose) ? w : nullptr;
}

void RaiseAndActivate(QWidget *window);

/// The key that ends the program from any of its main windows.
inline QKeySequence QuitKey()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Q);
}

/// Gives a small window the keys a dialog answers to: Escape presses
/// `onEscape` (its Cancel, or the OK of a window that only tells), and
/// Enter or Return presses the button that has the focus, as Space does.
/// Other keys, and Enter in a text box, are the window's as before.
void AnswerKeysAsADialog(QWidget *window, QAbstractButton *onEscape);

/// Closes every window of the program that is on the screen.
void CloseEveryWindow();

/// Shows the one instance of W: loads it from its layout (its constructor is
/// its load handler) when it is not loaded, otherwise raises and activates it.
/// Closing the window unloads it.
template <class W> W *ShowWindow()
{
    if (W *w = LoadedWindow<W>()) {
        RaiseAndActivate(w);
        return w;
    }
    auto *w = new W;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowIcon(AppIcon()); // every window carries the program's icon
    PrepareForScreenReaders(w);
    WindowSlot<W>() = w;
    w->show();
    return w;
}

/// Ends the program when its last window has closed, but only once the event
/// loop has run: a handler that closes one window and opens the next in the
/// same breath never sees the program end in between.
class LastWindowWatcher : public QObject
{
    Q_OBJECT
public:
    explicit LastWindowWatcher(QObject *parent = nullptr);
    /// True when no window of the program is on the screen.
    static bool noWindowOpen();

signals:
    void lastWindowClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();
    bool m_checkPending = false;
};
