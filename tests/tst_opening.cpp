// SPDX-License-Identifier: MIT
#include "browser/browserwindow.h"
#include "controls/directorylistbox.h"
#include "controls/drivelistbox.h"
#include "controls/filelistbox.h"
#include "controls/windows.h"
#include "drops.h"
#include "fixture.h"
#include "recorder.h"
#include "shared/filetypes.h"
#include "system/files/files.h"
#include "system/names/filenames.h"
#include "system/programs/programs.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Drives the browser window's two ways of opening a file, a double-click in its file list and a
// drop from outside, and checks which program starts and with what argument. Each test gets a
// fresh fixture, recorder programs standing in as viewer, editor and archiver, and a new window.
// Evidence comes from three sides: a watch logs starts as they are made, the recorders report the
// arguments they received, and the shared state shows what was handed to the question dialog.
// Starts can be compared right after the action, but a recorder is a separate process and has to
// be waited for.
class TestOpening : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void extension_data();
    void extension();
    void doubleClick_data();
    void doubleClick();
    void dropThreeFilesInOrder();
    void dropBatchFile_data();
    void dropBatchFile();
    void dropUnlistedTypes();
    void dropLongPathWhole();
    void dropIgnoresNonFiles();
    void namesThatAreNotUtf8OpenByTheirBytes();
    void byteOrderMarkNamesOpenThemselves();
    void startFailureIsTold_data();
    void startFailureIsTold();
    void helperNotSetUpIsTold();

private:
    void drop(const QStringList &paths);
    BrowserWindow *m_form = nullptr;
    std::unique_ptr<WindowFixture> fx;
    std::unique_ptr<Recorder> viewer, editor, archiver;
    // One entry for each reported start: the program's base name, a blank, then its arguments
    // joined by "|". A failed start leaves no entry, so an empty list means that nothing ran.
    QStringList m_started;
    // Its callback writes to m_started through this, so cleanup ends the watch before it closes
    // the window.
    std::unique_ptr<ProgramStartWatch> m_watch;
};

void TestOpening::init()
{
    // The fixture comes first because the recorders are written into its folder. The window comes
    // last, when the helper paths and the watch are already in place.
    fx = std::make_unique<WindowFixture>();
    viewer = std::make_unique<Recorder>(fx->files, "bin/viewer");
    editor = std::make_unique<Recorder>(fx->files, "bin/editor");
    archiver = std::make_unique<Recorder>(fx->files, "bin/archiver");
    fx->useHelpers(viewer->path(), editor->path(), archiver->path());
    m_started.clear();
    m_watch = std::make_unique<ProgramStartWatch>(
        [this](const QString &program, const QStringList &args) {
            m_started << QFileInfo(program).fileName() + " " + args.join(u'|');
        });
    m_form = ShowWindow<BrowserWindow>();
}

void TestOpening::cleanup()
{
    m_watch.reset();
    m_form->close();
    // Closing need not be finished when close() returns. The fixture may only go once the window's
    // slot is empty, or the window could outlive the folder and state it works with.
    QTRY_VERIFY(WindowSlot<BrowserWindow>().isNull());
    fx.reset();
}

void TestOpening::drop(const QStringList &paths)
{
    // A failed check here returns from this function only. The calling test carries on, so the
    // checks after a drop have to hold up on their own.
    QVERIFY(DropFiles(m_form, paths));
}

void TestOpening::extension_data()
{
    // The extension runs from the last dot of the last path part and includes that dot, with case
    // kept. "a.tar.gz" gives ".gz", while the dot in "/home/me.d/abc" belongs to a folder and
    // gives nothing. In ".profile" the only dot comes first, so the whole name is the extension.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("plain") << "report.txt"
                           << ".txt";
    QTest::newRow("short") << "defs.h"
                           << ".h";
    QTest::newRow("two dots") << "a.tar.gz"
                              << ".gz";
    QTest::newRow("no dot") << "abc"
                            << "";
    QTest::newRow("dot in folder only") << "/home/me.d/abc"
                                        << "";
    QTest::newRow("dot-name") << ".profile"
                              << ".profile";
    QTest::newRow("capitals kept") << "/X/AUTOEXEC.BAT"
                                   << ".BAT";
}

void TestOpening::extension()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QCOMPARE(ExtensionOf(name), extension);
}

void TestOpening::doubleClick_data()
{
    QTest::addColumn<QString>("name");
    // 1 runs batch files and 0 edits them. It only matters to the two "go.bat" rows, which
    // otherwise share everything but the expected helper.
    QTest::addColumn<int>("batchMode");
    QTest::addColumn<QString>("helper"); // "question" for the hand-over
    QTest::newRow("gif") << "photo.gif" << 0 << "viewer";
    QTest::newRow("ICO capitals") << "APP.ICO" << 0 << "viewer";
    QTest::newRow("h") << "defs.h" << 0 << "editor";
    QTest::newRow("asm") << "boot.asm" << 0 << "editor";
    QTest::newRow("TXT capitals") << "README.TXT" << 0 << "editor";
    QTest::newRow("zip") << "a b.zip" << 0 << "archiver";
    QTest::newRow("bat edited") << "go.bat" << 0 << "editor";
    QTest::newRow("bat run") << "go.bat" << 1 << "itself";
    QTest::newRow("doc") << "notes.doc" << 0 << "question";
    QTest::newRow("no extension") << "abc" << 0 << "question";
}

void TestOpening::doubleClick()
{
    QFETCH(QString, name);
    QFETCH(int, batchMode);
    QFETCH(QString, helper);
    Shared().BatchMode = batchMode == 1 ? BatchFiles::Run : BatchFiles::Edit;
    // Made before setPath reads the folder, so it is already listed. It is the only file in
    // "docs", which is why index 0 below must be it.
    Recorder file(fx->files, "docs/" + name); // the file itself records when run
    FileListBox *list = m_form->fileList();
    QCOMPARE(list->setPath(fx->files.path("docs")), 0);
    list->setListIndex(0);
    QCOMPARE(list->highlightedFileName(), name);
    emit list->dblClick();

    const QString full = fx->files.path("docs/" + name);
    if (helper == "question") {
        // For an unlisted type nothing starts. The window leaves its own identity as the caller
        // instead, which tells this case from a dropped file, where a separate marker and
        // FileToOpen are set.
        QCOMPARE(Shared().QuestionCaller, IdentityOf(m_form));
        QCOMPARE(Shared().MainWindowHandle, IdentityOf(m_form));
        QVERIFY(Shared().FileToOpen.isEmpty()); // the dialog reads the list itself
        QVERIFY(m_started.isEmpty());
        return;
    }
    if (helper == "itself") {
        // An empty list is a real result here: the batch file ran and was given no arguments, not
        // even its own path.
        QCOMPARE(file.waitForArguments(), QStringList{});
        QVERIFY(editor->staysIdle());
        return;
    }
    Recorder *r = helper == "viewer"   ? viewer.get()
                  : helper == "editor" ? editor.get()
                                       : archiver.get();
    // The full path has to arrive as one argument. "a b.zip" would show up as two entries if it
    // were split at the blank.
    QCOMPARE(r->waitForArguments(), QStringList{full});
    QCOMPARE(m_started.size(), 1);
    // The listed file is itself a recorder that could run, so this proves that it was only passed
    // along.
    QVERIFY(!file.ran());
}

void TestOpening::dropThreeFilesInOrder()
{
    const QString a = fx->files.file("in/a.txt"), b = fx->files.file("in/b.gif"),
                  c = fx->files.file("in/c.zip");
    drop({a, b, c});
    // Compared without waiting, so the starts must have been made, in drop order, by the time the
    // drop returns. The recorders could not show the order, since three separate processes may
    // finish in any sequence.
    QCOMPARE(m_started, (QStringList{"editor " + a, "viewer " + b, "archiver " + c}));
    QCOMPARE(editor->waitForArguments(), QStringList{a});
    QCOMPARE(viewer->waitForArguments(), QStringList{b});
    QCOMPARE(archiver->waitForArguments(), QStringList{c});
    QCOMPARE(Shared().FileToOpen.text(), c); // the last dropped path stays behind
}

void TestOpening::dropBatchFile_data()
{
    QTest::addColumn<int>("batchMode");
    QTest::newRow("edited") << 0;
    QTest::newRow("run") << 1;
}

void TestOpening::dropBatchFile()
{
    QFETCH(int, batchMode);
    Shared().BatchMode = batchMode == 1 ? BatchFiles::Run : BatchFiles::Edit;
    // The capitals matter: the type is found with case folded, so ".BAT" has to follow the batch
    // setting just as ".bat" does.
    Recorder batch(fx->files, "AUTOEXEC.BAT"); // compared as ".bat"
    drop({batch.path()});
    if (batchMode == 0) {
        QCOMPARE(editor->waitForArguments(), QStringList{batch.path()});
        QVERIFY(!batch.ran());
    } else {
        QCOMPARE(batch.waitForArguments(), QStringList{});
        QVERIFY(!editor->ran());
    }
}

void TestOpening::dropUnlistedTypes()
{
    const QString doc = fx->files.file("notes.doc"), txt = fx->files.file("b.txt"),
                  bare = fx->files.file("abc");
    drop({doc});
    QCOMPARE(Shared().QuestionCaller, DroppedFileMarker);
    QCOMPARE(Shared().FileToOpen.text(), doc);
    // The two callers must stay distinct, or a dropped file could not be told from one chosen in
    // the list.
    QVERIFY(DroppedFileMarker != IdentityOf(m_form));

    // A drop that ends with a listed type: the question still concerns the
    // unlisted file, not the last one dropped.
    Shared().QuestionCaller = 0;
    // The unlisted file comes first on purpose. If the last path simply stayed behind, as it does
    // when all types are listed, FileToOpen would hold b.txt here. The caller was cleared just
    // above so that the earlier drop cannot satisfy the check.
    drop({bare, txt});
    QCOMPARE(Shared().QuestionCaller, DroppedFileMarker);
    QCOMPARE(Shared().FileToOpen.text(), bare);
    QCOMPARE(editor->waitForArguments(), QStringList{txt});
}

void TestOpening::dropLongPathWhole()
{
    // Grows by 61 characters a round: 4, 65, 126, 187, 248, 309, so it stops after five rounds.
    // Each part has 60 characters, well within the usual limit of 255 for one name, so only the
    // whole path is long.
    QString folder = "long";
    while (folder.size() < 300)
        folder += "/" + QString(60, 'd');
    const QString path = fx->files.file(folder + "/picture.gif");
    QVERIFY(path.size() > 300);
    drop({path});
    QCOMPARE(viewer->waitForArguments(), QStringList{path});
}

void TestOpening::dropIgnoresNonFiles()
{
    QMimeData data;
    data.setText("just text");
    // The address ends in ".gif", a listed type, so it is refused for not being a local file and
    // not for its extension.
    data.setUrls({QUrl("https://example.invalid/x.gif")});
    QVERIFY(!DeliverDrop(m_form, &data)); // nothing local: the window refuses the drag
    QVERIFY(m_started.isEmpty());
    QVERIFY(Shared().FileToOpen.isEmpty());
}

void TestOpening::namesThatAreNotUtf8OpenByTheirBytes()
{
    // Names from another system: a file and a folder in Latin-1.
    fx->files.dir("docs");
    const QByteArray docs = QFile::encodeName(fx->files.path("docs"));
    // The second literal is split because "d" is a hex digit: written in one piece, the escape
    // would read on as \xE9d. In the first literal the dot ends the escape.
    const QByteArray file = docs + "/caf\xE9.txt", folder = docs + "/bad\xE9"
                                                                   "dir";
    QCOMPARE(mkdir(folder.constData(), 0755), 0);
    // Created with plain system calls, so the bytes reach the disk as they are, without a trip
    // through QString. The folder must exist before its inner file.
    for (const QByteArray &f : {file, folder + "/inner.txt"}) {
        const int fd = ::open(f.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }

    // Listed, shown with a replacement character, and opened by its own bytes.
    FileListBox *list = m_form->fileList();
    QCOMPARE(list->setPath(DecodeFileName(docs)), 0);
    QCOMPARE(list->fileCount(), 1);
    QCOMPARE(EncodeFileName(list->fileName(0)), QByteArray("caf\xE9.txt"));
    // The text on screen may lose the byte, but the check above shows that the name behind it
    // still encodes back to the original.
    QCOMPARE(list->model()->index(0, 0).data().toString(), QString("caf\uFFFD.txt"));
    list->setListIndex(0);
    emit list->dblClick();
    QCOMPARE(editor->waitForRawArguments(), QList<QByteArray>{file});

    // Dropped from a file manager, whose URL percent-encodes the bytes.
    editor->reset();
    // The recorder was reset first, because the double-click left the same argument behind and
    // would satisfy the next check by itself.
    QMimeData data;
    // Only "/" is kept as it is, so byte E9 becomes "%E9" and the URL is plain ASCII, which makes
    // fromLatin1 lossless.
    data.setUrls({QUrl("file://" + QString::fromLatin1(file.toPercentEncoding("/")))});
    QVERIFY(DeliverDrop(m_form, &data));
    QCOMPARE(editor->waitForRawArguments(), QList<QByteArray>{file});

    // The folder can be entered, and what it holds is listed.
    auto *dirs = m_form->findChild<DirectoryListBox *>("Dir1");
    QVERIFY(dirs);
    QCOMPARE(dirs->setPath(DecodeFileName(folder)), 0);
    // Only the folder list was given a path. That the file list now has it too shows that the two
    // are connected.
    QCOMPARE(EncodeFileName(list->path()), folder);
    QCOMPARE(list->fileName(0), QString("inner.txt"));
}

void TestOpening::byteOrderMarkNamesOpenThemselves()
{
    // Two names that differ only by a byte-order mark at the start.
    const QByteArray docs = QFile::encodeName(fx->files.dir("docs"));
    const QByteArray marked = docs + "/\xEF\xBB\xBFnotes.txt", plain = docs + "/notes.txt";
    const QByteArray batch = docs + "/\xEF\xBB\xBFgo.bat";
    for (const QByteArray &f : {marked, plain, batch}) {
        // Mode 0755 and the "#!/bin/sh" line let the batch file start as a program at the end of
        // this test.
        const int fd = ::open(f.constData(), O_CREAT | O_WRONLY, 0755);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "#!/bin/sh\n", 10), 10);
        ::close(fd);
    }
    FileListBox *list = m_form->fileList();
    QCOMPARE(list->setPath(DecodeFileName(docs)), 0);
    QCOMPARE(list->fileCount(), 3);
    for (int row = 0; row < list->fileCount(); ++row) {
        const QByteArray expected = list->filePath(row).localBytes();
        // Checks that a name survives as text: turned back into bytes, it must equal the path
        // without the folder and its slash, mark included.
        QCOMPARE(FilePath::fromText(list->fileName(row)).localBytes(),
                 expected.mid(docs.size() + 1));
        // Left out here because this loop expects the editor. It is started as itself further
        // down.
        if (expected == batch)
            continue;
        editor->reset();
        list->setListIndex(row);
        emit list->dblClick();
        QCOMPARE(editor->waitForRawArguments(), QList<QByteArray>{expected});
    }
    // A batch file run as itself is the marked one, not a look-alike.
    Shared().BatchMode = BatchFiles::Run;
    QList<QByteArray> ran;
    ProgramStartWatch watch(
        [&](const QString &program, const QStringList &) { ran << EncodeFileName(program); });
    // Looked up by bytes, so the test does not depend on where the list sorts a name that starts
    // with the mark.
    const int row = [&] {
        for (int i = 0; i < list->fileCount(); ++i)
            if (list->filePath(i).localBytes() == batch)
                return i;
        return -1;
    }();
    list->setListIndex(row);
    emit list->dblClick();
    QCOMPARE(ran, QList<QByteArray>{batch});
}

void TestOpening::startFailureIsTold_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("name");
    QTest::newRow("double-click, helper") << "click"
                                          << "a.txt";
    QTest::newRow("drop, helper") << "drop"
                                  << "a.txt";
    QTest::newRow("double-click, batch file") << "click"
                                              << "go.bat";
    QTest::newRow("drop, batch file") << "drop"
                                      << "go.bat";
}

void TestOpening::startFailureIsTold()
{
    QFETCH(QString, route);
    QFETCH(QString, name);
    // A helper and a batch file that are there but may not be run.
    const QString helper =
        fx->files.file("bin/not-executable", "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner);
    fx->useHelpers(viewer->path(), helper);
    Shared().BatchMode = name.endsWith(".bat") ? BatchFiles::Run : BatchFiles::Edit;
    // Readable but not executable, so running it as a batch file fails for the same reason as the
    // helper does.
    const QString file = fx->files.file("docs/" + name, "#!/bin/sh\n", QFile::ReadOwner);
    if (route == "drop") {
        drop({file});
    } else {
        FileListBox *list = m_form->fileList();
        QCOMPARE(list->setPath(fx->files.path("docs")), 0);
        list->setListIndex(0);
        emit list->dblClick();
    }
    QVERIFY(m_started.isEmpty());
    QCOMPARE(fx->boxes.size(), 1);
    const MessageBoxRequest &box = fx->boxes.first();
    // The message names whatever was to be started: the file itself when batch files are run,
    // otherwise the helper. A dropped "go.bat" is thus blamed by its own path, while "a.txt"
    // blames the helper.
    const QString program = Shared().BatchMode == BatchFiles::Run ? file : helper;
    QCOMPARE(box.text, program + " cannot be started: " + ErrnoText(EACCES) + ".");
    QCOMPARE(box.title, QString("Error"));
    QCOMPARE(box.icon, QMessageBox::Warning);
}

void TestOpening::helperNotSetUpIsTold()
{
    fx->useHelpers("", "", "");
    const QString gif = fx->files.file("in/a.gif"), txt = fx->files.file("in/b.txt"),
                  zip = fx->files.file("in/c.zip");
    drop({gif, txt, zip});
    QVERIFY(m_started.isEmpty());
    QStringList told;
    for (const MessageBoxRequest &box : fx->boxes)
        told << box.text;
    // Three messages in drop order: one helper that is not set up does not keep the remaining
    // files from being tried, and each type names its own kind of program.
    QCOMPARE(told, (QStringList{"No graphics viewer is set up: choose one in Options / Setup.",
                                "No text editor is set up: choose one in Options / Setup.",
                                "No archiver is set up: choose one in Options / Setup."}));
}

// The full QTEST_MAIN is needed because widgets require a QApplication. The moc file is included
// since the class with Q_OBJECT lives in this source file.
QTEST_MAIN(TestOpening)
#include "tst_opening.moc"
