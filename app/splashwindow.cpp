// SPDX-License-Identifier: MIT
#include "app/splashwindow.h"
#include "ui_INTRO.h"

#include "controls/look.h"
#include "controls/messagebox.h"
#include "controls/windows.h"
#include "shared/sharedroutines.h"
#include "shared/sharedstate.h"
#include "shared/startlocation.h"
#include "system/names/filenames.h"
#include "system/threads/taskbeside.h"

#include <QCloseEvent>
#include <QTimer>

SplashWindow::SplashWindow(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::INTRO>()), m_shortestShow(new QTimer(this)),
      m_settingsWait(new QTimer(this))
{
    ui->setupUi(this);
    FixWindowFrame(this, WindowFrame::Dialog);
    m_shortestShow->setSingleShot(true);
    m_shortestShow->setInterval(SplashMilliseconds);
    m_settingsWait->setSingleShot(true);
    m_settingsWait->setInterval(SettingsWaitMilliseconds);
    wireHandlers();
    load();
}

SplashWindow::~SplashWindow() = default;

void SplashWindow::wireHandlers()
{
    connect(m_shortestShow, &QTimer::timeout, this, &SplashWindow::onTimerElapsed);
    connect(m_settingsWait, &QTimer::timeout, this, &SplashWindow::onSettingsWaitElapsed);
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
    m_shortestShow->start();
    m_reading = std::make_unique<TaskBeside<SettingsFileRead>>(
        SettingsFileReader(), 0,
        [this](SettingsFileRead read) { onSettingsRead(std::move(read)); });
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
    m_shortestShow->stop();
    if (m_timerFired)
        return;
    m_timerFired = true;
    if (m_settings)
        openNextWindow();
    else
        m_settingsWait->start(); // the splash stays, answering, while the file is read
}

void SplashWindow::onSettingsRead(SettingsFileRead read)
{
    m_settings = std::move(read);
    if (m_timerFired)
        openNextWindow();
}

void SplashWindow::openNextWindow()
{
    m_settingsWait->stop();
    close();
    QString problem;
    const bool loaded = LoadSettingsRead(*m_settings, &problem);
    OpenNextWindow(loaded, problem);
}

void SplashWindow::onSettingsWaitElapsed()
{
    if (m_settings)
        return;
    // Not read: nothing of it is known, and every write would go to the same
    // share, so the program cannot go on with it. The read is let go of.
    m_reading.reset();
    ShowMessageBox(this, {QStringLiteral("The settings file %1 does not answer, so it could not "
                                         "be read: its folder may be on a share that has stopped "
                                         "answering. Start The Trawler again once it answers.")
                              .arg(DisplayFileName(SettingsFilePath())),
                          ProgramTitle, QMessageBox::Warning, QMessageBox::Ok});
    close(); // the last window: the program ends
}
