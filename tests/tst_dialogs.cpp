// SPDX-License-Identifier: MIT
#include "browser/browserwindow.h"
#include "controls/directorylistbox.h"
#include "controls/drivelistbox.h"
#include "controls/filelistbox.h"
#include "controls/messagebox.h"
#include "controls/windows.h"
#include "dialogs/aboutbox.h"
#include "dialogs/unknowntypequestion.h"
#include "drops.h"
#include "fixture.h"
#include "recorder.h"
#include "system/files/files.h"
#include "windowsbyname.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <QUrl>

namespace {

/// A stand-in for a results window that asks about its selected entry.
class ResultsWindow : public QListWidget, public QuestionSource
{
public:
    // Reads the current row at each call, so the answer follows a selection that changes while the
    // question is open. With no current row the path is empty.
    FilePath questionFile() const override
    {
        return currentItem() ? FilePath::fromText(currentItem()->text()) : FilePath();
    }
};

const QString WarningText = "Trying to load the unknown format into the selected option may "
                            "cause an error if the file is not correct for the application. "
                            "Continue Anyway?";

} // namespace

// Drives the real windows, with two Recorder programs set up as viewer and editor so that a test
// can tell which one was started and with what arguments. Message boxes asked for through the
// fixture are collected in fx->boxes and take the reply given to fx->answer beforehand. Two tests
// remove that responder to work on a real box.
class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void questionLayout();
    void questionFromMainWindowTakesTheFileAtButtonTime_data();
    void questionFromMainWindowTakesTheFileAtButtonTime();
    void questionNoAndCancelStartNothing();
    void questionForADroppedFileUsesTheDroppedPath_data();
    void questionForADroppedFileUsesTheDroppedPath();
    void questionFromAResultsWindowUsesItsEntry();
    void questionWhoseCallerClosedStartsNothing();
    void aboutBox();
    void aMessageBoxIsWideEnoughForItsTitle();
    void aMessageBoxGoesWithItsWindow();
    void smallWindowsAnswerEscapeAndEnter_data();
    void smallWindowsAnswerEscapeAndEnter();

private:
    // Borrowed: init sets it anew for each test, and cleanup closes the window behind it.
    BrowserWindow *m_form = nullptr;
    std::unique_ptr<WindowFixture> fx;
    std::unique_ptr<Recorder> viewer, editor;
};

// The order matters: the helpers are files of the fixture, their paths must be set before the
// window is used, and the folder must be filled before the list reads it.
void TestDialogs::init()
{
    fx = std::make_unique<WindowFixture>();
    viewer = std::make_unique<Recorder>(fx->files, "bin/viewer");
    editor = std::make_unique<Recorder>(fx->files, "bin/editor");
    // In the list other.doc is row 0 and README.XYZ row 1, as the tests below rely on. Plain byte
    // order would be the reverse, since capital letters come before small ones.
    fx->files.file("DOCS/README.XYZ");
    fx->files.file("DOCS/other.doc");
    fx->useHelpers(viewer->path(), editor->path());
    m_form = ShowWindow<BrowserWindow>();
    m_form->fileList()->setPath(fx->files.path("DOCS"));
}

void TestDialogs::cleanup()
{
    // The windows close while the fixture they work with is still there.
    CloseAllWindows();
    fx.reset();
}

void TestDialogs::questionLayout()
{
    m_form->fileList()->setListIndex(0);
    // Emitting the signal runs the same slots as a double-click, without depending on where the
    // row is drawn.
    emit m_form->fileList()->dblClick();
    UnknownTypeQuestion *q = LoadedWindow<UnknownTypeQuestion>();
    QVERIFY(q);
    QCOMPARE(q->windowTitle(), QString("View?"));
    QCOMPARE(q->size(), QSize(145, 112));
    QCOMPARE(q->pos(), QPoint(243, 212));
    QCOMPARE(Control<QPushButton>(q, "Command1")->text(), QString("Text Editor"));
    QCOMPARE(Control<QPushButton>(q, "Command2")->text(), QString("Graphic Viewer"));
    QCOMPARE(Control<QPushButton>(q, "Command3")->text(), QString("&Cancel"));
    // A second unlisted file brings the same dialog forward.
    emit m_form->fileList()->dblClick();
    QCOMPARE(LoadedWindow<UnknownTypeQuestion>(), q);
}

// The row is named after the button's caption, while the column holds the object name by which the
// button is looked up.
void TestDialogs::questionFromMainWindowTakesTheFileAtButtonTime_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Text Editor") << "Command1";
    QTest::newRow("Graphic Viewer") << "Command2";
}

void TestDialogs::questionFromMainWindowTakesTheFileAtButtonTime()
{
    QFETCH(QString, button);
    FileListBox *list = m_form->fileList();
    list->setListIndex(1);
    QCOMPARE(list->highlightedFileName(), QString("README.XYZ"));
    emit list->dblClick();
    UnknownTypeQuestion *q = LoadedWindow<UnknownTypeQuestion>();
    QVERIFY(q);
    // The selection changes while the question is open: the answer concerns the new one.
    list->setListIndex(0);
    // The reply has to be set before the click, because the warning is asked for while the click
    // is being handled.
    fx->answer(QMessageBox::Yes);
    Click(q, qPrintable(button));

    QCOMPARE(fx->boxes.size(), 1);
    const MessageBoxRequest &box = fx->boxes.first();
    QCOMPARE(box.title, QString("WARNING"));
    QCOMPARE(box.text, WarningText);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.defaultButton, QMessageBox::Yes);

    const QString chosen = fx->files.path("DOCS/other.doc");
    // Command1 belongs to the editor and Command2 to the viewer. The one not chosen is kept too,
    // to show at the end that it was left alone.
    Recorder *helper = button == "Command1" ? editor.get() : viewer.get();
    Recorder *other = button == "Command1" ? viewer.get() : editor.get();
    // The helper is a separate process, so its report has to be waited for. A list of one entry
    // also shows that it got no further argument.
    QCOMPARE(helper->waitForArguments(), QStringList{chosen});
    QCOMPARE(Shared().FileToOpen.text(), chosen);
    QVERIFY(!LoadedWindow<UnknownTypeQuestion>());
    QVERIFY(other->staysIdle());
}

void TestDialogs::questionNoAndCancelStartNothing()
{
    m_form->fileList()->setListIndex(0);
    emit m_form->fileList()->dblClick();
    fx->answer(QMessageBox::No);
    // Answering No to the warning closes the question as well, which is why the next step has to
    // ask again.
    Click(LoadedWindow<UnknownTypeQuestion>(), "Command1");
    QCOMPARE(fx->boxes.size(), 1);
    QVERIFY(!LoadedWindow<UnknownTypeQuestion>());

    emit m_form->fileList()->dblClick();
    Click(LoadedWindow<UnknownTypeQuestion>(), "Command3");
    QCOMPARE(fx->boxes.size(), 1); // Cancel shows no warning
    QVERIFY(!LoadedWindow<UnknownTypeQuestion>());

    // Enter on the focused button presses it, as Space does.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        emit m_form->fileList()->dblClick();
        auto *question = LoadedWindow<UnknownTypeQuestion>();
        auto *cancel = Control<QPushButton>(question, "Command3");
        cancel->setFocus();
        // focusWidget() is the child of the question that holds its focus, or null if none does.
        // The button itself then takes the key.
        QTest::keyClick(question->focusWidget() ? question->focusWidget() : cancel, key);
        QVERIFY(!LoadedWindow<UnknownTypeQuestion>());
    }
    // Still the one box from the first part: neither Cancel by mouse nor the two key presses asked
    // for a warning.
    QCOMPARE(fx->boxes.size(), 1);
    QVERIFY(editor->staysIdle() && !viewer->ran());
}

void TestDialogs::questionForADroppedFileUsesTheDroppedPath_data()
{
    QTest::addColumn<bool>("starts");
    QTest::newRow("the viewer starts") << true;
    QTest::newRow("the viewer cannot start") << false;
}

void TestDialogs::questionForADroppedFileUsesTheDroppedPath()
{
    QFETCH(bool, starts);
    // Without an execute bit the start fails with EACCES, even for the superuser. The viewer's
    // path stays set, so the program gets as far as trying.
    if (!starts)
        QVERIFY(QFile::setPermissions(viewer->path(), QFile::ReadOwner | QFile::WriteOwner));
    const QString dropped = fx->files.file("elsewhere/letter.wpd");
    m_form->fileList()->setListIndex(0); // whatever the list shows
    QMimeData data;
    // The file lies outside the folder on show, so its path cannot come from the list: row 0 there
    // would give DOCS/other.doc.
    data.setUrls({QUrl::fromLocalFile(dropped)});
    QVERIFY(DeliverDrop(m_form, &data));
    UnknownTypeQuestion *q = LoadedWindow<UnknownTypeQuestion>();
    QVERIFY(q);
    fx->answer(QMessageBox::Yes);
    Click(q, "Command2");
    if (starts) {
        QCOMPARE(viewer->waitForArguments(), QStringList{dropped});
        // The checks below concern the viewer that cannot start.
        return;
    }
    QVERIFY(viewer->staysIdle());
    QCOMPARE(fx->boxes.size(), 2); // the warning, then why nothing opened
    QCOMPARE(fx->boxes.last().text,
             viewer->path() + " cannot be started: " + ErrnoText(EACCES) + ".");
    QCOMPARE(fx->boxes.last().title, QString("Error"));
    // Polled, as the question may still be closing when the click returns.
    QTRY_VERIFY(!LoadedWindow<UnknownTypeQuestion>());
}

void TestDialogs::questionFromAResultsWindowUsesItsEntry()
{
    ResultsWindow results;
    results.addItems({"/data/first.xyz", "/data/second one.xyz"});
    // The window lives on the stack, so closing it must not delete it. The attribute is set again
    // below for the lookup, and taken back before the test ends.
    results.setAttribute(Qt::WA_DeleteOnClose, false);
    results.show();
    results.setCurrentRow(0);
    // A loaded search window for the lookup: its identity, as a caller sets it.
    results.setAttribute(Qt::WA_DeleteOnClose, true);
    // The same object is passed twice, being both a widget and a QuestionSource.
    WindowDirectory::enterSearch(&results, &results);
    SharedState &s = Shared();
    // An object with two base classes can have a different address for each, so the cast makes
    // sure that the identity is taken from the QWidget part.
    s.SearchWindowHandle = IdentityOf(static_cast<QWidget *>(&results));
    // ShowQuestion takes no argument: who is asking has to be set here before the call.
    s.QuestionCaller = s.SearchWindowHandle;
    ShowQuestion();
    // The question was asked on the first entry and is answered on the second, which is the one
    // that must open. The blank in its name must not split the argument.
    results.setCurrentRow(1);
    fx->answer(QMessageBox::Yes);
    Click(LoadedWindow<UnknownTypeQuestion>(), "Command1");
    QCOMPARE(editor->waitForArguments(), QStringList{"/data/second one.xyz"});
    results.setAttribute(Qt::WA_DeleteOnClose, false);
    results.hide();
}

void TestDialogs::questionWhoseCallerClosedStartsNothing()
{
    m_form->fileList()->setListIndex(0);
    emit m_form->fileList()->dblClick();
    // Fetched before the main window closes. The question outlives its caller, and its button must
    // then close it without a warning and without starting anything.
    UnknownTypeQuestion *q = LoadedWindow<UnknownTypeQuestion>();
    m_form->close();
    Click(q, "Command1");
    QVERIFY(fx->boxes.isEmpty());
    QVERIFY(!LoadedWindow<UnknownTypeQuestion>());
    QVERIFY(editor->staysIdle());
}

void TestDialogs::aboutBox()
{
    QAction *about = Control<QAction>(m_form, "mnuAbout");
    about->trigger();
    // The second request must find the box that is already open, so the count below stays at one.
    about->trigger();
    int boxes = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        boxes += qobject_cast<AboutBox *>(w) && w->isVisible();
    QCOMPARE(boxes, 1);
    AboutBox *box = LoadedWindow<AboutBox>();
    QCOMPARE(box->windowTitle(), QString("About"));
    QCOMPARE(box->size(), QSize(304, 201));
    QCOMPARE(box->pos(), QPoint(163, 125));
    auto *blue = Control<QLabel>(box, "Label1");
    auto *black = Control<QLabel>(box, "Label2");
    QCOMPARE(blue->text(), QString("THE TRAWLER"));
    QCOMPARE(black->pos().y() - blue->pos().y(), 2);
    // Later children are drawn over earlier ones. With Label1 two pixels higher and later in the
    // order, Label2 shows beneath it like a shadow.
    QVERIFY(box->findChild<QWidget *>("Panel3D1")->children().indexOf(blue) >
            box->findChild<QWidget *>("Panel3D1")->children().indexOf(black));
    for (const char *line : {"Label3", "Label5", "Label8"})
        QVERIFY(!Control<QLabel>(box, line)->text().isEmpty());
    QCOMPARE(Control<QLabel>(box, "Label8")->palette().color(QPalette::WindowText),
             QColor(255, 0, 0));
    QVERIFY(Control<QLabel>(box, "Label5")->font().italic());

    const QString dir = m_form->fileList()->path();
    Click(box, "aboutOK");
    QVERIFY(!LoadedWindow<AboutBox>());
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_form->fileList()->path(), dir);
}

void TestDialogs::aMessageBoxIsWideEnoughForItsTitle()
{
    // A short text under the program's title: the box alone would be
    // narrower than the title, which the window manager then cuts.
    SetMessageBoxResponder({});
    int width = 0, needed = 0;
    // ShowMessageBox does not return until the box closes, so the measuring has to be done by a
    // timer that fires inside that wait.
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Both widths are taken before done() closes the box and ends the wait.
        width = box->width();
        needed = TitleWidth(box);
        box->done(QMessageBox::Ok);
    });
    look.start(10);
    ShowMessageBox(nullptr, {"Hi", "The Trawler v1.5", QMessageBox::Warning, QMessageBox::Ok});
    // Shows that the timer did measure a box: with both values still 0 the comparison below would
    // pass by itself.
    QVERIFY(needed > 0);
    QVERIFY2(width >= needed, qPrintable(QString("%1 < %2").arg(width).arg(needed)));
}

void TestDialogs::aMessageBoxGoesWithItsWindow()
{
    // The window under a box goes while the box waits (a Quit from another
    // window, say): the box goes with it, and the wait ends.
    SetMessageBoxResponder({});
    auto *window = new QWidget;
    window->show();
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The captured pointer is also the mark that the window has been dealt with: once it is
        // null, later ticks do nothing.
        if (box && box->isVisible() && window) {
            // Deferred, so that the window is destroyed from the event loop after this slot has
            // returned.
            window->deleteLater();
            window = nullptr;
        }
    });
    look.start(10);
    // NoButton tells the caller that the wait ended without a choice.
    QCOMPARE(ShowMessageBox(window, {"Hi", "The Trawler v1.5"}), QMessageBox::NoButton);
    QVERIFY(!window);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestDialogs::smallWindowsAnswerEscapeAndEnter_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("answer"); // its Cancel, or the OK of a window that only tells
    QTest::addColumn<QString>("key");
    // Each window is paired with the object name of its closing button. Six windows and three keys
    // make 18 rows, such as "about: Escape".
    const QList<std::pair<const char *, const char *>> windows = {
        {"setup", "Command4"},         {"graphics picker", "Command1"},
        {"editor picker", "Command1"}, {"archiver picker", "Command1"},
        {"question", "Command3"},      {"about", "aboutOK"}};
    for (const auto &[window, answer] : windows)
        for (const char *key : {"Escape", "Enter on the button", "Return on the button"})
            QTest::newRow(qPrintable(QString("%1: %2").arg(window, key)))
                << QString(window) << QString(answer) << QString(key);
}

void TestDialogs::smallWindowsAnswerEscapeAndEnter()
{
    // As on the desktop the program was made for: Escape is the Cancel (or
    // the OK of a window that only tells), and Enter presses the focused
    // button, as Space does. The window closes either way.
    QFETCH(QString, window);
    QFETCH(QString, answer);
    QFETCH(QString, key);
    // Becomes null if the window is deleted on closing, so the last check can accept a deleted
    // window as well as a hidden one.
    const QPointer<QWidget> w = ShowWindowNamed(window);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto *button = Control<QPushButton>(w, qPrintable(answer));
    if (key == "Escape") {
        // Sent to whatever has the focus when the window opens, not to the button: Escape has to
        // work from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
        button->setFocus();
        QCOMPARE(QApplication::focusWidget(), button);
        // Qt has two codes for the key: Key_Enter with the keypad modifier is the one on the
        // number pad, Key_Return the one on the main block.
        QTest::keyClick(button, key.startsWith("Enter") ? Qt::Key_Enter : Qt::Key_Return,
                        key.startsWith("Enter") ? Qt::KeypadModifier : Qt::NoModifier);
    }
    QTRY_VERIFY(!w || !w->isVisible());
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
