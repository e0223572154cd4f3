// SPDX-License-Identifier: MIT
#include "app/splashwindow.h"
#include "browser/browserwindow.h"
#include "controls/windows.h"
#include "fixture.h"
#include "setup/setupdialog.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "events.h"
#include <QTimer>

// Checks the splash window and the choice made when its time is up: the main window for a
// complete, readable settings file, the setup dialog otherwise. Each test makes its own
// WindowFixture first, since settings have to be in place before the splash hands over. The
// elapsed timer is simulated by a direct call to onTimerElapsed(), and cleanup() removes the
// windows left behind.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void splashLayout();
    void splashIsNotShortenedByAClick();
    void startLeadsToTheRightWindow_data();
    void startLeadsToTheRightWindow();
};

void TestStartup::cleanup()
{
    // Deleting is harmless when the slot is already empty, as after a test in which the splash has
    // handed over.
    delete WindowSlot<SplashWindow>().data(); // the splash refuses to be closed before its time
    CloseAllWindows();
}

void TestStartup::splashLayout()
{
    WindowFixture fx;
    SplashWindow *intro = ShowWindow<SplashWindow>();
    QCOMPARE(intro->windowTitle(), QString("WELCOME"));
    QCOMPARE(intro->size(), QSize(264, 160));
    QCOMPARE(intro->minimumSize(), intro->maximumSize());
    QVERIFY(!(intro->windowFlags() & Qt::WindowMinimizeButtonHint));
    auto *blue = intro->findChild<QLabel *>("Label2");
    auto *black = intro->findChild<QLabel *>("Label1");
    // The blue title lies above its black copy, one pixel left and two up.
    QCOMPARE(blue->pos() - black->pos(), QPoint(-1, -2));
    // The later sibling is painted on top, so this is what keeps the blue title visible over the
    // black one.
    QVERIFY(intro->children().indexOf(blue) > intro->children().indexOf(black));
    QCOMPARE(blue->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(intro->timer()->interval(), 8000);
    QVERIFY(intro->timer()->isActive());
    // Centred on the screen.
    const QRect screen = intro->screen()->geometry();
    // Only the horizontal centre is checked, with 8 pixels of tolerance.
    QVERIFY(qAbs(intro->frameGeometry().center().x() - screen.center().x()) <= 8);
}

void TestStartup::splashIsNotShortenedByAClick()
{
    WindowFixture fx;
    SplashWindow *intro = ShowWindow<SplashWindow>();
    QVERIFY(QTest::qWaitForWindowExposed(intro));
    QTest::mouseClick(intro, Qt::LeftButton, {}, QPoint(100, 100));
    // The label is a child widget that receives the mouse event first, so it is clicked separately
    // from the window's own surface.
    QTest::mouseClick(intro->findChild<QLabel *>("Label4"), Qt::LeftButton);
    QTest::keyClick(intro, Qt::Key_Escape);
    QVERIFY(!intro->close()); // nor does a close from the window manager
    // Lets any close or deletion that the input had merely queued take effect before the splash is
    // checked.
    RunQueuedEvents();
    QVERIFY(intro->isVisible());
    QVERIFY(intro->timer()->isActive());
    // Of the 8000 ms more than 7000 must be left, so the steps above have under a second to
    // finish.
    QVERIFY(intro->timer()->remainingTime() > 7000);
}

void TestStartup::startLeadsToTheRightWindow_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("mainWindow");
    QTest::newRow("no settings file") << QByteArray() << false << false;
    QTest::newRow("short file") << QByteArray("/bin/v\r\n/bin/e\r\n/bin/a\r\n") << true << false;
    QTest::newRow("complete file")
        << QByteArray("/bin/v\r\n/bin/e\r\n/bin/a\r\n\r\n\r\n\r\n\r\n") << true << true;
    // Said in a box; setup cannot mend the browser's line, so the browser opens.
    QTest::newRow("a browser's line that cannot be read")
        << "/bin/v\r\n/bin/e\r\n/bin/a\r\n" + QByteArray(5000, 'x') + "\r\n\r\n\r\n\r\n"
        << true << true;
    QTest::newRow("a helper's line that cannot be read")
        << "/bin/v\r\n" + QByteArray(5000, 'x') + "\r\n/bin/a\r\n\r\n\r\n\r\n\r\n"
        << true << false;
}

void TestStartup::startLeadsToTheRightWindow()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(bool, mainWindow);
    WindowFixture fx;
    if (exists)
        fx.writeSettings(content);
    LastWindowWatcher watcher;
    QSignalSpy ended(&watcher, &LastWindowWatcher::lastWindowClosed);

    const QPointer<SplashWindow> intro = ShowWindow<SplashWindow>();
    intro->onTimerElapsed(); // what the timer does after 8 seconds
    QTRY_VERIFY(!intro);     // closed, once the file's read has answered
    QVERIFY(LoadedWindow<SplashWindow>() == nullptr);
    QCOMPARE(LoadedWindow<BrowserWindow>() != nullptr, mainWindow);
    QCOMPARE(LoadedWindow<SetupDialog>() != nullptr, !mainWindow);
    QCOMPARE(Shared().ViewerPath, QString(exists ? "/bin/v" : ""));
    // A line that could not be read is told, before the next window opens.
    const bool told = content.size() > 5000;
    QCOMPARE(fx.boxes.size(), told ? 1 : 0);
    if (told)
        QVERIFY2(fx.boxes.first().text.startsWith(
                     QString("Line %1 of the settings file").arg(mainWindow ? 4 : 2)),
                 qPrintable(fx.boxes.first().text));
    RunQueuedEvents();
    QCOMPARE(ended.count(), 0); // the program did not end between the two windows
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
