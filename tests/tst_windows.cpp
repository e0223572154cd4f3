// SPDX-License-Identifier: MIT
#include "controls/bevelpanel.h"
#include "controls/messagebox.h"
#include "controls/windows.h"

#include <QSignalSpy>
#include <QTest>

#include "events.h"
#include <QTimer>

namespace {
class WindowA : public QWidget
{
public:
    WindowA() { ++loads; }
    static inline int loads = 0;
};
class WindowB : public QWidget
{
};
} // namespace

class TestWindows : public QObject
{
    Q_OBJECT
private slots:
    void showOrRaise();
    void closedWindowIsUnloadedAtOnce();
    void lastWindowClosed();
    void messageBoxResponder();
    void panelDrawsBevels();
};

void TestWindows::showOrRaise()
{
    WindowA::loads = 0;
    WindowA *first = ShowWindow<WindowA>();
    WindowA *second = ShowWindow<WindowA>();
    QCOMPARE(first, second);
    // Every window the program shows carries its icon.
    QCOMPARE(first->windowIcon().cacheKey(), AppIcon().cacheKey());
    QCOMPARE(WindowA::loads, 1);
    QVERIFY(first->isVisible());
    first->close();
    QTRY_VERIFY(WindowSlot<WindowA>().isNull());
    ShowWindow<WindowA>();
    QCOMPARE(WindowA::loads, 2); // a new showing loads afresh
    LoadedWindow<WindowA>()->close();
}

void TestWindows::closedWindowIsUnloadedAtOnce()
{
    WindowA *w = ShowWindow<WindowA>();
    w->close();
    // Before the deferred delete has run, the window already counts as gone.
    QVERIFY(LoadedWindow<WindowA>() == nullptr);
    // The closing window is still there, so the new one is another object.
    WindowA *again = ShowWindow<WindowA>();
    QVERIFY(again != w);
    QCOMPARE(WindowSlot<WindowA>().data(), again);
    QVERIFY(again->isVisible());
    again->close();
    QTRY_VERIFY(WindowSlot<WindowA>().isNull());
}

void TestWindows::lastWindowClosed()
{
    LastWindowWatcher watcher;
    QSignalSpy last(&watcher, &LastWindowWatcher::lastWindowClosed);
    QVERIFY(QTest::qWaitForWindowExposed(ShowWindow<WindowA>()));
    // One handler closes a window and opens the next: the program goes on.
    bool handled = false;
    QTimer::singleShot(0, [&handled] {
        LoadedWindow<WindowA>()->close();
        ShowWindow<WindowB>();
        handled = true;
    });
    QTRY_VERIFY(handled);
    RunQueuedEvents(); // the watcher's look at the windows, queued by the close
    QCOMPARE(last.count(), 0);
    LoadedWindow<WindowB>()->close();
    QTRY_COMPARE(last.count(), 1);
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void TestWindows::messageBoxResponder()
{
    QList<MessageBoxRequest> seen;
    SetMessageBoxResponder([&](const MessageBoxRequest &r) {
        seen.append(r);
        return QMessageBox::Retry;
    });
    const auto answer =
        ShowMessageBox(nullptr, {"Error reading drive /X", "Error", QMessageBox::Warning,
                                 QMessageBox::Retry | QMessageBox::Cancel});
    SetMessageBoxResponder({});
    QCOMPARE(answer, QMessageBox::Retry);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, QString("Error"));
    QCOMPARE(seen.first().icon, QMessageBox::Warning);
}

void TestWindows::panelDrawsBevels()
{
    BevelPanel panel;
    panel.resize(20, 10);
    panel.setBevelOuter(BevelPanel::Inset);
    panel.setBevelWidth(2);
    panel.setBorderWidth(0);
    const QImage img = panel.grab().toImage();
    // Inset: shadow on the top and left, highlight on the bottom and right.
    QCOMPARE(img.pixelColor(5, 0), QColor(128, 128, 128));
    QCOMPARE(img.pixelColor(5, 1), QColor(128, 128, 128));
    QCOMPARE(img.pixelColor(5, 9), QColor(255, 255, 255));
    QCOMPARE(img.pixelColor(19, 5), QColor(255, 255, 255));
    QCOMPARE(img.pixelColor(10, 5), QColor(192, 192, 192));
    panel.setBevelOuter(BevelPanel::Raised);
    const QImage raised = panel.grab().toImage();
    QCOMPARE(raised.pixelColor(5, 0), QColor(255, 255, 255));
    QCOMPARE(raised.pixelColor(5, 9), QColor(128, 128, 128));
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
