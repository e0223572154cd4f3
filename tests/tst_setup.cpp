// SPDX-License-Identifier: MIT
#include "app/splashwindow.h"
#include "browser/browserwindow.h"
#include "controls/currentfolders.h"
#include "controls/directorylistbox.h"
#include "controls/drivelistbox.h"
#include "controls/filelistbox.h"
#include "controls/windows.h"
#include "fixture.h"
#include "recorder.h"
#include "setup/helperpicker.h"
#include "setup/setupdialog.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

namespace {

// Drives the setup dialog and its three helper pickers through their named controls, then checks
// the text boxes, the settings file, the message boxes and which windows are loaded. Each test
// runs inside a fresh WindowFixture, which holds the temporary folders, the settings file and the
// recorded message boxes. Tests that need settings write them before they open the window that
// reads them. The fixture must outlive the windows, so cleanup closes them before it drops the
// fixture.
QString boxText(SetupDialog *setup, SetupDialog::Helper helper)
{
    return setup->helperBox(helper)->text();
}

// Follows Qt's focus chain from first, which is itself included if Tab reaches it, and collects
// count names. The chain is a ring: a count above the number of tab stops repeats names, and the
// loop ends only if the ring holds at least one tab stop.
QStringList focusChain(QWidget *first, int count)
{
    QStringList names;
    QWidget *w = first;
    while (names.size() < count) {
        // Tests the TabFocus bit, so StrongFocus and WheelFocus widgets count as well, while
        // labels and click-only widgets are passed over.
        if (w->focusPolicy() & Qt::TabFocus)
            names << w->objectName();
        w = w->nextInFocusChain();
    }
    return names;
}

} // namespace

// QtTest runs the private slots in order. It calls init and cleanup around each test, and around
// each row of a test that has a _data slot. A failed check returns from its test at once, yet
// cleanup still runs.
class TestSetup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layout();
    void firstRunWritesSevenEmptyLinesAndOpensTheMainWindow();
    void shortFileFillsTheBoxesItHas();
    void cancelLeavesTheFileAsItWas();
    void fromTheMainWindowKeepsItsStateAndTheNewPathsTakeEffect();
    void failedWriteKeepsTheDialogOpen_data();
    void failedWriteKeepsTheDialogOpen();
    void browseTwiceGivesOnePicker();
    void pickerLayouts_data();
    void pickerLayouts();
    void pickWritesTheFullPath_data();
    void pickWritesTheFullPath();
    void pickAfterSetupClosedReopensIt();
    void pickerPatterns();
    void pickerCancelAndUnreadableDrive();

private:
    // Made anew by init, so files, settings and message boxes from one test or data row never
    // reach the next.
    std::unique_ptr<WindowFixture> fx;
};

void TestSetup::init()
{
    fx = std::make_unique<WindowFixture>();
    const QString data = fx->files.path();
    // The lambda keeps its own copy of the path because it is called after init has returned.
    // Nothing here creates the "gone" folder, which gives pickerCancelAndUnreadableDrive a volume
    // that can't be read.
    SetVolumeSource([data] {
        return QList<Volume>{{"/", ""}, {data, "DATA"}, {data + "/gone", "GONE"}};
    });
}

void TestSetup::cleanup()
{
    CloseAllWindows();
    fx.reset();
}

void TestSetup::layout()
{
    SetupDialog *setup = ShowWindow<SetupDialog>();
    QCOMPARE(setup->windowTitle(), QString("SETUP"));
    QCOMPARE(setup->size(), QSize(370, 294));
    // Equal minimum and maximum sizes mean the user can't resize the window.
    QCOMPARE(setup->minimumSize(), setup->maximumSize());
    QCOMPARE(Control<QLabel>(setup, "Label7")->text(),
             QString("     This is the setup screen that you need to fill out before you can "
                     "continue. These are the directories that the program will look in to find "
                     "the Helper applications. If you move the applications you must run Setup "
                     "again."));
    // Each caption: a black copy, and a blue one a pixel up and to the side, above it.
    const struct
    {
        const char *black, *blue;
        int dx;
    } captions[] = {{"Label1", "Label6", 1}, {"Label2", "Label5", -1}, {"Label3", "Label4", -1}};
    // For Label1 and Label6 the offset is (1, -1), up and to the right; the other two pairs go up
    // and to the left. Siblings are painted in child order, so the higher index puts the blue copy
    // on top.
    for (const auto &c : captions) {
        auto *black = Control<QLabel>(setup, c.black);
        auto *blue = Control<QLabel>(setup, c.blue);
        QCOMPARE(blue->text(), black->text());
        QCOMPARE(blue->pos() - black->pos(), QPoint(c.dx, -1));
        QVERIFY(setup->children().indexOf(blue) > setup->children().indexOf(black));
        QCOMPARE(blue->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }
    QCOMPARE(Control<QLabel>(setup, "Label5")->font().pointSizeF(), 13.5);
    QCOMPARE(focusChain(Control<QWidget>(setup, "Text1"), 8),
             (QStringList{"Text1", "Text2", "Text3", "iniOK", "Command1", "Command2", "Command3",
                          "Command4"}));
    // QDialog lets Enter press a default or auto-default button, and buttons in a dialog are
    // auto-default unless told otherwise. Both flags must therefore be off on each one.
    for (auto *button : setup->findChildren<QPushButton *>())
        QVERIFY(!button->isDefault() && !button->autoDefault());
}

void TestSetup::firstRunWritesSevenEmptyLinesAndOpensTheMainWindow()
{
    SplashWindow *intro = ShowWindow<SplashWindow>();
    // Called directly, so the test needn't wait for the splash timer to run out.
    intro->onTimerElapsed();
    QTRY_VERIFY(LoadedWindow<SetupDialog>()); // once the file's read has answered
    SetupDialog *setup = LoadedWindow<SetupDialog>();
    QVERIFY(!LoadedWindow<BrowserWindow>());
    for (auto helper :
         {SetupDialog::Helper::Viewer, SetupDialog::Helper::Editor, SetupDialog::Helper::Archiver})
        QCOMPARE(boxText(setup, helper), QString());
    Click(setup, "iniOK");
    QCOMPARE(fx->settingsBytes(), QByteArray("\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));
    QVERIFY(!LoadedWindow<SetupDialog>());
    QVERIFY(LoadedWindow<BrowserWindow>());
}

void TestSetup::shortFileFillsTheBoxesItHas()
{
    fx->writeSettings("/usr/bin/viewer\r\n/usr/bin/editor\r\n");
    SetupDialog *setup = ShowWindow<SetupDialog>();
    QCOMPARE(boxText(setup, SetupDialog::Helper::Viewer), QString("/usr/bin/viewer"));
    QCOMPARE(boxText(setup, SetupDialog::Helper::Editor), QString("/usr/bin/editor"));
    QCOMPARE(boxText(setup, SetupDialog::Helper::Archiver), QString());
    // The missing third line counts as an empty path and raises no message.
    QVERIFY(fx->boxes.isEmpty());
}

void TestSetup::cancelLeavesTheFileAsItWas()
{
    const QByteArray content("v\r\ne\r\na\r\n*.TXT\r\n/\r\n/tmp\r\n 11 \r\n");
    fx->writeSettings(content);
    SetupDialog *setup = ShowWindow<SetupDialog>();
    // An unsaved edit, there to show that it reaches neither the file nor the reopened dialog.
    setup->helperBox(SetupDialog::Helper::Editor)->setText("/somewhere/else");
    Click(setup, "Command4");
    QVERIFY(!LoadedWindow<SetupDialog>());
    QCOMPARE(fx->settingsBytes(), content);
    // LoadedWindow is already null, but the slot may still hold the closed dialog until the event
    // loop has run. Once it is empty, the next ShowWindow has to build a new dialog, so the "e"
    // below comes from the file and not from an old box.
    QTRY_VERIFY(WindowSlot<SetupDialog>().isNull());
    setup = ShowWindow<SetupDialog>();
    QCOMPARE(boxText(setup, SetupDialog::Helper::Editor), QString("e"));
}

void TestSetup::fromTheMainWindowKeepsItsStateAndTheNewPathsTakeEffect()
{
    // The space in "new editor" shows that a helper path is started as one program name and not
    // split at the blank.
    Recorder oldEditor(fx->files, "bin/old"), newEditor(fx->files, "bin/new editor");
    const QByteArray tail = "*.TXT\r\n" + fx->files.path().toUtf8() + " [DATA]\r\n" +
                            fx->files.path("docs").toUtf8() + "\r\n 11 \r\n";
    fx->files.file("docs/notes.txt");
    fx->writeSettings("/bin/v\r\n" + oldEditor.path().toUtf8() + "\r\n/bin/a\r\n" + tail);
    // Must follow writeSettings: the main window shown next takes its pattern, drive and folder
    // from the loaded settings.
    LoadSettings();
    BrowserWindow *form = ShowWindow<BrowserWindow>();
    Control<QAction>(form, "mnuSetup")->trigger();
    SetupDialog *setup = LoadedWindow<SetupDialog>();
    QVERIFY(setup);
    setup->helperBox(SetupDialog::Helper::Editor)->setText(newEditor.path());
    Click(setup, "iniOK");

    // Lines 4 to 7 go back as they were read, line 7 in its text form.
    QCOMPARE(fx->settingsBytes(),
             "/bin/v\r\n" + newEditor.path().toUtf8() + "\r\n/bin/a\r\n" + tail);
    QCOMPARE(LoadedWindow<BrowserWindow>(), form); // the same main window, brought forward
    QVERIFY(!LoadedWindow<SetupDialog>());
    // The shared path changes on OK, without another LoadSettings, which is what lets the
    // double-click below start the new editor.
    QCOMPARE(Shared().EditorPath, newEditor.path());

    // The folder is docs and the pattern *.TXT, so index 0 is notes.txt, the only file there.
    form->fileList()->setListIndex(0);
    emit form->fileList()->dblClick();
    QCOMPARE(newEditor.waitForArguments(), QStringList{fx->files.path("docs/notes.txt")});
    QVERIFY(!oldEditor.ran());
}

void TestSetup::failedWriteKeepsTheDialogOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder where the file should go") << "folder";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to a FIFO") << "link to fifo"; // as a link to /dev/zero
}

void TestSetup::failedWriteKeepsTheDialogOpen()
{
    QFETCH(QString, kind);
    const QString name = "trawler/TRAWLER.INI";
    fx->config.dir("trawler");
    // Each kind puts something other than a regular file at the settings path, so the write can't
    // succeed.
    if (kind == "folder")
        fx->config.dir(name);
    else if (kind == "fifo")
        fx->config.fifo(name);
    else
        fx->config.link(fx->files.fifo("device"), name);
    // By default, opening a FIFO to read blocks until a writer appears. Reaching the next line
    // shows that reading the settings doesn't hang on it.
    SetupDialog *setup = ShowWindow<SetupDialog>();
    setup->helperBox(SetupDialog::Helper::Viewer)->setText("/usr/bin/viewer");
    Click(setup, "iniOK");
    // Exactly one box: the failed write is reported once, and the earlier read of the same path
    // reported nothing.
    QCOMPARE(fx->boxes.size(), 1);
    QVERIFY(fx->boxes.first().text.contains(SettingsFilePath()));
    QCOMPARE(LoadedWindow<SetupDialog>(), setup);
    QCOMPARE(boxText(setup, SetupDialog::Helper::Viewer), QString("/usr/bin/viewer"));
    QVERIFY(!LoadedWindow<BrowserWindow>());
    // What was there is left as it was.
    struct stat st;
    // stat follows links, so the linked case reports the FIFO behind the link. The isSymLink check
    // below then shows that the link itself wasn't replaced.
    QCOMPARE(stat(QFile::encodeName(SettingsFilePath()).constData(), &st), 0);
    QVERIFY(kind == "folder" ? S_ISDIR(st.st_mode) : S_ISFIFO(st.st_mode));
    if (kind == "link to fifo")
        QVERIFY(QFileInfo(SettingsFilePath()).isSymLink());
    // One entry means that the failed write left no temporary file beside the target. The System
    // flag is needed for FIFOs to be listed, and Hidden would reveal a dot file.
    QCOMPARE(QDir(fx->config.path("trawler"))
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size(),
             1);
}

void TestSetup::browseTwiceGivesOnePicker()
{
    SetupDialog *setup = ShowWindow<SetupDialog>();
    Click(setup, "Command1");
    ViewerPicker *first = LoadedWindow<ViewerPicker>();
    QVERIFY(first);
    Click(setup, "Command1");
    QCOMPARE(LoadedWindow<ViewerPicker>(), first);
    // LoadedWindow can name only one picker, so a second one is looked for among the visible
    // top-level widgets.
    int pickers = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        pickers += qobject_cast<ViewerPicker *>(w) && w->isVisible();
    QCOMPARE(pickers, 1);
    Click(setup, "Command3");
    QVERIFY(LoadedWindow<ArchiverPicker>()); // a second kind opens beside it
    QVERIFY(LoadedWindow<SetupDialog>() == setup);
}

void TestSetup::pickerLayouts_data()
{
    // Selects the picker class: 1 is the viewer's, 2 the editor's and 3 the archiver's.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QRect>("file1");
    QTest::addColumn<QString>("text1Frame");
    QTest::addColumn<QStringList>("focus");
    const QStringList usual = {"Drive1", "Dir1", "File1", "Combo1", "Text1", "Command1"};
    QTest::newRow("GBROWSE") << 1 << "Graphics Viewer Browse" << QSize(281, 273) << QPoint(176, 153)
                             << QRect(144, 24, 129, 119) << "Panel3D1" << usual;
    // The one picker whose tab order differs: Command1 comes before Combo1 and Text1.
    QTest::newRow("TXBROWSE") << 2 << "Text Editor Browse" << QSize(281, 275) << QPoint(198, 161)
                              << QRect(144, 24, 129, 119) << "Panel3D1"
                              << QStringList{"Drive1",   "Dir1",   "File1",
                                             "Command1", "Combo1", "Text1"};
    // The trailing blank in the title is part of the expected text.
    QTest::newRow("ABROWSE") << 3 << "Archiver Browse " << QSize(278, 275) << QPoint(195, 175)
                             << QRect(144, 26, 129, 119) << "Panel3D2" << usual;
}

void TestSetup::pickerLayouts()
{
    QFETCH(int, which);
    QFETCH(QString, title);
    QFETCH(QSize, client);
    QFETCH(QPoint, position);
    QFETCH(QRect, file1);
    QFETCH(QString, text1Frame);
    QFETCH(QStringList, focus);
    // The three pointer types have no common type for the conditional operator, hence the casts to
    // QWidget.
    QWidget *picker = which == 1   ? static_cast<QWidget *>(ShowWindow<ViewerPicker>())
                      : which == 2 ? static_cast<QWidget *>(ShowWindow<EditorPicker>())
                                   : static_cast<QWidget *>(ShowWindow<ArchiverPicker>());
    QCOMPARE(picker->windowTitle(), title);
    QCOMPARE(picker->size(), client);
    QCOMPARE(picker->minimumSize(), picker->maximumSize());
    QCOMPARE(picker->pos(), position);
    QCOMPARE(Control<QWidget>(picker, "File1")->geometry(), file1);
    // The panel under Text1 carries the name the layout gives it.
    const QRect text1 = Control<QWidget>(picker, "Text1")->geometry();
    QVERIFY(Control<QWidget>(picker, qPrintable(text1Frame))->geometry().contains(text1));
    QCOMPARE(focusChain(Control<QWidget>(picker, "Drive1"), 6), focus);
    QVERIFY(!(picker->windowFlags() & Qt::WindowSystemMenuHint));

    auto *files = Control<FileListBox>(picker, "File1");
    auto *combo = Control<QComboBox>(picker, "Combo1");
    QCOMPARE(files->pattern(), QString("*.EXE"));
    QCOMPARE(Control<QLineEdit>(picker, "Text1")->text(), QString("*.EXE"));
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QString("*.*   - All Files"));
    QCOMPARE(combo->itemText(1), QString("*.EXE - Program Files"));
    // The list starts on *.EXE although no entry is selected. Choosing either entry is then a
    // change of index, which QComboBox signals; reselecting a current entry would not be.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(files->path(), ProgramCurrentDirectory().text());
}

void TestSetup::pickWritesTheFullPath_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("folder"); // below the volume's mount path
    QTest::addColumn<QString>("file");
    // An empty folder means the mount path itself, where joining folder and name could double the
    // slash.
    QTest::newRow("viewer at a volume's top") << 1 << ""
                                              << "VIEW.EXE";
    QTest::newRow("editor in a folder") << 2 << "TOOLS"
                                        << "EDIT.EXE";
    // Has no .EXE ending, so it must get through the "*.EXE" pattern by its execute permission.
    QTest::newRow("archiver, an executable without extension") << 3 << "bin"
                                                               << "unzip";
}

void TestSetup::pickWritesTheFullPath()
{
    QFETCH(int, which);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    const QString dir = folder.isEmpty() ? fx->files.path() : fx->files.dir(folder);
    // The execute bit marks the file as a program. The readme.txt made next lacks it, and so must
    // stay out of the list.
    const QString full = fx->files.file(folder.isEmpty() ? file : folder + "/" + file, {},
                                        QFile::ReadOwner | QFile::ExeOwner);
    fx->files.file(folder.isEmpty() ? "readme.txt" : folder + "/readme.txt");
    fx->writeSettings("v\r\ne\r\na\r\n");
    SetupDialog *setup = ShowWindow<SetupDialog>();
    QWidget *picker = which == 1   ? static_cast<QWidget *>(ShowWindow<ViewerPicker>())
                      : which == 2 ? static_cast<QWidget *>(ShowWindow<EditorPicker>())
                                   : static_cast<QWidget *>(ShowWindow<ArchiverPicker>());
    Control<DriveListBox>(picker, "Drive1")->setDrive(fx->files.path());
    Control<DirectoryListBox>(picker, "Dir1")->setPath(dir);
    auto *files = Control<FileListBox>(picker, "File1");
    QCOMPARE(files->fileCount(), 1); // "*.EXE": program files only
    files->setListIndex(0);
    emit files->dblClick();

    QVERIFY(!picker->isVisible());
    // Checks the expected path itself, so that the comparison below fails if the picker joins
    // folder and name with two slashes.
    QVERIFY(full.count("//") == 0);
    // Only the picked helper's box may change: for which == 2 the boxes must read "v", the full
    // path and "a".
    const QStringList expected = {which == 1 ? full : "v", which == 2 ? full : "e",
                                  which == 3 ? full : "a"};
    QCOMPARE((QStringList{boxText(setup, SetupDialog::Helper::Viewer),
                          boxText(setup, SetupDialog::Helper::Editor),
                          boxText(setup, SetupDialog::Helper::Archiver)}),
             expected);
}

void TestSetup::pickAfterSetupClosedReopensIt()
{
    const QString program = fx->files.file("ed.exe");
    fx->writeSettings("v\r\ne\r\na\r\n");
    SetupDialog *setup = ShowWindow<SetupDialog>();
    Click(setup, "Command2");
    EditorPicker *picker = LoadedWindow<EditorPicker>();
    // Closes setup while its picker stays open, so the pick below has no dialog to go to.
    Click(setup, "Command4");
    QVERIFY(!LoadedWindow<SetupDialog>());
    Control<DirectoryListBox>(picker, "Dir1")->setPath(fx->files.path());
    Control<FileListBox>(picker, "File1")->setListIndex(0);
    emit Control<FileListBox>(picker, "File1")->dblClick();
    // The pick brought up a new setup dialog. It fills its boxes from the file, hence "v", and the
    // picked path then replaces the "e" read there.
    SetupDialog *again = LoadedWindow<SetupDialog>();
    QVERIFY(again && again->isVisible());
    QCOMPARE(boxText(again, SetupDialog::Helper::Editor), program);
    QCOMPARE(boxText(again, SetupDialog::Helper::Viewer), QString("v"));
    QVERIFY(!LoadedWindow<EditorPicker>());
}

void TestSetup::pickerPatterns()
{
    fx->files.file("tools/a.exe");
    fx->files.file("tools/b.com");
    fx->files.file("tools/c.txt");
    ViewerPicker *picker = ShowWindow<ViewerPicker>();
    Control<DirectoryListBox>(picker, "Dir1")->setPath(fx->files.path("tools"));
    auto *files = Control<FileListBox>(picker, "File1");
    auto *text = Control<QLineEdit>(picker, "Text1");
    // Only a.exe shows, so the pattern's upper case also matches a lower-case name.
    QCOMPARE(files->fileCount(), 1);
    Control<QComboBox>(picker, "Combo1")->setCurrentIndex(0);
    // The first five characters of the entry "*.*   - All Files", two blanks included. The count
    // of 3 below shows that those blanks don't disturb the match.
    QCOMPARE(text->text(), QString("*.*  "));
    QCOMPARE(files->fileCount(), 3);
    text->clear();
    // Typed key by key, with no Enter: the list follows the text as it changes.
    QTest::keyClicks(text, "*.COM");
    QCOMPARE(files->fileCount(), 1);
    QCOMPARE(files->fileName(0), QString("b.com"));
    text->setText("*");
    QCOMPARE(files->fileCount(), 3);
}

void TestSetup::pickerCancelAndUnreadableDrive()
{
    fx->writeSettings("v\r\ne\r\na\r\n");
    SetupDialog *setup = ShowWindow<SetupDialog>();
    ArchiverPicker *picker = ShowWindow<ArchiverPicker>();
    auto *dir = Control<DirectoryListBox>(picker, "Dir1");
    const QString before = dir->path();
    // Must come before setDrive, which raises the message box while it runs and needs the answer
    // ready.
    fx->answer(QMessageBox::Cancel);
    Control<DriveListBox>(picker, "Drive1")->setDrive(fx->files.path("gone"));
    QCOMPARE(fx->boxes.size(), 1);
    // The volume's text is its path and label, all in upper case: /tmp/x/gone would read
    // "/TMP/X/GONE [GONE]".
    QCOMPARE(fx->boxes.first().text,
             "Error reading drive " + (fx->files.path("gone") + " [GONE]").toUpper());
    // After Cancel the folder list stays where it was and doesn't follow the failed drive.
    QCOMPARE(dir->path(), before);
    Click(picker, "Command1");
    QVERIFY(!LoadedWindow<ArchiverPicker>());
    QCOMPARE(boxText(setup, SetupDialog::Helper::Archiver), QString("a"));
}

// Supplies main with a QApplication, which widgets require. The moc file is included after it
// because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_MAIN(TestSetup)
#include "tst_setup.moc"
