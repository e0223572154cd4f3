// SPDX-License-Identifier: MIT
#pragma once

#include "app/startupdecision.h"
#include "controls/currentfolders.h"
#include "controls/messagebox.h"
#include "shared/settings.h"
#include "shared/sharedstate.h"
#include "system/files/volumes.h"
#include "system/walk/backgroundwalk.h"
#include "testdir.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>

/// A window's control by its layout name; the test stops when it is missing.
template <class T> T *Control(QWidget *window, const char *name)
{
    T *w = window->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

inline void Click(QWidget *window, const char *button)
{
    QTest::mouseClick(Control<QPushButton>(window, button), Qt::LeftButton);
}

/// Closes every window still on the screen and waits until those that go
/// away when closed are gone (between tests).
inline void CloseAllWindows()
{
    QList<QPointer<QWidget>> closed;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible()) {
            if (w->testAttribute(Qt::WA_DeleteOnClose))
                closed.append(w);
            w->close();
        }
    QTRY_VERIFY(std::all_of(closed.cbegin(), closed.cend(),
                            [](const QPointer<QWidget> &w) { return w.isNull(); }));
}

/// A private settings folder, an injected volume list, and message boxes
/// answered from a script, for tests of whole windows.
class WindowFixture
{
public:
    WindowFixture()
    {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        ResolveSettingsFilePath();
        InstallStartUpDecision();
        ResetSharedState();
        ResetDriveCurrentDirectories();
        SetMessageBoxResponder([this](const MessageBoxRequest &r) {
            boxes.append(r);
            return answers.isEmpty() ? QMessageBox::Cancel : answers.takeFirst()(r);
        });
    }
    ~WindowFixture()
    {
        // A search cancelled or closed goes on a moment on its own thread:
        // the next test, and the end of the process, come after it.
        if (!QTest::qWaitFor([] { return BackgroundWalk::Running() == 0; }, 10000))
            qWarning("a search thread is still running after ten seconds");
        SetMessageBoxResponder({});
        SetVolumeSource({});
        ResetDriveCurrentDirectories();
    }

    void writeSettings(const QByteArray &content) { config.file("trawler/TRAWLER.INI", content); }
    /// A settings file that names these three helpers, every other line
    /// empty, loaded into the shared values.
    void useHelpers(const QString &viewer, const QString &editor, const QString &archiver = {})
    {
        writeSettings(
            (viewer + "\r\n" + editor + "\r\n" + archiver + "\r\n\r\n\r\n\r\n\r\n").toUtf8());
        LoadSettings();
    }
    QByteArray settingsBytes() const
    {
        QFile f(SettingsFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void answer(QMessageBox::StandardButton button)
    {
        answers.append([button](const MessageBoxRequest &) { return button; });
    }
    void answer(std::function<QMessageBox::StandardButton(const MessageBoxRequest &)> f)
    {
        answers.append(std::move(f));
    }

    TestDir config;
    TestDir files;
    QList<MessageBoxRequest> boxes;
    QList<std::function<QMessageBox::StandardButton(const MessageBoxRequest &)>> answers;
};
