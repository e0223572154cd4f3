// SPDX-License-Identifier: MIT
// The browser shows a folder of 100,000 files while another process makes
// 1,000 changes a second in it for ten seconds (a file made, then one
// removed, in turn). Prints the longest time between two runs of pending
// events (how long a click waits), the processor time the program used,
// how long after the last change the list showed the folder as it is, and
// whether it does.
//
//   bench_watch [--files N] [--rate N] [--seconds N]
//
// Run it on a private X server: xvfb-run -a build/default/bench/bench_watch
#include "browser/browserwindow.h"
#include "controls/directorylistbox.h"
#include "controls/filelistbox.h"
#include "controls/look.h"
#include "controls/windows.h"
#include "shared/settings.h"
#include "shared/sharedstate.h"
#include "system/shown/folder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void touch(const QByteArray &path)
{
    const int fd = open(path.constData(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0)
        close(fd);
}

// The writer: `rate` changes a second, paced by the clock, for `seconds`.
void makeChanges(const QByteArray &folder, int files, int rate, int seconds)
{
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const long total = long(rate) * seconds;
    for (long i = 0; i < total; ++i) {
        if (i % 2 == 0)
            touch(folder + "/new" + QByteArray::number(i) + ".txt");
        else
            unlink((folder + "/file" + QByteArray::number(i % files) + ".txt").constData());
        const double due = double(i + 1) / rate;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double at = double(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
        if (due > at) {
            const double wait = due - at;
            timespec pause{time_t(wait), long((wait - double(time_t(wait))) * 1e9)};
            nanosleep(&pause, nullptr);
        }
    }
}

QStringList folderFiles(const QByteArray &folder)
{
    QStringList names;
    if (DIR *d = opendir(folder.constData())) {
        while (const dirent *e = readdir(d)) {
            if (e->d_name[0] != '.')
                names << QString::fromUtf8(e->d_name);
        }
        closedir(d);
    }
    return names;
}

double cpuSeconds()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int argument(int argc, char *argv[], const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], name))
            return std::atoi(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    const int files = argument(argc, argv, "--files", 100000);
    const int rate = argument(argc, argv, "--rate", 1000);
    const int seconds = argument(argc, argv, "--seconds", 10);
    QTemporaryDir config, data;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    ApplyLook(app);
    ResolveSettingsFilePath();
    const QByteArray folder = QFile::encodeName(data.path()) + "/big";
    mkdir(folder.constData(), 0755);
    for (int i = 0; i < files; ++i)
        touch(folder + "/file" + QByteArray::number(i) + ".txt");

    QPointer<BrowserWindow> w = new BrowserWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    w->findChild<DirectoryListBox *>("Dir1")->setPath(FilePath::fromLocalBytes(folder).text());
    FileListBox *list = w->fileList();
    // A large folder's rows come in over a few turns.
    while (list->fileCount() < files)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("bench_watch: %d files shown, %d changes a second for %d s by another process\n",
                list->fileCount(), rate, seconds);
    // The window's first layout and paint are not part of following the disk.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();

    // How late a timer that should run every 5 ms comes: the longest a
    // click would wait, measured without keeping the processor busy itself.
    constexpr int BeatMilliseconds = 5;
    qint64 worst = 0;
    QElapsedTimer sinceLast;
    sinceLast.start();
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(BeatMilliseconds);
    bool writing = true;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        // While the other process writes: the checks below, which sort the
        // whole list, are the benchmark's own work, not the program's.
        const qint64 late = sinceLast.restart() - BeatMilliseconds;
        if (writing)
            worst = std::max(worst, late);
    });
    beat.start();

    // The beat's own processor time, with nothing changing, as long as the
    // changes will come: what is left of the time measured then is the
    // program's.
    double cpuQuiet = 0;
    {
        const double before = cpuSeconds();
        QEventLoop quiet;
        QTimer::singleShot(seconds * 1000, &quiet, &QEventLoop::quit);
        quiet.exec();
        cpuQuiet = cpuSeconds() - before;
    }
    worst = 0;

    const double cpuBefore = cpuSeconds();
    const int readingsBefore = Folder::counts().folderReadings.load();
    const int looksBefore = Folder::counts().entriesLookedAt.load();
    QElapsedTimer wall;
    wall.start();
    const pid_t writer = fork();
    if (writer == 0) {
        makeChanges(folder, files, rate, seconds);
        _exit(0);
    }
    qint64 writerDoneAt = 0;
    double cpuWhileWriting = 0;
    QStringList expected;
    qint64 settledAfter = -1;
    QTimer check;
    check.setInterval(50);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (writing) {
            if (waitpid(writer, nullptr, WNOHANG) != writer)
                return;
            writing = false;
            cpuWhileWriting = cpuSeconds() - cpuBefore;
            writerDoneAt = wall.elapsed();
            expected = folderFiles(folder);
            expected.sort();
        }
        QStringList shown;
        for (int i = 0; i < list->fileCount(); ++i)
            shown << list->fileName(i);
        shown.sort();
        if (shown == expected) {
            settledAfter = wall.elapsed() - writerDoneAt;
            app.quit();
        }
    });
    check.start();
    QTimer::singleShot((seconds + 15) * 1000, &app, &QApplication::quit);
    app.exec();
    const double elapsed = double(writerDoneAt) / 1000.0;
    std::printf("longest pause between event runs while the changes came: %lld ms\n",
                static_cast<long long>(worst));
    std::printf("processor time while the changes came: %.2f s in %.2f s (%.0f%% of one core)\n",
                cpuWhileWriting, elapsed, 100.0 * cpuWhileWriting / elapsed);
    std::printf("  of which the benchmark's own beat: %.2f s (measured first, %d s with nothing "
                "changing); the program's share: %.2f s\n",
                cpuQuiet, seconds, cpuWhileWriting - cpuQuiet);
    std::printf("whole readings of the folder: %d, entries looked at: %d\n",
                Folder::counts().folderReadings.load() - readingsBefore,
                Folder::counts().entriesLookedAt.load() - looksBefore);
    if (settledAfter >= 0)
        std::printf("final list equals the folder's contents: yes, %lld ms after the last change "
                    "(%lld files)\n",
                    static_cast<long long>(settledAfter), static_cast<long long>(expected.size()));
    else
        std::printf("final list equals the folder's contents: NO\n");
    if (w)
        w->close();
    return settledAfter >= 0 ? 0 : 1;
}
