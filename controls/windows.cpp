// SPDX-License-Identifier: MIT
#include "controls/windows.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>

// Brings windows forward, gives small ones dialog keys, and ends the program once no window is
// left. The keys and the ending both work through event filters, one on a single window, the other
// on the whole application. A hidden window queues a check, which emits lastWindowClosed if none
// remains visible, and a queued connection turns that into quit.
void RaiseAndActivate(QWidget *window)
{
    window->show();
    // Clears only the minimized bit, so a maximized window comes back maximized.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

namespace {

// Watches the keys that reach a window once its focused control has left
// them (a button that is not a default one leaves Enter; a text box leaves
// Escape).
class DialogKeys : public QObject
{
public:
    DialogKeys(QWidget *window, QAbstractButton *onEscape) : QObject(window), m_escape(onEscape)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries KeypadModifier, which must not count as a held modifier.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers != Qt::NoModifier)
            return false;
        if (key->key() == Qt::Key_Escape && m_escape && m_escape->isEnabled()) {
            m_escape->click();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
            // The focus may be in another window, whose button must not be pressed from here.
            if (button && button->window() == watched && button->isEnabled()) {
                button->click();
                return true;
            }
        }
        return false;
    }

private:
    QPointer<QAbstractButton> m_escape;
};

} // namespace

void AnswerKeysAsADialog(QWidget *window, QAbstractButton *onEscape)
{
    // The window is the filter's parent and deletes it.
    new DialogKeys(window, onEscape);
}

void CloseEveryWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->close();
}

LastWindowWatcher::LastWindowWatcher(QObject *parent) : QObject(parent)
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(this);
    connect(this, &LastWindowWatcher::lastWindowClosed, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);
}

bool LastWindowWatcher::noWindowOpen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *w : windows) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop)
            return false;
    }
    return true;
}

bool LastWindowWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && !m_checkPending && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->isWindow()) {
        // Windows hidden in one go share one check, run from the event loop, when a window opened
        // next is already visible.
        m_checkPending = true;
        QTimer::singleShot(0, this, &LastWindowWatcher::check);
    }
    return QObject::eventFilter(watched, event);
}

void LastWindowWatcher::check()
{
    // Cleared before the signal, so a window hidden by a slot can queue a new check.
    m_checkPending = false;
    if (noWindowOpen())
        emit lastWindowClosed();
}
