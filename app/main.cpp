// SPDX-License-Identifier: MIT
#include "platform/look.h"
#include "platform/windows.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ApplyLook(app);
    LastWindowWatcher watcher;
    QMainWindow *window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("The Trawler v1.5"));
    window->show();
    return app.exec();
}
