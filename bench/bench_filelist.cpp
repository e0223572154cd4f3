// SPDX-License-Identifier: MIT
// Fills the file list from a folder of 100,000 files (or as many as the
// first argument says) and prints the time until every row is there beside
// the time of `ls -f` on the same folder, measured in the same run, with the
// longest time the window went without running its events meanwhile; the
// same in the browser window, its directory list taking the folder as a
// double-click does, with the memory held after each time the folder was
// left; and what turning the list to a small folder costs the window. Then all of it again with a
// screen reader's accessibility bus attached (the toolkit's bridge on), unless --no-a11y.
//   bench_filelist [FILES] [--no-a11y]
#include "browser/browserwindow.h"
#include "controls/directorylistbox.h"
#include "controls/drivelistbox.h"
#include "controls/filelistbox.h"
#include "eventgap.h"
#include "memoryuse.h"
#include "screenreaderbus.h"
#include "shared/settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeLs(const QString &dir)
{
    QElapsedTimer t;
    QProcess ls;
    ls.setStandardOutputFile(QProcess::nullDevice());
    t.start();
    ls.start(QStringLiteral("ls"), {QStringLiteral("-f"), dir});
    ls.waitForFinished(-1);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config; // the browser's settings, never the user's
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    int count = 100000;
    bool a11yRun = true;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--no-a11y") == 0)
            a11yRun = false;
        else
            count = atoi(argv[i]);
    }
    QApplication app(argc, argv);
    ResolveSettingsFilePath();
    const int rounds = 9;

    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    for (int i = 0; i < count; ++i) {
        const QByteArray name =
            base + "file" + QByteArray::number(i * 7919 % count) + (i % 3 ? ".txt" : ".DAT");
        const int fd = open(name.constData(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            close(fd);
    }

    FileListBox list;
    list.resize(123, 132);
    list.show();
    QCoreApplication::processEvents();

    std::vector<double> ours, ls, listing, turns;
    timeLs(dir.path()); // warm the directory cache for both
    for (int r = 0; r < rounds; ++r) {
        list.setPath(QDir::rootPath());
        QCoreApplication::processEvents();
        EventGapProbe gaps;
        QElapsedTimer t;
        gaps.start();
        t.start();
        list.setPath(dir.path());
        // A large folder comes in slices: until every row is there.
        while (list.fileCount() < count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(); // the view lays out and paints its rows
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
        turns.push_back(gaps.stop());
        ls.push_back(timeLs(dir.path()));
        t.restart();
        const DirectoryListing l =
            ListDirectory(FilePath::fromText(dir.path()), FilePattern(), {}, ListingParts::Files);
        listing.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const int shown = list.fileCount();
    list.setPath(QDir::rootPath()); // the browser's opens alone hold the folder
    QCoreApplication::processEvents();
    const long beforeBrowser = residentMegabytes();

    // The browser window, as a user has it: the folder taken by its
    // directory list, the file list following.
    std::vector<double> inBrowser, browserTurns;
    std::vector<long> peaks, residents; // after each round, the folder left
    {
        auto *browser = new BrowserWindow;
        browser->setAttribute(Qt::WA_DeleteOnClose);
        browser->show();
        auto *dirs = browser->findChild<DirectoryListBox *>(QStringLiteral("Dir1"));
        FileListBox *files = browser->fileList();
        for (int r = 0; r < rounds; ++r) {
            dirs->setPath(QDir::rootPath());
            while (files->path() != QDir::rootPath())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::processEvents();
            EventGapProbe gaps;
            QElapsedTimer t;
            gaps.start();
            t.start();
            dirs->setPath(dir.path());
            while (files->fileCount() < count)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::processEvents();
            inBrowser.push_back(double(t.nsecsElapsed()) / 1e6);
            browserTurns.push_back(gaps.stop());
            dirs->setPath(QDir::rootPath());
            while (files->path() != QDir::rootPath())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::processEvents();
            residents.push_back(residentMegabytes());
            peaks.push_back(peakMegabytes());
        }
        browser->close();
        QCoreApplication::processEvents();
    }
    // Small folders, one after another, as a user goes through them: each
    // setPath opens the folder, takes its rows and shows them.
    QTemporaryDir small[2];
    for (QTemporaryDir &d : small)
        for (int i = 0; i < 20; ++i) {
            const int fd =
                open(QFile::encodeName(d.filePath(QString("f%1.txt").arg(i))).constData(),
                     O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                close(fd);
        }
    std::vector<double> turnTo;
    for (int i = 0; i < 2000; ++i) {
        QElapsedTimer t;
        t.start();
        list.setPath(small[i % 2].path());
        turnTo.push_back(double(t.nsecsElapsed()) / 1e3);
        QCoreApplication::processEvents();
    }
    const double o = median(ours), l = median(ls);
    std::printf("file list of %d files: %.1f ms; ls -f: %.1f ms; ratio %.2f x (median of %d)\n",
                shown, o, l, o / l, rounds);
    std::printf("  the listing itself (read, match, sort): %.1f ms\n", median(listing));
    std::printf("  longest time without events while the list filled: %.1f ms (worst of %d)\n",
                *std::max_element(turns.begin(), turns.end()), rounds);
    std::printf("  a folder of 20 files: %.1f us a setPath (median of %zu; slowest %.1f us)\n",
                median(turnTo), turnTo.size(), *std::max_element(turnTo.begin(), turnTo.end()));
    std::printf("in the browser window: %.1f ms until every row is there (median of %d); "
                "longest time without events: %.1f ms (worst of %d)\n",
                median(inBrowser), rounds,
                *std::max_element(browserTurns.begin(), browserTurns.end()), rounds);
    std::printf("  memory after each open, the folder left (resident %ld MB before the first): "
                "peak",
                beforeBrowser);
    for (const long peak : peaks)
        std::printf(" %ld", peak);
    std::printf(" MB; resident");
    for (const long resident : residents)
        std::printf(" %ld", resident);
    std::printf(" MB\n");
    if (a11yRun) {
        std::printf("with a screen reader's accessibility bus:\n");
        RunAgainWithScreenReaderBus({QString::number(count), QStringLiteral("--no-a11y")});
    }
    return 0;
}
