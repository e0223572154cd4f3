// SPDX-License-Identifier: MIT
#include "browser/browserwindow.h"
#include "controls/currentfolders.h"
#include "controls/directorylistbox.h"
#include "controls/drivelistbox.h"
#include "controls/filelistbox.h"
#include "controls/windows.h"
#include "fixture.h"
#include "shared/filebrowsing.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// Runs the browser window against a temporary file tree, a faked volume list and queued message
// box answers, and checks what its widgets, the shared state and the settings file hold
// afterwards. Each test writes a settings file if it needs one, then calls open(), which loads the
// settings before showing the window, so anything the load should see must be in place by then.
// Widgets and menu actions are looked up by object name, so renaming one in the window breaks the
// lookups here. Qt Test calls init() and cleanup() around each test function and data row, which
// gives them a fresh fixture and makes them wait until the previous window is gone.
QAction *menu(QWidget *window, const char *name)
{
    return Control<QAction>(window, name);
}

QByteArray settingsWith(const QByteArray &pattern, const QByteArray &drive, const QByteArray &dir,
                        const QByteArray &type)
{
    return "/bin/viewer\r\n/bin/editor\r\n/bin/archiver\r\n" + pattern + "\r\n" + drive + "\r\n" +
           dir + "\r\n" + type + "\r\n";
}

} // namespace

// The slots ending in _data fill the table for the slot of the same name without the suffix, and
// Qt Test runs that slot once per row. The pairing is by name alone, so both must be renamed
// together.
class TestForm1 : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layout();
    void loadWithoutSavedValues();
    void restoreTypeEntry_data();
    void restoreTypeEntry();
    void typeSelection_data();
    void typeSelection();
    void patternNarrowsAtEveryKeystroke();
    void onePickAppliesTheEntryOnce();
    void unreadableDriveAtLoad_data();
    void unreadableDriveAtLoad();
    void unreadableDriveChange();
    void missingSavedDirectoryIsSkipped_data();
    void missingSavedDirectoryIsSkipped();
    void quitWritesStateAndNextStartRestoresIt_data();
    void quitWritesStateAndNextStartRestoresIt();
    void quitReportsAFailedWrite();
    void viewToggles();
    void fileAskedForSwitchesItsViewOn_data();
    void fileAskedForSwitchesItsViewOn();
    void batchEntries();

private:
    BrowserWindow *open();
    // Owns the temporary files, the settings file and the recorded message boxes. It is replaced
    // for each run and must outlive the window that uses them.
    std::unique_ptr<WindowFixture> fx;
    // Path of the volume labelled GONE. The volume list names it, but init() does not create the
    // directory, so it acts as an unreadable drive until a test makes it.
    QString m_gone;
};

// The docs folder sets the file counts used below: four ordinary files, one dot file that needs
// the hidden view, one FIFO that needs the system view, and a subfolder that is not counted as a
// file. Adding a file here changes the expected counts in several tests.
void TestForm1::init()
{
    fx = std::make_unique<WindowFixture>();
    fx->files.file("docs/readme.txt");
    fx->files.file("docs/notes.TXT");
    fx->files.file("docs/song.wav");
    fx->files.file("docs/go.bat");
    fx->files.file("docs/.hidden");
    fx->files.fifo("docs/pipe");
    fx->files.dir("docs/sub");
    m_gone = fx->files.path("gone");
    const QString data = fx->files.path();
    const QString gone = m_gone;
    // The paths are captured by value, so the volume source does not depend on this object or on
    // the fixture still being there when it is called. A label shows up in the drive text in
    // brackets, as in "path [DATA]".
    SetVolumeSource([data, gone] {
        return QList<Volume>{{"/", ""}, {data, "DATA"}, {gone, "GONE"}};
    });
}

void TestForm1::cleanup()
{
    // The quit tests have already closed their window, so there may be none left to close here.
    if (BrowserWindow *w = LoadedWindow<BrowserWindow>())
        w->close();
    // Closing does not empty the slot at once, so this runs the event loop until it is null. Only
    // then may the fixture go, since the window works on its files.
    QTRY_VERIFY(WindowSlot<BrowserWindow>().isNull());
    fx.reset();
}

BrowserWindow *TestForm1::open()
{
    // The settings are read before the window is created, because its load sequence starts from
    // the saved values. Calling writeSettings() after open() would come too late for that window.
    LoadSettings();
    return ShowWindow<BrowserWindow>();
}

void TestForm1::layout()
{
    BrowserWindow *w = open();
    QCOMPARE(w->windowTitle(), QString("The Trawler v1.5"));
    QCOMPARE(w->centralWidget()->size(), QSize(277, 304));
    QCOMPARE(w->minimumSize(), w->maximumSize()); // the size snaps back: it is fixed
    QCOMPARE(Control<QWidget>(w, "File1")->geometry(), QRect(2, 2, 123, 132));
    QCOMPARE(Control<QWidget>(w, "Drive1")->geometry(), QRect(9, 226, 256, 21));
    QVERIFY(w->acceptDrops());
    // Focus order: Drive1, Dir1, Combo1, Text1, File1.
    QStringList order;
    QWidget *f = Control<QWidget>(w, "Drive1");
    // Walks the focus chain from Drive1 and skips widgets that cannot take focus, such as labels
    // and panels, so only the order of the five usable controls is compared.
    for (int i = 0; i < 5; ++i, f = f->nextInFocusChain()) {
        while (f->focusPolicy() == Qt::NoFocus)
            f = f->nextInFocusChain();
        order << f->objectName();
    }
    QCOMPARE(order, (QStringList{"Drive1", "Dir1", "Combo1", "Text1", "File1"}));
    QCOMPARE(w->focusWidget(),
             Control<QWidget>(w, "Drive1")); // the drive list starts with the focus
    // The status line is centred on its panel.
    auto *status = Control<QLabel>(w, "Label2");
    // The label's position is compared with the panel's own rectangle, so the label has to be a
    // child of the panel. One pixel of slack covers the integer rounding in QRect::center().
    QVERIFY(qAbs(status->geometry().center().x() -
                 Control<QWidget>(w, "Panel3D6")->rect().center().x()) <= 1);
}

void TestForm1::loadWithoutSavedValues()
{
    fx->writeSettings(settingsWith("", "", "", ""));
    BrowserWindow *w = open();
    auto *combo = Control<QComboBox>(w, "Combo1");
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->currentText(), QString("*.*   - All Files"));
    // The two trailing blanks belong to the pattern: it equals the first five characters of the
    // entry, so "*.*   - All Files" gives "*.*  " and "*.WAV - Sound Files" gives "*.WAV".
    QCOMPARE(Control<QLineEdit>(w, "Text1")->text(), QString("*.*  "));
    QCOMPARE(w->fileList()->pattern(), QString("*.*  "));
    QCOMPARE(Control<QLabel>(w, "Label2")->text(), QString("Double-Click on a file to View it."));
    QCOMPARE(Control<DirectoryListBox>(w, "Dir1")->path(), ProgramCurrentDirectory().text());
    QCOMPARE(w->fileList()->path(), ProgramCurrentDirectory().text());
    // The fifteen entries show sorted.
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    QCOMPARE(shown.size(), 15);
    QCOMPARE(shown.at(1), QString("*.ASM - Assembly Files"));
    QCOMPARE(shown.at(12), QString("*.WAV - Sound Files"));
    QCOMPARE(shown.at(14), QString("*.ZIP - ZIP Files"));
    // The comparison is by character code, which puts "*.*" first, since an asterisk sorts before
    // the letters. The entry numbers in the settings file are positions in this sorted list, so a
    // new entry would shift the saved numbers after it.
    QVERIFY(std::is_sorted(shown.begin(), shown.end()));
}

void TestForm1::restoreTypeEntry_data()
{
    QTest::addColumn<QByteArray>("line7");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("status");

    QTest::newRow("12 with blanks") << QByteArray(" 12 ") << 12 << "*.WAV"
                                    << "Double-Click on the Sound file to Hear it.";
    QTest::newRow("3 bare") << QByteArray("3") << 3 << "*.BAT"
                            << "Double-Click on the Text File to Edit.";
    // A value that is no entry number skips the step: the saved pattern stays.
    QTest::newRow("not a number") << QByteArray("abc") << -1 << "*.TXT"
                                  << "Double-Click a File Name to Examine.";
    // The list has fifteen entries, 0 to 14, so 15 is the first number past the end.
    QTest::newRow("out of range") << QByteArray(" 15 ") << -1 << "*.TXT"
                                  << "Double-Click a File Name to Examine.";
    QTest::newRow("none (-1)") << QByteArray("-1 ") << -1 << "*.TXT"
                               << "Double-Click a File Name to Examine.";
}

void TestForm1::restoreTypeEntry()
{
    QFETCH(QByteArray, line7);
    QFETCH(int, index);
    QFETCH(QString, pattern);
    QFETCH(QString, status);
    // The saved pattern "*.TXT" differs from the patterns of both valid rows, which shows who
    // wins: a valid entry number overwrites it, for example 3 gives "*.BAT", while a rejected one
    // leaves it in place with index -1.
    fx->writeSettings(settingsWith("*.TXT", "", "", line7));
    BrowserWindow *w = open();
    QCOMPARE(Control<QComboBox>(w, "Combo1")->currentIndex(), index);
    QCOMPARE(Control<QLineEdit>(w, "Text1")->text(), pattern);
    QCOMPARE(w->fileList()->pattern(), pattern);
    QCOMPARE(Control<QLabel>(w, "Label2")->text(), status);
}

void TestForm1::typeSelection_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("status");
    QTest::newRow("ASM") << 1 << "*.ASM"
                         << "Double-Click on a file to View it.";
    QTest::newRow("AVI") << 2 << "*.AVI"
                         << "Double-Click on the Video file to Play it.";
    QTest::newRow("BMP") << 4 << "*.BMP"
                         << "Double-Click on the Graphic File to View it.";
    QTest::newRow("INI") << 7 << "*.INI"
                         << "Double-Click on the Text File to Edit.";
    QTest::newRow("PCX") << 9 << "*.PCX"
                         << "Double-Click on the Graphic File to View it.";
    QTest::newRow("ZIP") << 14 << "*.ZIP"
                         << "Double-Click on the file to UNZIP.";
    QTest::newRow("All") << 0 << "*.*  "
                         << "Double-Click on a file to View it.";
}

void TestForm1::typeSelection()
{
    QFETCH(int, index);
    QFETCH(QString, pattern);
    QFETCH(QString, status);
    // Starts on entry 11, which is not in the table, so each row is a real index change. Selecting
    // the current index again would not emit currentIndexChanged.
    fx->writeSettings(settingsWith("", "", "", " 11 "));
    BrowserWindow *w = open();
    auto *combo = Control<QComboBox>(w, "Combo1");
    combo->setCurrentIndex(index);
    QCOMPARE(Control<QLineEdit>(w, "Text1")->text(), pattern);
    QCOMPARE(w->fileList()->pattern(), pattern);
    QCOMPARE(Control<QLabel>(w, "Label2")->text(), status);
}

void TestForm1::patternNarrowsAtEveryKeystroke()
{
    fx->writeSettings(
        settingsWith("", fx->files.path().toUtf8(), fx->files.path("docs").toUtf8(), " 0 "));
    BrowserWindow *w = open();
    QCOMPARE(w->fileList()->path(), fx->files.path("docs"));
    // The four ordinary files; the dot file and the FIFO are filtered out because both views are
    // off.
    QCOMPARE(w->fileList()->fileCount(), 4);
    auto *text = Control<QLineEdit>(w, "Text1");
    text->clear();
    // Taken after clear(), so the final comparison shows that typing a pattern leaves the status
    // line alone; only picking a type entry sets its text.
    const QString statusBefore = Control<QLabel>(w, "Label2")->text();
    // A half-typed pattern is applied literally, so the list is empty in between: no name ends in
    // a dot, in ".T" or in ".TX". The full pattern finds two files, notes.TXT and readme.txt,
    // because matching ignores case.
    const QList<int> counts = {4, 0, 0, 0, 2}; // "*", "*.", "*.T", "*.TX", "*.TXT"
    const QString typed = "*.TXT";
    for (int i = 0; i < typed.size(); ++i) {
        QTest::keyClick(text, typed.at(i).toLatin1());
        QCOMPARE(w->fileList()->pattern(), typed.left(i + 1));
        QCOMPARE(w->fileList()->fileCount(), counts.at(i));
    }
    QCOMPARE(w->fileList()->fileName(0), QString("notes.TXT"));
    QCOMPARE(Control<QLabel>(w, "Label2")->text(), statusBefore);
}

void TestForm1::onePickAppliesTheEntryOnce()
{
    fx->writeSettings(settingsWith("", "", "", " 0 "));
    BrowserWindow *w = open();
    auto *trio = w->findChild<FileBrowserTrio *>();
    QVERIFY(trio);
    // The spy is attached after open(), so the entry applied during loading is not counted.
    QSignalSpy applied(trio, &FileBrowserTrio::typeChosen);
    auto *combo = Control<QComboBox>(w, "Combo1");
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down); // a pick with the keyboard: index change and activation
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(applied.count(), 1);

    // Picking the entry already chosen applies it again over a typed pattern.
    Control<QLineEdit>(w, "Text1")->setText("*.txt");
    // Only the activation is sent here, with no index change, as when the user picks the current
    // entry again. The window therefore has to listen to both signals, yet must apply an entry
    // once when both arrive for one pick.
    emit combo->activated(1);
    QCOMPARE(applied.count(), 2);
    QCOMPARE(w->fileList()->pattern(), TypeEntryPattern(combo->itemText(1)));
}

void TestForm1::unreadableDriveAtLoad_data()
{
    QTest::addColumn<bool>("mountOnRetry");
    QTest::newRow("Retry, then Cancel") << false;
    QTest::newRow("Retry after the drive came back") << true;
}

void TestForm1::unreadableDriveAtLoad()
{
    QFETCH(bool, mountOnRetry);
    const QByteArray gone = m_gone.toUtf8();
    fx->writeSettings(settingsWith("*.TXT", gone + " [GONE]", gone, " 4 "));
    // Answers are used up in the order they are queued, one per box. This one runs while the box
    // is being answered, so the directory can appear between the failed read and the retry. The
    // locals it refers to stay valid because the box opens inside open() below.
    fx->answer([&](const MessageBoxRequest &) {
        if (mountOnRetry)
            fx->files.dir("gone");
        return QMessageBox::Retry;
    });
    fx->answer(QMessageBox::Cancel);

    BrowserWindow *w = open();
    // With the directory created, the retry succeeds, so there is one box and the queued Cancel
    // goes unused. Without it, the retry fails and opens a second box, which Cancel ends.
    const int expectedBoxes = mountOnRetry ? 1 : 2;
    QCOMPARE(fx->boxes.size(), expectedBoxes);
    const MessageBoxRequest &box = fx->boxes.first();
    // The path is shown in upper case, so the expected text has to be converted too; the label is
    // already in capitals.
    QCOMPARE(box.text, "Error reading drive " + m_gone.toUpper() + " [GONE]");
    QCOMPARE(box.title, QString("Error"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::Retry | QMessageBox::Cancel);

    auto *combo = Control<QComboBox>(w, "Combo1");
    if (mountOnRetry) {
        QCOMPARE(Control<DirectoryListBox>(w, "Dir1")->path(), m_gone);
        // After a successful retry the load carries on to the type entry, so entry 4 replaces the
        // saved "*.TXT" with "*.BMP".
        QCOMPARE(combo->currentIndex(), 4);
        QCOMPARE(w->fileList()->pattern(), QString("*.BMP"));
    } else {
        // Cancel ended the load sequence: no type entry, the first status, pattern of step 9.
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(Control<QLabel>(w, "Label2")->text(),
                 QString("Double-Click a File Name to Examine."));
        QCOMPARE(Control<QLineEdit>(w, "Text1")->text(), QString("*.TXT"));
        QCOMPARE(w->fileList()->pattern(), QString("*.TXT"));
        QCOMPARE(Control<DirectoryListBox>(w, "Dir1")->path(), ProgramCurrentDirectory().text());
    }
}

void TestForm1::unreadableDriveChange()
{
    fx->writeSettings(
        settingsWith("", fx->files.path().toUtf8(), fx->files.path("docs").toUtf8(), " 0 "));
    BrowserWindow *w = open();
    auto *drive = Control<DriveListBox>(w, "Drive1");
    auto *dir = Control<DirectoryListBox>(w, "Dir1");

    fx->answer(QMessageBox::Retry);
    fx->answer(QMessageBox::Cancel);
    // The call returns true although the drive cannot be read: the selection itself succeeded, and
    // reading the drive is a separate step that reports through the message box.
    QVERIFY(drive->setDrive(m_gone));
    QCOMPARE(fx->boxes.size(), 2);
    QCOMPARE(fx->boxes.at(1).text, "Error reading drive " + (m_gone + " [GONE]").toUpper());
    // Cancel: the drive list keeps the new drive, the other lists stay.
    QCOMPARE(drive->mountPath(), m_gone);
    QCOMPARE(dir->path(), fx->files.path("docs"));
    QCOMPARE(w->fileList()->path(), fx->files.path("docs"));

    // The drive comes back: Retry reads it.
    fx->boxes.clear();
    // Creating the file also creates its parent directory, which is what makes the drive readable
    // for the retry.
    fx->answer([&](const MessageBoxRequest &) {
        fx->files.file("gone/found.txt");
        return QMessageBox::Retry;
    });
    // The drive list still holds the unreadable drive, so the test moves to the data drive and
    // back to cause a new change. The data drive opens without a box, which leaves the queued
    // answer for the second move.
    drive->setDrive(fx->files.path());
    QCOMPARE(fx->boxes.size(), 0);
    QCOMPARE(dir->path(), fx->files.path("docs")); // the drive's own current directory
    drive->setDrive(m_gone);
    QCOMPARE(fx->boxes.size(), 1);
    QCOMPARE(dir->path(), m_gone);
    QCOMPARE(w->fileList()->fileName(0), QString("found.txt"));
}

void TestForm1::missingSavedDirectoryIsSkipped_data()
{
    QTest::addColumn<QString>("directory");
    QTest::newRow("gone") << "no-longer-there";
    QTest::newRow("empty") << "";
}

void TestForm1::missingSavedDirectoryIsSkipped()
{
    QFETCH(QString, directory);
    // The empty row writes a truly empty directory line instead of a path built from an empty
    // name.
    const QByteArray saved =
        directory.isEmpty() ? QByteArray() : fx->files.path(directory).toUtf8();
    fx->writeSettings(settingsWith("", fx->files.path().toUtf8(), saved, " 11 "));
    BrowserWindow *w = open();
    QCOMPARE(fx->boxes.size(), 0);
    // The lists stay on the saved drive's current directory.
    QCOMPARE(Control<DirectoryListBox>(w, "Dir1")->path(), fx->files.path());
    // Shows that the load went on after skipping the directory, unlike a cancelled drive error,
    // which ends it before the type entry.
    QCOMPARE(Control<QComboBox>(w, "Combo1")->currentIndex(), 11);
}

void TestForm1::quitWritesStateAndNextStartRestoresIt_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("line7");
    QTest::newRow("entry 0") << 0 << "" << QByteArray(" 0 ");
    QTest::newRow("entry 1, typed pattern") << 1 << "*.A*" << QByteArray(" 1 ");
    QTest::newRow("entry 14") << 14 << "" << QByteArray(" 14 ");
}

void TestForm1::quitWritesStateAndNextStartRestoresIt()
{
    QFETCH(int, index);
    QFETCH(QString, typed);
    QFETCH(QByteArray, line7);
    fx->writeSettings(settingsWith("", "", "", ""));
    BrowserWindow *w = open();
    // The order matters: a drive change moves the directory list to that drive's current
    // directory, and an entry change overwrites the pattern field. So the drive comes before the
    // directory, and the typed pattern after the entry.
    Control<DriveListBox>(w, "Drive1")->setDrive(fx->files.path());
    Control<DirectoryListBox>(w, "Dir1")->setPath(fx->files.path("docs/sub"));
    Control<QComboBox>(w, "Combo1")->setCurrentIndex(index);
    if (!typed.isEmpty())
        Control<QLineEdit>(w, "Text1")->setText(typed);
    const QString pattern = Control<QLineEdit>(w, "Text1")->text();
    const QString drive = Control<DriveListBox>(w, "Drive1")->drive();
    QCOMPARE(drive, fx->files.path() + " [DATA]");

    menu(w, "mnuQuit")->trigger();
    QVERIFY(!w->isVisible());
    QCOMPARE(fx->settingsBytes(), "/bin/viewer\r\n/bin/editor\r\n/bin/archiver\r\n" +
                                      pattern.toUtf8() + "\r\n" + drive.toUtf8() + "\r\n" +
                                      fx->files.path("docs/sub").toUtf8() + "\r\n" + line7 +
                                      "\r\n");
    // The first window has to leave its slot before another is opened, and w must not be used
    // after this wait.
    QTRY_VERIFY(WindowSlot<BrowserWindow>().isNull());

    // The next start restores the drive, the directory and the entry.
    ResetSharedState();
    ResetDriveCurrentDirectories();
    BrowserWindow *again = open();
    QCOMPARE(Control<DriveListBox>(again, "Drive1")->drive(), drive);
    QCOMPARE(Control<DirectoryListBox>(again, "Dir1")->path(), fx->files.path("docs/sub"));
    QCOMPARE(Control<QComboBox>(again, "Combo1")->currentIndex(), index);
}

void TestForm1::quitReportsAFailedWrite()
{
    fx->writeSettings(settingsWith("", "", "", ""));
    BrowserWindow *w = open();
    QFile::remove(SettingsFilePath());
    // A directory at the file's path makes opening it for writing fail, whatever the user's
    // permissions are. The file has to be removed first, since both cannot share one name.
    fx->config.dir("trawler/TRAWLER.INI"); // a folder where the file should go
    menu(w, "mnuQuit")->trigger();
    // The failed write does not keep the window open; it is reported in one box that names the
    // path.
    QVERIFY(!w->isVisible());
    QCOMPARE(fx->boxes.size(), 1);
    QCOMPARE(fx->boxes.first().title, QString("The Trawler v1.5"));
    QVERIFY(fx->boxes.first().text.contains(SettingsFilePath()));
}

void TestForm1::fileAskedForSwitchesItsViewOn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("system");
    // Each row expects only the view its file needs: a dot file switches on the hidden view, a
    // FIFO the system view, and an ordinary file neither.
    QTest::newRow("hidden file") << ".hidden" << true << false;
    QTest::newRow("FIFO") << "pipe" << false << true;
    QTest::newRow("ordinary file") << "go.bat" << false << false;
}

void TestForm1::fileAskedForSwitchesItsViewOn()
{
    // As "trawler FILE" and "Show in Browser" ask for it, with View off.
    QFETCH(QString, name);
    QFETCH(bool, hidden);
    QFETCH(bool, system);
    BrowserWindow *w = open();
    w->showInBrowser(FilePath::fromText(fx->files.path("docs/" + name)));
    QCOMPARE(w->fileList()->highlightedFileName(), name);
    QCOMPARE(menu(w, "mnuShowHidden")->isChecked(), hidden);
    QCOMPARE(menu(w, "mnuShowSystemFiles")->isChecked(), system);
    // The menu marks and the shared flags are two copies of the same setting, so both are checked.
    QCOMPARE(Shared().ShowHidden, hidden);
    QCOMPARE(Shared().ShowSystem, system);
}

void TestForm1::viewToggles()
{
    fx->writeSettings(
        settingsWith("", fx->files.path().toUtf8(), fx->files.path("docs").toUtf8(), " 0 "));
    BrowserWindow *w = open();
    QAction *hidden = menu(w, "mnuShowHidden");
    QAction *system = menu(w, "mnuShowSystemFiles");
    QVERIFY(!hidden->isChecked() && !system->isChecked());
    QCOMPARE(w->fileList()->fileCount(), 4);
    hidden->trigger();
    QVERIFY(hidden->isChecked());
    QCOMPARE(Shared().ShowHidden, true);
    QCOMPARE(w->fileList()->fileCount(), 5);
    system->trigger();
    // The two views add up independently: 4 ordinary files, 5 with the dot file, 6 with the FIFO,
    // and 5 again once the dot file is hidden.
    QCOMPARE(w->fileList()->fileCount(), 6);
    hidden->trigger();
    QVERIFY(!hidden->isChecked());
    QCOMPARE(Shared().ShowHidden, false);
    QCOMPARE(w->fileList()->fileCount(), 5);
}

void TestForm1::batchEntries()
{
    BrowserWindow *w = open();
    QAction *edit = menu(w, "mnuBatchEdit");
    QAction *run = menu(w, "mnuRun");
    QVERIFY(edit->isChecked() && !run->isChecked());
    QCOMPARE(Shared().BatchMode, BatchFiles::Edit);

    // At most one of the two entries is checked, but both can be unchecked. BatchMode follows the
    // last entry switched on, so the menu marks alone do not tell which mode is in force.
    edit->trigger(); // picking the checked entry removes its mark, keeps its value
    QVERIFY(!edit->isChecked() && !run->isChecked());
    QCOMPARE(Shared().BatchMode, BatchFiles::Edit);

    run->trigger();
    QVERIFY(!edit->isChecked() && run->isChecked());
    QCOMPARE(Shared().BatchMode, BatchFiles::Run);

    // The same rule from the other side: unchecking Run does not fall back to Edit.
    run->trigger();
    QVERIFY(!edit->isChecked() && !run->isChecked());
    QCOMPARE(Shared().BatchMode, BatchFiles::Run);

    edit->trigger();
    QVERIFY(edit->isChecked() && !run->isChecked());
    QCOMPARE(Shared().BatchMode, BatchFiles::Edit);
}

// Supplies main() with an application object, which the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(TestForm1)
#include "tst_browserwindow.moc"
