// SPDX-License-Identifier: MIT
#include "app/intro.h"
#include "platform/look.h"
#include "platform/windows.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ApplyLook(app);
    LastWindowWatcher watcher;
    ShowWindow<INTRO>();
    return app.exec();
}
