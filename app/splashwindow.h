// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include <memory>

class QTimer;
namespace Ui {
class INTRO;
}

/// The splash window: shown for 8 seconds, then it closes itself, reads the
/// settings and opens the main window or, without complete settings, setup.
/// The design's INTRO.
class SplashWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SplashWindow(QWidget *parent = nullptr);
    ~SplashWindow() override;

    static constexpr int SplashMilliseconds = 8000;
    QTimer *timer() const { return m_timer1; }

    void onTimerElapsed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    void wireHandlers();

    std::unique_ptr<Ui::INTRO> ui;
    QTimer *m_timer1;
    bool m_timerFired = false;
};
