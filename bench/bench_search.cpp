// SPDX-License-Identifier: MIT
// Drives the full-search window offscreen over a large tree, from the press
// of "&Search" to the results, and prints its time beside that of
// `find DIR -xdev -type f -iname PATTERN` on the same tree, measured in the
// same run, with the number of results of each, the peak memory and the
// longest time between two runs of pending events during the search; then
// the same beside `fdfind -u -t f -i --one-file-system -g PATTERN` (when
// fd-find is installed), and cold, with the page cache emptied before each
// run (when run as root; otherwise it says so), with what the disk did in
// the cold search and the cold bare walker: its reads, and the share of the
// time it had a request in hand.
//
//   bench_search [--dirs N] [--files N] [--skew N] [--flat N] [--tree DIR] [--no-a11y]
//                [--sequential] [--search-only [--remember]] [--cores N] [--pattern P]
//                [--rounds N] [--searches-alone]
//   bench_search --hung HUNGFS
//
// Without --tree it builds a tree of N directories (default 20,000) holding
// N files (default 300,000) in a temporary folder, --skew N of them in one
// of its directories (the others spread evenly); with --flat, one
// directory of N files instead (where one listing is the longest step). Unless --no-a11y is
// given, it then runs once more with a screen reader's bus (AT-SPI) running
// and accessibility forced on, where every change of a list becomes events.
// --search-only runs the search alone, warm (for a profiler); with
// --searches-alone, without the walkers beside it, printing the peak and
// resident memory after each round. Each warm
// search is also set beside a bare walker of the benchmark's own: as many
// threads as cores, each reading folders with getdents64 from one shared
// stack and matching names with fnmatch, in no order: the floor of reading
// the tree. --cores N keeps the whole process to N cores.
//
// --hung mounts the tests' FUSE file system (the program HUNGFS, built in
// tests/ beside the suites), whose folder /hung blocks every call until
// released, searches it, and times Cancel from the press to the results
// and the longest time without events around it.
#include "controls/directorylistbox.h"
#include "controls/longlistbox.h"
#include "controls/look.h"
#include "eventgap.h"
#include "memoryuse.h"
#include "screenreaderbus.h"
#include "search/searchwindow.h"
#include "shared/sharedstate.h"
#include "system/folders/backgroundlisting.h"
#include "system/shown/folderwatch.h"
#include "system/threads/workercrew.h"
#include "system/walk/backgroundwalk.h"
#include "system/walk/rememberedtrees.h"
#include "system/walk/treewalk.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

namespace {

const char *const Extensions[] = {".txt", ".dat", ".c", ".log", ".png"};

// d0 .. d19, each with its share of directories below, files spread evenly
// but for `skewed` of them, which all lie in one directory (d0/Sub0).
void buildTree(const QByteArray &root, int directories, int files, int skewed)
{
    const int top = 20;
    const int below = std::max(1, directories / top - 1);
    QList<QByteArray> leaves;
    for (int t = 0; t < top; ++t) {
        const QByteArray d = root + "/d" + QByteArray::number(t);
        mkdir(d.constData(), 0755);
        leaves.append(d);
        for (int i = 0; i < below; ++i) {
            const QByteArray e = d + "/Sub" + QByteArray::number(i);
            mkdir(e.constData(), 0755);
            leaves.append(e);
        }
    }
    for (int i = 0; i < files; ++i) {
        const QByteArray &folder = i < skewed ? leaves.at(1) : leaves.at(i % leaves.size());
        const QByteArray name = folder + "/file" + QByteArray::number(i) + Extensions[(i / 7) % 5];
        const int fd = open(name.constData(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            close(fd);
    }
}

// One directory of `files` files, all of them found by both patterns.
void buildFlat(const QByteArray &root, int files)
{
    for (int i = 0; i < files; ++i) {
        const QByteArray name = root + "/file" + QByteArray::number(i) + ".txt";
        const int fd = open(name.constData(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            close(fd);
    }
}

// How a figure stands against its goal (at most `limit`).
std::string goal(double value, double limit, const char *format = "%.2f")
{
    char text[96];
    char bound[32];
    std::snprintf(bound, sizeof bound, format, limit);
    if (value <= limit)
        std::snprintf(text, sizeof text, "[goal <= %s: met]", bound);
    else
        std::snprintf(text, sizeof text, "[goal <= %s: %.2f x over]", bound, value / limit);
    return text;
}

// Processor time so far, in milliseconds: the whole process's (every
// thread's, user and system), or the calling thread's alone.
double processMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct FindRun
{
    double ms;
    qsizetype results;
};

FindRun runTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    QElapsedTimer t;
    t.start();
    tool.start(program, arguments);
    // Its lines are counted as they come and not kept, so that the peak
    // memory printed is the search's, not that of a competitor's output.
    qsizetype lines = 0;
    char chunk[65536];
    while (tool.state() != QProcess::NotRunning || tool.bytesAvailable() > 0) {
        if (tool.bytesAvailable() == 0 && !tool.waitForReadyRead(-1) && tool.bytesAvailable() == 0)
            break;
        const qint64 n = tool.read(chunk, sizeof chunk);
        lines += std::count(chunk, chunk + std::max<qint64>(n, 0), '\n');
    }
    tool.waitForFinished(-1);
    return {double(t.nsecsElapsed()) / 1e6, lines};
}

FindRun runFind(const QString &tree, const QString &pattern)
{
    return runTool(QStringLiteral("find"),
                   {tree, QStringLiteral("-xdev"), QStringLiteral("-type"), QStringLiteral("f"),
                    QStringLiteral("-iname"), pattern});
}

// fd as its users run it for this: every file, hidden and ignored ones too,
// by a glob without regard to case, on one file system.
const QString &fdProgram()
{
    static const QString fd = QStandardPaths::findExecutable(QStringLiteral("fdfind"));
    return fd;
}

FindRun runFd(const QString &tree, const QString &pattern)
{
    return runTool(fdProgram(), {QStringLiteral("-u"), QStringLiteral("-t"), QStringLiteral("f"),
                                 QStringLiteral("-i"), QStringLiteral("--one-file-system"),
                                 QStringLiteral("-g"), pattern, tree});
}

// What the disk under a tree did, from the block layer's count for it
// (/sys/dev/block/MAJOR:MINOR/stat): the reads it was asked for, the sectors
// they brought, and the time it had any request in hand. No count where the
// volume has no block device of its own (tmpfs, a network or FUSE mount).
struct DiskCount
{
    qint64 reads = -1, sectors = 0, busyMs = 0;
};

DiskCount diskCount(dev_t device)
{
    QFile stat(QStringLiteral("/sys/dev/block/%1:%2/stat").arg(major(device)).arg(minor(device)));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    if (fields.size() < 10)
        return {};
    return {fields[0].toLongLong(), fields[2].toLongLong(), fields[9].toLongLong()};
}

// A cold run's share of the disk: with the disk busy for all of a run, the
// run went at the disk's pace, and no order of reading the same folders
// would go faster.
struct DiskShare
{
    qint64 reads = -1;
    double megabytes = 0, busy = 0; // busy: the share of the run's time
};

// `run` runs once and gives its time in milliseconds.
template <class Run> DiskShare diskShareOf(dev_t device, Run run)
{
    const DiskCount before = diskCount(device);
    const double ms = run();
    const DiskCount after = diskCount(device);
    if (before.reads < 0 || after.reads < 0 || ms <= 0)
        return {};
    return {after.reads - before.reads, double(after.sectors - before.sectors) * 512 / 1e6,
            double(after.busyMs - before.busyMs) / ms};
}

// Empties the page cache, so that the next run reads from the disk (root only).
bool dropCaches()
{
    sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    return drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
}

// The floor: every folder below `tree` read once, on as many threads as the
// process has cores, names matched without regard to case; one volume,
// links not followed, dot-folders left out, as the search does.
FindRun runBareWalker(const QString &tree, const QString &pattern)
{
    const QByteArray glob = pattern.toUtf8();
    const bool everything = pattern == QLatin1String("*.*");
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::string> stack{QFile::encodeName(tree).toStdString()};
    size_t busy = 0;
    std::atomic<qsizetype> found{0};
    struct stat top;
    stat(stack.front().c_str(), &top);
    auto work = [&] {
        std::vector<char> buffer(32768);
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return !stack.empty() || busy == 0; });
            if (stack.empty())
                return;
            const std::string dir = std::move(stack.back());
            stack.pop_back();
            ++busy;
            lock.unlock();
            std::vector<std::string> below;
            qsizetype matched = 0;
            const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat st;
            if (fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == top.st_dev) {
                for (;;) {
                    const ssize_t n = getdents64(fd, buffer.data(), buffer.size());
                    if (n <= 0)
                        break;
                    for (ssize_t at = 0; at < n;) {
                        const auto *e = reinterpret_cast<const dirent64 *>(buffer.data() + at);
                        at += e->d_reclen;
                        if (e->d_name[0] == '.')
                            continue;
                        if (e->d_type == DT_DIR)
                            below.push_back(dir + '/' + e->d_name);
                        else if (everything ||
                                 fnmatch(glob.constData(), e->d_name, FNM_CASEFOLD) == 0)
                            ++matched;
                    }
                }
            }
            if (fd >= 0)
                close(fd);
            found += matched;
            lock.lock();
            --busy;
            for (std::string &d : below)
                stack.push_back(std::move(d));
            if (!below.empty() || (busy == 0 && stack.empty()))
                wake.notify_all();
        }
    };
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> threads;
    for (int i = 0; i < QThread::idealThreadCount(); ++i)
        threads.emplace_back(work);
    for (std::thread &thread : threads)
        thread.join();
    return {double(t.nsecsElapsed()) / 1e6, found.load()};
}

// The walk alone, with nothing to show what it finds: what the search
// costs beyond it is the hand-over and the window's rows.
FindRun runWalkAlone(const QString &tree, const QString &pattern)
{
    struct Counting : TreeWalkVisitor
    {
        qsizetype files = 0;
        bool enter(const FilePath &) override { return true; }
        bool found(FilePath &&, NameList &&names) override
        {
            files += names.size();
            return true;
        }
        void skipped(const FilePath &, LeftOut) override {}
    } counting;
    QElapsedTimer t;
    t.start();
    WalkTree(FilePath::fromText(tree), FilePattern(pattern), {}, counting, WalkMode::ReadAhead);
    return {double(t.nsecsElapsed()) / 1e6, counting.files};
}

dev_t deviceOf(const QByteArray &path)
{
    struct stat st;
    return stat(path.constData(), &st) == 0 ? st.st_dev : 0;
}

// Cancel while the walk waits on a folder of a mount that does not answer.
int runHung(const QString &hungfs)
{
    QTemporaryDir scratch;
    // The mount point by its bytes for the kernel, as the program's text
    // for the window; the helpers' command lines take the form QProcess
    // turns back into those bytes (exact for any name that is UTF-8).
    const QByteArray mountBytes = QFile::encodeName(scratch.path()) + "/mnt";
    mkdir(mountBytes.constData(), 0755);
    const QString mount = QFile::decodeName(mountBytes);
    const dev_t outside = deviceOf(QFile::encodeName(scratch.path()));
    QProcess fs;
    fs.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fs.start(hungfs, {mount});
    fs.waitForStarted();
    QElapsedTimer waited;
    waited.start();
    while (fs.state() == QProcess::Running && deviceOf(mountBytes) == outside &&
           waited.elapsed() < 10000)
        QThread::msleep(10); // nothing of ours to wait on: the kernel mounts it
    if (fs.state() != QProcess::Running || deviceOf(mountBytes) == outside) {
        std::printf("hung mount: could not be mounted here (needs /dev/fuse and fusermount3)\n");
        return 0;
    }
    int status = 0;
    {
        auto *w = new SearchWindow;
        w->show();
        w->findChild<DirectoryListBox *>(QStringLiteral("dirList"))
            ->setPath(FilePath::fromLocalBytes(mountBytes).text());
        w->findChild<QLineEdit *>(QStringLiteral("txtSearchSpec"))
            ->setText(QStringLiteral("*.txt"));
        auto *label = w->findChild<QLabel *>(QStringLiteral("lblCount"));
        w->findChild<QPushButton *>(QStringLiteral("cmdSearch"))->click();
        // The one file outside /hung is found; then the walk waits on /hung.
        waited.restart();
        while (label->text() != QLatin1String("1") && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!w->searching() || label->text() != QLatin1String("1")) {
            std::printf("hung mount: the search did not reach the hung folder\n");
            status = 1;
        } else {
            EventGapProbe gaps;
            gaps.start();
            // Events before and after the press, as a user would go on clicking.
            QElapsedTimer quiet;
            quiet.start();
            while (quiet.elapsed() < 100)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            QElapsedTimer cancel;
            cancel.start();
            w->findChild<QPushButton *>(QStringLiteral("cmdExit"))->click(); // "Cancel"
            const double backMs = double(cancel.nsecsElapsed()) / 1e6;
            const bool stopped = !w->searching();
            quiet.restart();
            while (quiet.elapsed() < 200)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const double gap = gaps.stop();
            std::printf("hung mount: Cancel gave the results back in %.2f ms (%s), the walk still "
                        "stuck: %s; longest time without events around it %.1f ms %s\n",
                        backMs, stopped ? "search over" : "STILL SEARCHING",
                        BackgroundWalk::Running() > 0 ? "yes" : "no", gap,
                        goal(gap, 16, "%.0f ms").c_str());
            status = stopped ? 0 : 1;
        }
        w->close();
        delete w;
    }
    fs.write("release\n");
    fs.waitForBytesWritten();
    QProcess::execute(QStringLiteral("fusermount3"),
                      {QStringLiteral("-u"), QStringLiteral("-z"), mount});
    if (!fs.waitForFinished(10000))
        fs.kill();
    waited.restart();
    while (BackgroundWalk::Running() > 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    std::printf("hung mount: released; walks still running: %d\n", BackgroundWalk::Running());
    return status;
}

template <class Run> Run median(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](auto &a, auto &b) { return a.ms < b.ms; });
    return runs[runs.size() / 2];
}

struct SearchRun
{
    double ms;
    qsizetype results;
    double longestGapMs;
    // Processor time from the press to the Reset after it: every thread's,
    // and the window's own.
    double cpuMs = 0, windowCpuMs = 0;
};

SearchRun runSearch(SearchWindow *w, const QString &tree, const QString &pattern)
{
    w->findChild<DirectoryListBox *>(QStringLiteral("dirList"))->setPath(tree);
    w->findChild<QLineEdit *>(QStringLiteral("txtSearchSpec"))->setText(pattern);
    auto *search = w->findChild<QPushButton *>(QStringLiteral("cmdSearch"));
    QCoreApplication::processEvents();
    // The folder is listed and watched before the press, as a user sees it
    // listed: in a folder of a million names both go on beside the window,
    // and would otherwise run in the search's time (and on its cores).
    while (BackgroundListing::tunings().listingsUnderWay.load() > 0 ||
           FolderWatch::tunings().entryWatchesUnderWay.load() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    EventGapProbe gaps;
    QElapsedTimer t;
    gaps.start();
    const double cpu = processMs(), window = threadMs();
    t.start();
    search->click(); // the search runs beside the window: wait for its end
    while (w->searching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const double longestGapMs = gaps.stop();
    const qsizetype n =
        w->findChild<LongListBox *>(QStringLiteral("lstFoundFiles"))->model()->rowCount();
    const QString shown = w->findChild<QLabel *>(QStringLiteral("lblCount"))->text();
    if (shown.toLongLong() != n)
        std::printf("  count label %s differs from %lld entries!\n", qPrintable(shown),
                    static_cast<long long>(n));
    search->click(); // "&Reset"
    QCoreApplication::processEvents();
    return {ms, n, longestGapMs, processMs() - cpu, threadMs() - window};
}

// The inotify watches this process holds now, from its descriptors' own
// accounts in /proc/self/fdinfo.
int inotifyWatches()
{
    int watches = 0;
    QDir fds(QStringLiteral("/proc/self/fdinfo"));
    for (const QString &fd : fds.entryList(QDir::Files)) {
        QFile info(fds.filePath(fd));
        if (info.open(QIODevice::ReadOnly))
            watches += int(info.readAll().count("inotify wd:"));
    }
    return watches;
}

qint64 fileBytes(const FilePath &file)
{
    struct stat st;
    return stat(file.localPath(), &st) == 0 ? qint64(st.st_size) : -1;
}

// Files made in `count` folders of the tree picked at random (the same for
// every run), and as many removed or renamed into another folder: what a
// day of work does to a tree.
int changeTree(const QString &tree, int count)
{
    QList<QByteArray> folders{QFile::encodeName(tree)};
    QList<QByteArray> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             QFile::encodeName(tree).toStdString(),
             std::filesystem::directory_options::skip_permission_denied, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error))
            folders << QByteArray::fromStdString(it->path().string());
        else if (files.size() < 4 * count)
            files << QByteArray::fromStdString(it->path().string());
    }
    QRandomGenerator random(2026);
    for (int i = 0; i < count; ++i) {
        const QByteArray &folder = folders[qsizetype(random.bounded(quint32(folders.size())))];
        const QByteArray made = folder + "/changed" + QByteArray::number(i) + ".txt";
        const int fd = open(made.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            close(fd);
        if (files.isEmpty())
            continue;
        const QByteArray file = files.takeAt(qsizetype(random.bounded(quint32(files.size()))));
        if (i % 2 == 0)
            unlink(file.constData());
        else
            rename(file.constData(),
                   (folder + "/moved" + QByteArray::number(i) + ".dat").constData());
    }
    return count;
}

// The first search of a process started anew, with what the runs before it
// remembered on disk (the child's part of reportRemembering).
int runFirstRemembered(const QString &tree, const QString &pattern, bool cold)
{
    QElapsedTimer sinceWindow;
    sinceWindow.start();
    auto *w = new SearchWindow;
    w->show();
    // A user's first press comes some seconds after the window: the file is
    // read by then.
    RememberedTrees &memory = RememberedTrees::Program();
    while (!memory.loadedFromFile() && sinceWindow.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double loadMs = double(sinceWindow.nsecsElapsed()) / 1e6;
    if (cold && !dropCaches()) {
        std::printf("cold: not measured (emptying the page cache needs root)\n");
        return 0;
    }
    const SearchRun s = runSearch(w, tree, pattern);
    std::printf("first %.1f ms, results %lld, proved %d, read %d, loaded %s in %.1f ms\n", s.ms,
                static_cast<long long>(s.results), memory.foldersProved(), memory.foldersRead(),
                memory.loadedFromFile() ? "yes" : "NO", loadMs);
    if (cold) {
        dropCaches();
        const FindRun b = runBareWalker(tree, pattern);
        std::printf("walker %.1f ms\n", b.ms);
    }
    std::fflush(stdout);
    _exit(0); // nothing to tidy: the figures are out
}

// What remembering the tree gives: the repeat search in the same process,
// the same after changes to the tree, the first search of a new process
// with the remembered tree on disk (warm and cold), and what it takes.
void reportRemembering(SearchWindow *w, const QString &tree, const QString &pattern, double walkMs,
                       bool generated)
{
    const QString name = pattern;
    RememberedTrees &memory = RememberedTrees::Program();
    const int watchesBefore = inotifyWatches();
    SearchWindow::tunings().forgetsTrees = false;
    const SearchRun first = runSearch(w, tree, pattern); // reads and remembers
    memory.settle();
    std::vector<SearchRun> repeats;
    for (int round = 0; round < 7; ++round) {
        while (WorkerCrew::ReleasesUnderWay() > 0 || BackgroundWalk::Running() > 0)
            QThread::msleep(1);
        repeats.push_back(runSearch(w, tree, pattern));
    }
    memory.settle();
    const SearchRun repeat = median(repeats);
    const bool usr = tree == QLatin1String("/usr") && pattern == QLatin1String("*.txt");
    std::printf("  %-6s remembered: first search %7.1f ms (a walk %7.1f ms: %.2f), repeat %7.1f ms "
                "(median of 7), results %lld vs %lld%s, repeat / walk %.3f %s%s%s\n",
                qPrintable(name), first.ms, walkMs, first.ms / walkMs, repeat.ms,
                static_cast<long long>(repeat.results), static_cast<long long>(first.results),
                repeat.results == first.results ? "" : " DIFFER", repeat.ms / walkMs,
                goal(repeat.ms / walkMs, 0.1).c_str(), usr ? " " : "",
                usr ? goal(repeat.ms, 20, "%.0f ms").c_str() : "");
    std::printf("  %-6s remembered: longest gap %.1f ms, processor time of the repeat %.1f ms (the "
                "window's thread %.1f ms)\n",
                qPrintable(name), repeat.longestGapMs, repeat.cpuMs, repeat.windowCpuMs);
    const FilePath file = RememberedTrees::CacheFile();
    std::printf("  %-6s remembered: %zu folders in %.1f MB; the kept file %.1f MB; peak memory "
                "%ld MB; inotify watches %d before, %d after\n",
                qPrintable(name), memory.folders(), double(memory.bytes()) / (1 << 20),
                double(fileBytes(file)) / (1 << 20), peakMegabytes(), watchesBefore,
                inotifyWatches());

    // A new process, warm and then cold, with the file as this one left it.
    for (const bool cold : {false, true}) {
        QProcess child;
        QStringList arguments{QStringLiteral("--tree"), tree, QStringLiteral("--pattern"), pattern,
                              QStringLiteral("--first-remembered")};
        if (cold)
            arguments << QStringLiteral("--cold");
        child.start(QCoreApplication::applicationFilePath(), arguments);
        child.waitForFinished(-1);
        const QByteArrayList lines = child.readAllStandardOutput().trimmed().split('\n');
        const QByteArray said = lines.value(0);
        const double ms = said.startsWith("first ") ? said.split(' ').value(1).toDouble() : -1;
        if (!cold) {
            std::printf("  %-6s remembered, a new process: %s; / walk %.2f %s\n", qPrintable(name),
                        said.constData(), ms / walkMs, goal(ms / walkMs, 0.2).c_str());
        } else if (lines.size() >= 2 && lines[1].startsWith("walker ")) {
            const double walker = lines[1].split(' ').value(1).toDouble();
            std::printf("  %-6s remembered, a new process, cold: %s; bare walker cold %.1f ms, "
                        "/ walker %.2f %s\n",
                        qPrintable(name), said.constData(), walker, ms / walker,
                        goal(ms / walker, 0.5).c_str());
        } else {
            std::printf("  %-6s remembered, a new process, cold: %s\n", qPrintable(name),
                        said.constData());
        }
    }

    // After a thousand changes spread over the tree: only a tree of the
    // benchmark's own is changed.
    if (generated) {
        const int proved = memory.foldersProved(), read = memory.foldersRead();
        changeTree(tree, 1000);
        const SearchRun changed = runSearch(w, tree, pattern);
        const int readNow = memory.foldersRead() - read;
        memory.settle();
        SearchWindow::tunings().forgetsTrees = true;
        const SearchRun walked = runSearch(w, tree, pattern);
        SearchWindow::tunings().forgetsTrees = false;
        std::printf("  %-6s remembered, after 1,000 changes: %7.1f ms, %d folders read again, %d "
                    "proved; results %lld, a walk %lld%s (%7.1f ms)\n",
                    qPrintable(name), changed.ms, readNow, memory.foldersProved() - proved,
                    static_cast<long long>(changed.results), static_cast<long long>(walked.results),
                    changed.results == walked.results ? " (equal)" : " DIFFER", walked.ms);
    }
    SearchWindow::tunings().forgetsTrees = true;
}

} // namespace

int main(int argc, char *argv[])
{
    int directories = 20000, files = 300000, flat = 0, skewed = 0;
    QString tree;
    bool a11yRun = true, child = false, searchOnly = false, generated = false;
    bool firstRemembered = false, cold = false, remember = false, searchesAlone = false;
    QStringList patterns{QStringLiteral("*.txt"), QStringLiteral("*.*")};
    int rounds = 5; // searches of each pattern with --search-only
    QString hungfs;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--dirs" && i + 1 < argc)
            directories = atoi(argv[++i]);
        else if (a == "--files" && i + 1 < argc)
            files = atoi(argv[++i]);
        else if (a == "--skew" && i + 1 < argc)
            skewed = atoi(argv[++i]);
        else if (a == "--flat" && i + 1 < argc)
            flat = atoi(argv[++i]);
        else if (a == "--tree" && i + 1 < argc)
            tree = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--no-a11y")
            a11yRun = false;
        else if (a == "--child")
            child = true;
        else if (a == "--generated")
            generated = true; // the tree given was built by the run that started this one
        else if (a == "--search-only")
            searchOnly = true;
        else if (a == "--searches-alone")
            searchesAlone = true; // with --search-only: no walker beside, for memory
        else if (a == "--hung" && i + 1 < argc)
            hungfs = QFile::decodeName(argv[++i]); // what QProcess encodes back
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, atoi(argv[++i]));
        else if (a == "--pattern" && i + 1 < argc)
            patterns = {QString::fromLocal8Bit(argv[++i])};
        else if (a == "--first-remembered")
            firstRemembered = true; // a child of reportRemembering
        else if (a == "--cold")
            cold = true;
        else if (a == "--remember")
            remember = true; // with --search-only: every search but the first a repeat
        else if (a == "--sequential")
            SearchWindow::tunings().oneFolderAtATime = true;
        else if (a == "--cores" && i + 1 < argc) {
            cpu_set_t cores;
            CPU_ZERO(&cores);
            for (int c = 0; c < atoi(argv[i + 1]); ++c)
                CPU_SET(c, &cores);
            sched_setaffinity(0, sizeof cores, &cores);
            ++i;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // What the searches remember goes to a cache folder of the run's own,
    // never the user's; a child takes its parent's.
    QTemporaryDir cache;
    if (!firstRemembered && !child)
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QApplication app(argc, argv);
    ApplyLook(app);
    if (!hungfs.isEmpty())
        return runHung(hungfs);
    if (firstRemembered)
        return runFirstRemembered(tree, patterns.value(0), cold);
    // Every search below but reportRemembering's walks the tree as a first
    // search does.
    SearchWindow::tunings().forgetsTrees = !remember;

    // Against find: 0.2 on a generated tree, 0.3 on a real one.
    generated = generated || tree.isEmpty();
    const double findGoal = generated ? 0.2 : 0.3;
    QTemporaryDir scratch;
    if (tree.isEmpty()) {
        tree = scratch.path();
        QElapsedTimer t;
        t.start();
        if (flat > 0) {
            buildFlat(QFile::encodeName(tree), flat);
            std::printf("built one directory of %d files in %.1f s\n", flat,
                        double(t.elapsed()) / 1000);
        } else {
            buildTree(QFile::encodeName(tree), directories, files, skewed);
            std::printf("built a tree of about %d directories and %d files (%d of them in one "
                        "directory) in %.1f s\n",
                        directories, files, skewed, double(t.elapsed()) / 1000);
        }
    }
    std::printf("%s (%d cores, %ld MB before the window):\n",
                child ? "with a screen reader's bus and accessibility on" : "plain desktop session",
                QThread::idealThreadCount(), peakMegabytes());

    const long before = peakMegabytes();
    auto *w = new SearchWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    QCoreApplication::processEvents();

    std::printf("  resident with the window shown, before any search: %ld MB\n",
                residentMegabytes());
    for (const QString &pattern : std::as_const(patterns)) {
        if (searchOnly) {
            // Each round times the bare walker, the walk alone and the search
            // one after another, and the ratios are taken round by round:
            // on a busy machine the time of all three drifts together.
            std::vector<SearchRun> runs;
            std::vector<FindRun> floors, walks;
            std::vector<double> ratios, walkRatios;
            // Processor time of each run, every thread's, and the window's
            // own thread's during the search.
            std::vector<double> floorCpu, walkCpu, searchCpu, windowCpu;
            for (int round = 0; round < rounds; ++round) {
                // What the last search let go of is freed beside the window:
                // done before anything else is timed.
                while (WorkerCrew::ReleasesUnderWay() > 0 || BackgroundWalk::Running() > 0)
                    QThread::msleep(1);
                if (searchesAlone) {
                    runs.push_back(runSearch(w, tree, pattern));
                    std::printf("  round %2d: search %.1f ms, peak memory %ld MB, resident after "
                                "its Reset %ld MB\n",
                                round + 1, runs.back().ms, peakMegabytes(), residentMegabytes());
                    continue;
                }
                double cpu = processMs();
                floors.push_back(runBareWalker(tree, pattern));
                floorCpu.push_back(processMs() - cpu);
                cpu = processMs();
                walks.push_back(runWalkAlone(tree, pattern));
                walkCpu.push_back(processMs() - cpu);
                runs.push_back(runSearch(w, tree, pattern));
                // What memory the search held is told round by round: the
                // rounds after the first should hold what the first did
                // (residentMegabytes waits for the releases).
                std::printf("  round %2d: peak memory %ld MB, resident after its Reset %ld MB\n",
                            round + 1, peakMegabytes(), residentMegabytes());
                windowCpu.push_back(runs.back().windowCpuMs);
                searchCpu.push_back(runs.back().cpuMs);
                ratios.push_back(runs.back().ms / floors.back().ms);
                walkRatios.push_back(walks.back().ms / floors.back().ms);
            }
            if (searchesAlone)
                continue;
            const SearchRun s = median(runs);
            const long peak = peakMegabytes(), resident = residentMegabytes();
            const FindRun b = median(floors);
            const FindRun a = median(walks);
            std::sort(ratios.begin(), ratios.end());
            std::sort(walkRatios.begin(), walkRatios.end());
            const double ratio = ratios[ratios.size() / 2];
            std::printf("  %-6s search %7.1f ms (median of %d), results %lld, longest gap %.1f ms; "
                        "bare walker %7.1f ms, results %lld, search / walker %.2f %s; "
                        "the walk alone %7.1f ms (%.2f); peak memory %ld MB, resident after "
                        "the last Reset %ld MB\n",
                        qPrintable(pattern), s.ms, rounds, static_cast<long long>(s.results),
                        s.longestGapMs, b.ms, static_cast<long long>(b.results), ratio,
                        goal(ratio, 1.25).c_str(), a.ms, walkRatios[walkRatios.size() / 2], peak,
                        resident);
            const double floorMs = medianOf(floorCpu);
            std::printf("  %-6s processor time (medians): bare walker %7.1f ms, the walk alone "
                        "%7.1f ms (%.2f), search %7.1f ms (%.2f), of it the window's thread "
                        "%5.1f ms\n",
                        qPrintable(pattern), floorMs, medianOf(walkCpu),
                        medianOf(walkCpu) / floorMs, medianOf(searchCpu),
                        medianOf(searchCpu) / floorMs, medianOf(windowCpu));
            continue;
        }
        runFind(tree, pattern); // warm the caches for both
        // Taken in turns, five times; the medians are printed, and the
        // median of the rounds' ratios to the bare walker, timed beside each
        // search once what the search before let go of is freed.
        std::vector<FindRun> finds, floors;
        std::vector<SearchRun> searches;
        std::vector<double> walkerRatios;
        for (int round = 0; round < 5; ++round) {
            finds.push_back(runFind(tree, pattern));
            while (WorkerCrew::ReleasesUnderWay() > 0 || BackgroundWalk::Running() > 0)
                QThread::msleep(1);
            floors.push_back(runBareWalker(tree, pattern));
            searches.push_back(runSearch(w, tree, pattern));
            walkerRatios.push_back(searches.back().ms / floors.back().ms);
        }
        std::sort(finds.begin(), finds.end(), [](auto &a, auto &b) { return a.ms < b.ms; });
        std::sort(searches.begin(), searches.end(), [](auto &a, auto &b) { return a.ms < b.ms; });
        const FindRun f = finds[2];
        SearchRun s = searches[2];
        for (const SearchRun &r : searches)
            s.longestGapMs = std::max(s.longestGapMs, r.longestGapMs); // the worst of all
        const long peak = peakMegabytes();
        // Appended rather than added to a literal: GCC 12 takes the latter for
        // an overlapping copy (-Wrestrict) in an optimised build.
        std::string peakGoal;
        if (s.results >= 1'000'000)
            peakGoal.append(" ").append(goal(double(peak), 120, "%.0f MB for 1,000,000 results"));
        std::printf("  %-6s search %7.1f ms, find -xdev %7.1f ms (medians of 5), ratio %.2f %s; "
                    "results %lld vs %lld%s; longest gap between event runs %.1f ms %s; "
                    "peak memory %ld MB (before the window %ld MB)%s\n",
                    qPrintable(pattern), s.ms, f.ms, s.ms / f.ms,
                    goal(s.ms / f.ms, findGoal).c_str(), static_cast<long long>(s.results),
                    static_cast<long long>(f.results), s.results == f.results ? "" : " DIFFER",
                    s.longestGapMs, goal(s.longestGapMs, 30, "%.0f ms").c_str(), peak, before,
                    peakGoal.c_str());
        std::printf("  %-6s resident after the last Reset: %ld MB\n", qPrintable(pattern),
                    residentMegabytes());
        {
            const FindRun b = median(floors);
            std::sort(walkerRatios.begin(), walkerRatios.end());
            const double ratio = walkerRatios[walkerRatios.size() / 2];
            std::printf("  %-6s bare walker (%d threads) %7.1f ms (median of 5, each beside a "
                        "search), search / walker %.2f %s; results %lld\n",
                        qPrintable(pattern), QThread::idealThreadCount(), b.ms, ratio,
                        goal(ratio, 1.25).c_str(), static_cast<long long>(b.results));
        }
        if (fdProgram().isEmpty()) {
            std::printf("  %-6s fd: not installed (package fd-find)\n", qPrintable(pattern));
        } else {
            std::vector<FindRun> fds;
            for (int round = 0; round < 5; ++round)
                fds.push_back(runFd(tree, pattern));
            const FindRun d = median(fds);
            std::printf("  %-6s fd %7.1f ms (median of 5), search / fd %.2f; results %lld\n",
                        qPrintable(pattern), d.ms, s.ms / d.ms, static_cast<long long>(d.results));
        }
        if (child)
            continue;
        reportRemembering(w, tree, pattern, s.ms, generated);
        // Cold: the page cache emptied before each run, three runs each.
        if (!dropCaches()) {
            std::printf("  %-6s cold: not measured (emptying the page cache needs root)\n",
                        qPrintable(pattern));
            continue;
        }
        std::vector<FindRun> coldFinds, coldFds, coldWalkers;
        std::vector<SearchRun> coldSearches;
        std::vector<DiskShare> searchDisk, walkerDisk;
        const dev_t device = deviceOf(QFile::encodeName(tree));
        for (int round = 0; round < 3; ++round) {
            dropCaches();
            coldFinds.push_back(runFind(tree, pattern));
            dropCaches();
            searchDisk.push_back(diskShareOf(device, [&] {
                coldSearches.push_back(runSearch(w, tree, pattern));
                return coldSearches.back().ms;
            }));
            if (!fdProgram().isEmpty()) {
                dropCaches();
                coldFds.push_back(runFd(tree, pattern));
            }
            dropCaches();
            walkerDisk.push_back(diskShareOf(device, [&] {
                coldWalkers.push_back(runBareWalker(tree, pattern));
                return coldWalkers.back().ms;
            }));
        }
        const FindRun cf = median(coldFinds);
        const SearchRun cs = median(coldSearches);
        std::printf("  %-6s cold: search %7.1f ms, find %7.1f ms (ratio %.2f)", qPrintable(pattern),
                    cs.ms, cf.ms, cs.ms / cf.ms);
        if (!coldFds.empty()) {
            const FindRun cd = median(coldFds);
            std::printf(", fd %7.1f ms (search / fd %.2f %s)", cd.ms, cs.ms / cd.ms,
                        goal(cs.ms / cd.ms, 0.6).c_str());
        }
        const FindRun cw = median(coldWalkers);
        std::printf(", bare walker %7.1f ms (search / walker %.2f %s)", cw.ms, cs.ms / cw.ms,
                    goal(cs.ms / cw.ms, 0.8).c_str());
        std::printf(" (medians of 3)\n");
        const auto byBusy = [](const DiskShare &a, const DiskShare &b) { return a.busy < b.busy; };
        std::sort(searchDisk.begin(), searchDisk.end(), byBusy);
        std::sort(walkerDisk.begin(), walkerDisk.end(), byBusy);
        if (const DiskShare &sd = searchDisk[1], &wd = walkerDisk[1];
            sd.reads >= 0 && wd.reads >= 0)
            std::printf(
                "  %-6s cold, the disk: busy %.0f%% of the search's time (%lld reads, %.0f MB), "
                "%.0f%% of the bare walker's (%lld reads, %.0f MB) (each the run of the median "
                "share, of 3)\n",
                qPrintable(pattern), sd.busy * 100, static_cast<long long>(sd.reads), sd.megabytes,
                wd.busy * 100, static_cast<long long>(wd.reads), wd.megabytes);
        else
            std::printf("  %-6s cold, the disk: no count of its own for this volume\n",
                        qPrintable(pattern));
    }
    w->close();
    QCoreApplication::processEvents();

    if (a11yRun && !child) {
        QStringList arguments{QStringLiteral("--tree"), tree, QStringLiteral("--child")};
        if (generated)
            arguments << QStringLiteral("--generated");
        RunAgainWithScreenReaderBus(arguments);
    }
    return 0;
}
