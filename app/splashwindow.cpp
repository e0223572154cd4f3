// SPDX-License-Identifier: MIT
#include "app/splashwindow.h"
#include "ui_INTRO.h"

#include "controls/look.h"
#include "controls/windows.h"
#include "shared/sharedroutines.h"
#include "shared/startlocation.h"

#include <QCloseEvent>
#include <QTimer>

SplashWindow::SplashWindow(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::INTRO>()), m_timer1(new QTimer(this))
{
    ui->setupUi(this);
    FixWindowFrame(this, WindowFrame::Dialog);
    m_timer1->setSingleShot(true);
    m_timer1->setInterval(SplashMilliseconds);
    wireHandlers();
    load();
}

SplashWindow::~SplashWindow() = default;

void SplashWindow::wireHandlers()
{
    connect(m_timer1, &QTimer::timeout, this, &SplashWindow::onTimerElapsed);
}

void SplashWindow::load()
{
    SetBackColor(ui->Label1, WindowGrey);
    SetBackColor(ui->Label4, WindowGrey);
    SetBackColor(ui->Label6, WindowGrey);
    SetForeColor(ui->Label1, Qt::black);
    SetForeColor(ui->Label2, TextBlue);
    AutoSizeLabel(ui->Label6);
    CenterOnScreen(this);
    m_timer1->start();
}

void SplashWindow::closeEvent(QCloseEvent *event)
{
    // The splash has no close control of its own; a window manager's close
    // (Alt+F4) must not end the program before the next window opens.
    if (m_timerFired)
        event->accept();
    else
        event->ignore();
}

void SplashWindow::onTimerElapsed()
{
    m_timer1->stop();
    m_timerFired = true;
    close();
    LoadSettingsAndOpenNextWindow();
}
