// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>

#include <unistd.h>

/// Runs this benchmark again with `arguments`, in a private session bus
/// whose accessibility bus is up and with the toolkit's bridge on: what a
/// screen reader's user meets. False, with a line said, where the machine
/// has no accessibility bus to start.
inline bool RunAgainWithScreenReaderBus(const QStringList &arguments)
{
    if (access("/usr/libexec/at-spi-bus-launcher", X_OK) != 0 ||
        QStandardPaths::findExecutable("dbus-run-session").isEmpty()) {
        std::printf("no AT-SPI bus launcher here: the screen-reader run is left out\n");
        return false;
    }
    std::fflush(stdout);
    QProcess again;
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    again.setProcessEnvironment(env);
    // The call starts the accessibility bus on the private session bus and
    // returns once it answers; then the benchmark runs with its arguments.
    again.start(QStringLiteral("dbus-run-session"),
                QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                            QStringLiteral("dbus-send --session --print-reply --dest=org.a11y.Bus "
                                           "/org/a11y/bus org.a11y.Bus.GetAddress >/dev/null && "
                                           "exec \"$@\""),
                            QStringLiteral("sh"), QCoreApplication::applicationFilePath()} +
                    arguments);
    again.waitForFinished(-1);
    return true;
}
