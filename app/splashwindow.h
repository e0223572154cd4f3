// SPDX-License-Identifier: MIT
#pragma once

#include "shared/settings.h"

#include <QWidget>

#include <memory>
#include <optional>

class QTimer;
template <class Result> class TaskBeside;
namespace Ui {
class INTRO;
}

/// The splash window: shown for SplashMilliseconds, then it closes itself and opens
/// the main window or, without complete settings, setup. The settings file
/// is read beside it meanwhile (a home folder may sit on a share that has
/// stopped answering): should the read not have answered when the time is
/// up, the splash stays for up to SettingsWaitMilliseconds more, and then
/// says that the file does not answer, and the program ends.
class SplashWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SplashWindow(QWidget *parent = nullptr);
    ~SplashWindow() override;

    static constexpr int SplashMilliseconds = 8000;
    static constexpr int SettingsWaitMilliseconds = 3000;
    QTimer *timer() const { return m_shortestShow; }

    void onTimerElapsed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    void wireHandlers();
    void onSettingsRead(SettingsFileRead read);
    void onSettingsWaitElapsed();
    void openNextWindow();

    std::unique_ptr<Ui::INTRO> ui;
    QTimer *m_shortestShow;
    QTimer *m_settingsWait;
    std::unique_ptr<TaskBeside<SettingsFileRead>> m_reading;
    std::optional<SettingsFileRead> m_settings;
    bool m_timerFired = false;
};
