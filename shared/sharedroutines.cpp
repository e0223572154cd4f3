// SPDX-License-Identifier: MIT
#include "shared/sharedroutines.h"

#include "controls/mediaplayer.h"
#include "controls/messagebox.h"
#include "shared/sharedstate.h"
#include "system/programs/mediacontrol.h"
#include "system/programs/sound.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// The media service's own words for a failed command, in a plain box.
void reportMediaError(int code)
{
    ShowMessageBox(nullptr, {MediaControl::errorString(code), ErrorTitle, QMessageBox::NoIcon,
                             QMessageBox::Ok});
}

} // namespace

void CenterOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect display = screen->geometry();
    const QSize outer = window->frameGeometry().size();
    window->move(display.x() + (display.width() - outer.width()) / 2,
                 display.y() + (display.height() - outer.height()) / 2);
}

int SoundDeviceCount()
{
    return AudioOutputCount();
}

void PlayWave(const FilePath &file, std::function<void(SoundEnd)> ended)
{
    PlaySound(file, std::move(ended));
}

namespace {

void giveMediaCommands(const FilePath &file)
{
    MediaControl &mci = SharedMediaControl();
    const QString openCommand =
        QStringLiteral("open ") + file.text() + QStringLiteral(" alias file");
    if (mci.sendString(openCommand) != MediaOk) {
        // Usually an earlier file is still open under the alias. This first
        // failure is never shown.
        const int closed = mci.sendString(QStringLiteral("close file"));
        if (closed != MediaOk) {
            reportMediaError(closed);
        } else if (const int reopened = mci.sendString(openCommand); reopened != MediaOk) {
            reportMediaError(reopened);
            return;
        }
    }
    if (const int played = mci.sendString(QStringLiteral("play file ")); played != MediaOk)
        reportMediaError(played);
    // The alias stays open while the media plays and after it ends.
}

} // namespace

void PlayMedia(const FilePath &file, std::function<void()> done)
{
    MediaControl &mci = SharedMediaControl();
    if (!mci.backend())
        mci.setBackend(CreatePlayerBackend()); // the system's media service, at first use
    mci.backend()->prepare(file.text(), [file, done = std::move(done)] {
        giveMediaCommands(file);
        if (done)
            done();
    });
}
