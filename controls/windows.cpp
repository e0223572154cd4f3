// SPDX-License-Identifier: MIT
#include "controls/windows.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

void RaiseAndActivate(QWidget *window)
{
    window->show();
    // Only the minimized bit is cleared: a maximized window comes back maximized.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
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
        // A minimized window still counts as open, since isVisible() stays true for it; a popup or
        // tool tip left showing does not.
        if (w->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop)
            return false;
    }
    return true;
}

bool LastWindowWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // Child widgets being hidden are passed over, and several windows hidden before check() runs
    // share one check, as the flag stays set until then.
    if (event->type() == QEvent::Hide && !m_checkPending && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->isWindow()) {
        m_checkPending = true;
        QTimer::singleShot(0, this, &LastWindowWatcher::check);
    }
    return QObject::eventFilter(watched, event);
}

void LastWindowWatcher::check()
{
    // Cleared first, so that a window hidden by a slot of lastWindowClosed() can ask for another
    // check.
    m_checkPending = false;
    if (noWindowOpen())
        emit lastWindowClosed();
}
