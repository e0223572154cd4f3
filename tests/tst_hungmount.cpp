// SPDX-License-Identifier: MIT
// The search and the lists over a mount that hangs, as a network mount
// does: a FUSE file system of the tests' own whose folder /hung blocks until
// released.
#include "app/commandline.h"
#include "app/splashwindow.h"
#include "browser/browserwindow.h"
#include "controls/currentfolders.h"
#include "controls/directorylistbox.h"
#include "controls/filelistbox.h"
#include "controls/mediaplayer.h"
#include "controls/windows.h"
#include "fixture.h"
#include "hungmount.h"
#include "rows.h"
#include "search/searchwindow.h"
#include "searching.h"
#include "setup/setupdialog.h"
#include "shared/fileopening.h"
#include "shared/sharedroutines.h"
#include "system/files/files.h"
#include "system/names/filepath.h"
#include "system/programs/mediacontrol.h"
#include "system/programs/programs.h"
#include "system/shown/folder.h"
#include "system/threads/taskbeside.h"
#include "system/walk/backgroundwalk.h"
#include "system/walk/treewalk.h"

#include <QAction>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Lets the mount go after ten seconds unless stopped first: a test whose
// window waits for the mount then fails rather than hangs.
class MountWatchdog
{
public:
    explicit MountWatchdog(HungMount &mount)
        : m_thread([this, &mount] {
              std::unique_lock lock(m_mutex);
              if (!m_stop.wait_for(lock, std::chrono::seconds(10), [this] { return m_stopped; })) {
                  m_fired = true;
                  mount.release();
              }
          })
    {
    }
    ~MountWatchdog()
    {
        stop();
        m_thread.join();
    }
    MountWatchdog(const MountWatchdog &) = delete;
    MountWatchdog &operator=(const MountWatchdog &) = delete;

    void stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_stop.notify_all();
    }
    bool fired() const { return m_fired; }

private:
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopped = false;
    std::atomic<bool> m_fired = false;
    std::thread m_thread; // last: started once the rest is there
};
} // namespace

class TestHungMount : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cancelOverAHungFolderAnswersAtOnce_data();
    void cancelOverAHungFolderAnswersAtOnce();
    void browsingIntoAHungFolderAnswersAtOnce_data();
    void browsingIntoAHungFolderAnswersAtOnce();
    void aFileMadeWhereLooksHangIsLookedAtBesideTheWindow();
    void openingAFileOnAHungShareLeavesTheWindowAnswering_data();
    void openingAFileOnAHungShareLeavesTheWindowAnswering();
    void aSearchPassesOverAHungMountUntouched_data();
    void aSearchPassesOverAHungMountUntouched();
    void aDrivesFolderOnAHungShareIsNotWaitedFor();
    void quitOverAHungSettingsFileEndsAndSaysSo();
    void setupOverAHungSettingsFileAnswers();
    void aSettingsFileOnAHungMountIsReadBesideTheSplash_data();
    void aSettingsFileOnAHungMountIsReadBesideTheSplash();
    void aSilentConfigurationFolderIsSaidBeforeTheToolkitWaits();
    void whatWasFoundIsHandedOverBeforeAHungFolder_data();
    void whatWasFoundIsHandedOverBeforeAHungFolder();

private:
    void release(bool fail = false) { hung.release(fail); }
    /// The settings file in the hung folder: its reads and writes wait.
    /// The toolkit reads its font configuration from the same folder the
    /// first time it draws text: that is done first, as a program has
    /// done by the time it shows a window.
    void settingsOnTheHungFolder()
    {
        QFontDatabase::families();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(mount + "/hung"));
        ResolveSettingsFilePath();
    }

    std::unique_ptr<WindowFixture> fx;
    HungMount hung;
    QString mount;
};

void TestHungMount::init()
{
    fx = std::make_unique<WindowFixture>();
    fx->files.file("other/o.txt");
    if (const QString why = hung.mount(fx->files.path("mnt")); !why.isEmpty())
        QSKIP(qPrintable(why));
    mount = hung.path();
    const QString data = fx->files.path();
    SetVolumeSource([data] { return QList<Volume>{{"/", ""}, {data, "DATA"}}; });
    SetAnswerWaitMilliseconds(0); // the program's own wait for a folder to answer
}

void TestHungMount::cleanup()
{
    CloseAllWindows();
    hung.unmount();
    fx.reset();
}

void TestHungMount::cancelOverAHungFolderAnswersAtOnce_data()
{
    QTest::addColumn<bool>("readAhead");
    QTest::newRow("read ahead by workers") << true;
    QTest::newRow("one folder at a time") << false;
}

void TestHungMount::cancelOverAHungFolderAnswersAtOnce()
{
    QFETCH(bool, readAhead);
    SearchWindow::tunings().oneFolderAtATime = !readAhead;
    const auto restore = qScopeGuard([] { SearchWindow::tunings() = {}; });
    auto *browser = ShowWindow<BrowserWindow>();
    SearchWindow *w = ShowWindow<SearchWindow>();
    auto *dirs = Control<DirectoryListBox>(w, "dirList");
    QCOMPARE(dirs->setPath(mount), 0); // its top lists; /hung below it does not
    Control<QLineEdit>(w, "txtSearchSpec")->setText("*.txt");
    Click(w, "cmdSearch");
    QVERIFY(w->searching());
    // "open" comes first (the last subfolder is walked first), then the
    // walk waits on "hung" for as long as the mount hangs.
    QTRY_COMPARE(Control<QLabel>(w, "lblCount")->text(), QString("1"));
    QVERIFY(w->searching());
    const int walks = BackgroundWalk::Running();
    QVERIFY(walks >= 1);

    // Cancel gives control back at once: the results are there when it returns.
    Click(w, "cmdExit");
    QCOMPARE(w->state(), SearchWindow::State::Results);
    QCOMPARE(Control<QLabel>(w, "lblCount")->text(), QString("1"));
    // Named where the walk was: in the hung folder, not at the start.
    QVERIFY2(Control<QLabel>(w, "lblCount")->toolTip().contains("cancelled at " + mount + "/hung"),
             qPrintable(Control<QLabel>(w, "lblCount")->toolTip()));
    QCOMPARE(BackgroundWalk::Running(), walks); // still stuck, and nobody waits for it

    // The window answers, and a second search elsewhere runs to its end.
    Click(w, "cmdSearch"); // Reset
    QCOMPARE(w->state(), SearchWindow::State::Criteria);
    QCOMPARE(dirs->setPath(fx->files.path("other")), 0);
    QVERIFY(PressSearch(w));
    QCOMPARE(w->state(), SearchWindow::State::Results);
    QCOMPARE(Control<QLabel>(w, "lblCount")->text(), QString("1"));

    // A search over the hung folder again, then Quit while it hangs: every
    // window goes at once.
    Click(w, "cmdSearch"); // Reset
    QCOMPARE(dirs->setPath(mount), 0);
    Click(w, "cmdSearch");
    QTRY_COMPARE(Control<QLabel>(w, "lblCount")->text(), QString("1"));
    QVERIFY(w->searching());
    const QPointer<SearchWindow> search(w);
    Control<QAction>(browser, "mnuQuit")->trigger();
    QTRY_VERIFY(!search && !LoadedWindow<BrowserWindow>());

    // Released, the stuck walks find nobody to hand anything to and end.
    release();
    QTRY_COMPARE_WITH_TIMEOUT(BackgroundWalk::Running(), 0, 10000);
}

void TestHungMount::browsingIntoAHungFolderAnswersAtOnce_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("the mount comes back: its rows come") << false;
    QTest::newRow("the mount fails: the lists give way") << true;
}

void TestHungMount::browsingIntoAHungFolderAnswersAtOnce()
{
    QFETCH(bool, fails);
    auto *browser = ShowWindow<BrowserWindow>();
    auto *dirs = Control<DirectoryListBox>(browser, "Dir1");
    auto *files = Control<FileListBox>(browser, "File1");
    const QString hung = mount + "/hung";

    // Into the hung folder: the lists take it at once and show it empty
    // while it says nothing.
    QCOMPARE(dirs->setPath(hung), 0);
    QCOMPARE(dirs->path(), hung);
    QCOMPARE(files->path(), hung);
    QCOMPARE(dirs->subdirectoryCount(), 0);
    QCOMPARE(files->fileCount(), 0);

    // The window answers meanwhile: another folder is shown at once, and
    // the hung one taken again, twice, waits for its one opening.
    QCOMPARE(dirs->setPath(fx->files.path("other")), 0);
    // (Within the program's 10 ms, unless the machine is loaded.)
    QTRY_COMPARE(FileNames(files), QStringList{"o.txt"});
    QCOMPARE(dirs->setPath(hung), 0);
    QCOMPARE(dirs->setPath(hung), 0);
    QCOMPARE(files->fileCount(), 0);

    release(fails);
    if (fails) {
        // Nothing can be read there: the lists give way to the folder above.
        QTRY_COMPARE_WITH_TIMEOUT(dirs->path(), mount, 10000);
        QTRY_COMPARE(files->path(), mount);
        QTRY_COMPARE(Subfolders(dirs), (QStringList{"hung", "made", "open"}));
        // And says why, once.
        const QString why = ErrnoText(EIO);
        QTRY_COMPARE(fx->boxes.size(), 1);
        QCOMPARE(fx->boxes.at(0).text,
                 QString("The folder %1 can no longer be read: %2.").arg(hung, why));
        // Opened again, it says why too, and the lists stay where they are
        // (told at once, or as above when the mount is slow to fail).
        dirs->highlightEntry(0);
        dirs->setFocus();
        QTest::keyClick(dirs, Qt::Key_Return);
        QTRY_COMPARE(fx->boxes.size(), 2);
        QVERIFY2(fx->boxes.at(1).text.startsWith("The folder " + hung) &&
                     fx->boxes.at(1).text.endsWith(why + "."),
                 qPrintable(fx->boxes.at(1).text));
        QTRY_COMPARE(dirs->path(), mount);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(FileNames(files), (QStringList{"b.txt", "c.wav", "d.avi"}),
                                  10000);
        QCOMPARE(dirs->path(), hung);
    }
}

void TestHungMount::aFileMadeWhereLooksHangIsLookedAtBesideTheWindow()
{
    auto *browser = ShowWindow<BrowserWindow>();
    auto *dirs = Control<DirectoryListBox>(browser, "Dir1");
    auto *files = Control<FileListBox>(browser, "File1");
    const QString made = mount + "/made";
    QCOMPARE(dirs->setPath(made), 0);
    QCOMPARE(files->fileCount(), 0);

    // Should the look at the new file hold the window, the mount lets it go
    // after a while, and the test fails rather than hangs.
    MountWatchdog watchdog(hung);

    // A file made there is told by the watch; a look at it waits for the mount.
    const int looks = Folder::counts().entriesLookedAt.load();
    const int fd = ::open(QFile::encodeName(made + "/new.txt").constData(),
                          O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    QTRY_VERIFY_WITH_TIMEOUT(Folder::counts().entriesLookedAt.load() > looks, 5000);

    // The window answers meanwhile: another list shows its folder at once,
    // and the file waits for its look.
    FileListBox other;
    QCOMPARE(other.setPath(fx->files.path("other")), 0);
    QTRY_COMPARE(FileNames(&other), QStringList{"o.txt"});
    QVERIFY(!watchdog.fired());
    QCOMPARE(files->fileCount(), 0);

    release();
    QTRY_COMPARE_WITH_TIMEOUT(FileNames(files), QStringList{"new.txt"}, 10000);
    QVERIFY(!watchdog.fired());
}

void TestHungMount::openingAFileOnAHungShareLeavesTheWindowAnswering_data()
{
    QTest::addColumn<QString>("name"); // in /hung, or "photo.gif" with its viewer there
    QTest::newRow("a sound whose opening hangs") << "c.wav";
    QTest::newRow("a video whose opening hangs") << "d.avi";
    QTest::newRow("a helper whose every look hangs") << "photo.gif";
}

void TestHungMount::openingAFileOnAHungShareLeavesTheWindowAnswering()
{
    // A double-click on a file whose opening waits for the share: the window
    // answers meanwhile (a key typed lands), and Quit ends it at once, the
    // double-click's list gone with it. A helper that does not answer is
    // said so, and never started. Should the window wait, the mount is let
    // go of after a while and the test fails rather than hangs.
    QFETCH(QString, name);
    const bool helper = name == "photo.gif";
    if (name.endsWith(".wav") && SoundDeviceCount() == 0)
        QSKIP("needs an audio server: without one a sound is never opened");
    auto *browser = ShowWindow<BrowserWindow>();
    QVERIFY(QTest::qWaitForWindowExposed(browser));
    auto *pattern = Control<QLineEdit>(browser, "Text1");
    auto *dirs = Control<DirectoryListBox>(browser, "Dir1");
    auto *files = Control<FileListBox>(browser, "File1");
    QStringList started;
    ProgramStartWatch watch(
        [&started](const QString &program, const QStringList &) { started << program; });
    if (helper) {
        fx->useHelpers(mount + "/hung/viewer", "");
        fx->files.file("pictures/photo.gif");
        QCOMPARE(dirs->setPath(fx->files.path("pictures")), 0);
    } else {
        release();
        QCOMPARE(dirs->setPath(mount + "/hung"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(FileNames(files).contains(name), 10000);
        QVERIFY(hung.hangAgain());
    }
    QTRY_VERIFY(FileNames(files).contains(name));
    MountWatchdog watchdog(hung);
    const int row = int(FileNames(files).indexOf(name));
    HighlightRow(files, row);
    const QRect at = files->visualRect(files->model()->index(row, 0));
    QSignalSpy opened(files, &FileListBox::dblClick);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, at.center());
    QCOMPARE(opened.count(), 1); // the double-click's handler has returned

    pattern->setFocus();
    QTest::keyClick(pattern, Qt::Key_X);
    QVERIFY(pattern->text().endsWith(u'x'));
    if (helper) {
        QTRY_COMPARE_WITH_TIMEOUT(fx->boxes.size(), 1, ProgramLookWaitMilliseconds + 5000);
        QVERIFY2(fx->boxes.first().text.contains(mount + "/hung/viewer does not answer"),
                 qPrintable(fx->boxes.first().text));
        QVERIFY(LoadedWindow<BrowserWindow>());
    } else {
        browser->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(browser));
        QTest::keyClick(browser, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!LoadedWindow<BrowserWindow>());
    }
    QVERIFY(!watchdog.fired());
    watchdog.stop();
    release();
    // What was given up on is not started when the share answers.
    QVERIFY(started.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!SoundUnderWay(), 30000); // input is never held for a later case
    SharedMediaControl().setBackend({});
}

void TestHungMount::aSearchPassesOverAHungMountUntouched_data()
{
    QTest::addColumn<bool>("readAhead");
    QTest::newRow("read ahead by workers") << true;
    QTest::newRow("one folder at a time") << false;
}

void TestHungMount::aSearchPassesOverAHungMountUntouched()
{
    // A search from the folder the mount is made in: the mount point is
    // known from the mount table, so nothing of it is looked at, and the
    // search ends with the mount among the skipped folders. Should the walk
    // look at it, the mount is let go of after a while and the test fails.
    QFETCH(bool, readAhead);
    SearchWindow::tunings().oneFolderAtATime = !readAhead;
    const auto restore = qScopeGuard([] { SearchWindow::tunings() = {}; });
    QVERIFY(hung.hangEverything());
    MountWatchdog watchdog(hung);
    SearchWindow *w = SearchIn(*fx, fx->files.path(), "*.txt");
    QVERIFY(!w->searching());
    QVERIFY(!watchdog.fired());
    QCOMPARE(Control<QLabel>(w, "lblCount")->text(), QString("1")); // other/o.txt
    QVERIFY(w->skippedFolders().contains(qMakePair(mount, LeftOut::Unread(EXDEV))));
}

void TestHungMount::aDrivesFolderOnAHungShareIsNotWaitedFor()
{
    // A drive's current folder on a share that has stopped answering: the
    // look at whether it is still there is given up on after a moment, and
    // the folder taken as there (its lists show it as still opening).
    // Should the window wait, the mount is let go of after a while.
    SetDriveCurrentDirectory(mount, mount + "/open");
    QVERIFY(hung.hangEverything());
    MountWatchdog watchdog(hung);
    QCOMPARE(DriveCurrentDirectory(mount), mount + "/open");
    QVERIFY(!watchdog.fired());
}

void TestHungMount::quitOverAHungSettingsFileEndsAndSaysSo()
{
    // Quit writes the settings: on a share that has stopped answering it
    // waits a bounded while, says the state was not saved, and the program
    // goes. Should the window wait for the share, the mount is let go of
    // after a while and the test fails.
    auto *browser = ShowWindow<BrowserWindow>();
    settingsOnTheHungFolder();
    MountWatchdog watchdog(hung);
    Control<QAction>(browser, "mnuQuit")->trigger();
    QCOMPARE(fx->boxes.size(), 1);
    QVERIFY2(fx->boxes.first().text.contains("does not answer"),
             qPrintable(fx->boxes.first().text));
    QVERIFY(!LoadedWindow<BrowserWindow>());
    QVERIFY(!watchdog.fired());
}

void TestHungMount::setupOverAHungSettingsFileAnswers()
{
    // Setup reads its three lines and Ok writes them: on a share that has
    // stopped answering it opens with empty boxes, and Ok, after a bounded
    // wait, says the settings could not be written and stays open with what
    // was typed. Should the window wait, the mount is let go of after a while.
    settingsOnTheHungFolder();
    MountWatchdog watchdog(hung);
    auto *setup = ShowWindow<SetupDialog>();
    auto *viewer = Control<QLineEdit>(setup, "Text1");
    QCOMPARE(viewer->text(), QString());
    QTest::keyClicks(viewer, "/usr/bin/viewer");
    Click(setup, "iniOK");
    QCOMPARE(fx->boxes.size(), 1);
    QVERIFY2(fx->boxes.first().text.contains("does not answer"),
             qPrintable(fx->boxes.first().text));
    QVERIFY(LoadedWindow<SetupDialog>() == setup);
    QCOMPARE(viewer->text(), QString("/usr/bin/viewer"));
    QVERIFY(!LoadedWindow<BrowserWindow>());
    QVERIFY(!watchdog.fired());
}

void TestHungMount::aSettingsFileOnAHungMountIsReadBesideTheSplash_data()
{
    QTest::addColumn<bool>("answers"); // the mount answers while the splash waits
    QTest::newRow("answering while the splash waits") << true;
    QTest::newRow("never answering") << false;
}

void TestHungMount::aSettingsFileOnAHungMountIsReadBesideTheSplash()
{
    // A home folder on a share that has stopped answering: the splash stays
    // and answers while the file is read, then goes on, or says that the
    // file does not answer and lets the program end. Should the splash wait
    // for the file, the mount is let go of after a while and the test fails.
    QFETCH(bool, answers);
    settingsOnTheHungFolder();
    MountWatchdog watchdog(hung);
    const QPointer<SplashWindow> intro = ShowWindow<SplashWindow>();
    intro->onTimerElapsed(); // the splash's time is up; the read has not answered
    QVERIFY(intro->isVisible());
    int turns = 0;
    QTimer ticks;
    connect(&ticks, &QTimer::timeout, this, [&] { ++turns; });
    ticks.start(10);
    QTRY_VERIFY(turns >= 5); // the window goes on answering
    QVERIFY(intro && intro->isVisible());
    if (answers) {
        watchdog.stop();
        release(); // the file is then not there: setup opens, as on a first run
        QTRY_VERIFY_WITH_TIMEOUT(LoadedWindow<SetupDialog>(), 10000);
        QVERIFY(fx->boxes.isEmpty());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!fx->boxes.isEmpty(), 10000);
        QVERIFY2(fx->boxes.first().text.contains("does not answer"),
                 qPrintable(fx->boxes.first().text));
        QVERIFY(fx->boxes.first().text.contains(mount + "/hung/trawler/TRAWLER.INI"));
        QTRY_VERIFY(!intro || !intro->isVisible());
        QVERIFY(!LoadedWindow<SetupDialog>() && !LoadedWindow<BrowserWindow>());
        QVERIFY(!watchdog.fired());
    }
}

namespace {
// Records, for a walk on a thread of its own, whether it gave its visitor a
// chance to hand over what it had found before it went on reading.
class HandOverWatch : public TreeWalkVisitor
{
public:
    bool enter(const FilePath &) override { return true; }
    bool reading(const FilePath &) override
    {
        if (m_found > 0)
            m_askedAfterFound = true;
        return true;
    }
    bool found(FilePath &&, NameList &&files) override
    {
        m_found += int(files.size());
        return true;
    }
    void skipped(const FilePath &, LeftOut) override {}
    bool askedAfterFound() const { return m_askedAfterFound; }

private:
    std::atomic<int> m_found = 0;
    std::atomic<bool> m_askedAfterFound = false;
};
} // namespace

void TestHungMount::aSilentConfigurationFolderIsSaidBeforeTheToolkitWaits()
{
    // Before the toolkit starts, which looks for its own configuration in
    // the same folder as the settings and waits for it: a folder that does
    // not answer is said, with what to do. Should the look wait, the mount
    // is let go of after a while and the test fails.
    QCOMPARE(SilentConfigurationFolder(10000), QString());
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", before); });
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(mount + "/hung"));
    MountWatchdog watchdog(hung);
    const QString said = SilentConfigurationFolder(50);
    QVERIFY2(said.contains(mount + "/hung does not answer") && said.contains("XDG_CONFIG_HOME"),
             qPrintable(said));
    QVERIFY(!watchdog.fired());
}

void TestHungMount::whatWasFoundIsHandedOverBeforeAHungFolder_data()
{
    QTest::addColumn<size_t>("listings"); // how many listings may wait read ahead
    // With little room, and on a busy machine, the walk often comes to the
    // hung folder before any worker has, and opens it itself.
    QTest::newRow("little room ahead") << size_t(1);
    QTest::newRow("plenty of room ahead") << ReadAheadLimits().listings;
}

void TestHungMount::whatWasFoundIsHandedOverBeforeAHungFolder()
{
    // "open" is walked first, then "made", then "hung", which hangs: what
    // "open" held must reach the window before the walk waits there, whoever
    // opens the hung folder, a worker or the walk itself.
    QFETCH(size_t, listings);
    for (int round = 0; round < 8; ++round) {
        auto watch = std::make_shared<HandOverWatch>();
        std::thread([watch, start = FilePath::fromText(mount), listings] {
            WalkTree(start, FilePattern(QStringLiteral("*.txt")), {}, *watch, WalkMode::ReadAhead,
                     {listings, ReadAheadLimits().bytes});
        }).detach(); // it ends once the mount is let go of
        QTRY_VERIFY2_WITH_TIMEOUT(watch->askedAfterFound(), qPrintable(QString::number(round)),
                                  10000);
        hung.unmount();
        QTRY_COMPARE_WITH_TIMEOUT(watch.use_count(), 1, 10000); // the walk has ended
        if (round + 1 < 8) {
            QVERIFY(hung.mount(mount).isEmpty());
        }
    }
}

QTEST_MAIN(TestHungMount)
#include "tst_hungmount.moc"
