// SPDX-License-Identifier: MIT
#include "browser/browserwindow.h"
#include "controls/directorylistbox.h"
#include "controls/filelistbox.h"
#include "controls/longlistbox.h"
#include "controls/windows.h"
#include "dialogs/aboutbox.h"
#include "dialogs/unknowntypequestion.h"
#include "fixture.h"
#include "search/searchwindow.h"
#include "searching.h"
#include "setup/helperpicker.h"
#include "setup/setupdialog.h"
#include "windowsbyname.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTest>

namespace {

// A widget without an accessible interface gives an empty string, which the naming test counts as
// having no name.
QString accessibleName(QWidget *w)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

// The controls a person uses, as the window shows them now.
QList<QWidget *> usedControls(QWidget *window)
{
    // findChildren goes through the whole tree, including windows owned by this one, so the test
    // on w->window() keeps their controls out. isVisibleTo asks whether a control would show along
    // with the window, so a control on a hidden panel is left out. Direct children of a combo box,
    // such as an editable one's line edit, count as part of the box.
    QList<QWidget *> controls;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const bool used = qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractItemView *>(w) ||
                          qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractButton *>(w);
        // A combo box's own popup list is part of the box.
        if (used && w->isVisibleTo(window) && !qobject_cast<QComboBox *>(w->parentWidget()) &&
            w->window() == window)
            controls.append(w);
    }
    return controls;
}

// What the windows tell a screen reader while it is on: every event, with
// the time it came and what its object was called then.
struct HeardEvent
{
    QAccessible::Event type;
    QObject *object;
    int child;
    QString name;
    qint64 at;
    QAccessible::Role role;
};

class Listening
{
public:
    Listening()
    {
        s_heard = &heard;
        s_clock.start();
        QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
            QAccessibleInterface *face = event->accessibleInterface();
            s_heard->append({event->type(), event->object(), event->child(),
                             face ? face->text(QAccessible::Name) : QString(), s_clock.elapsed(),
                             face ? face->role() : QAccessible::NoRole});
        });
        QAccessible::setActive(true);
    }
    qint64 clock() const { return s_clock.elapsed(); }
    ~Listening()
    {
        QAccessible::installUpdateHandler(nullptr);
        QAccessible::setActive(false);
        s_heard = nullptr;
    }
    QList<HeardEvent> heard;

private:
    static inline QList<HeardEvent> *s_heard = nullptr;
    static inline QElapsedTimer s_clock;
};

// Runs a whole search and returns the window once it has ended. Whether PressSearch ran out of
// time is not passed on, so callers judge by the results they compare. Unlike SearchIn, it leaves
// the drive list as it is.
SearchWindow *searchFor(const WindowFixture &fx, const QString &folder, const QString &pattern)
{
    auto *w = ShowWindow<SearchWindow>();
    w->findChild<QLineEdit *>("txtSearchSpec")->setText(pattern);
    w->findChild<DirectoryListBox *>("dirList")->setPath(fx.files.path(folder));
    PressSearch(w);
    return w;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void init() { fx = std::make_unique<WindowFixture>(); }
    void cleanup()
    {
        CloseAllWindows();
        QTest::qWait(0);
        fx.reset();
    }
    void everyControlIsNamedAndOnTheTabChain_data();
    void everyControlIsNamedAndOnTheTabChain();
    void namesAreTheWindowsOwnWords_data();
    void namesAreTheWindowsOwnWords();
    void windowsSayWhatTheyAreAndHeadingsAreReadOnce_data();
    void windowsSayWhatTheyAreAndHeadingsAreReadOnce();
    void directoryListTellsOpenFoldersFromSubfolders();
    void questionSaysWhichFile();
    void foundFilesAreAListOfPaths();
    void fileListTellsWhichFileIsHighlighted();
    void countIsSpokenNowAndThenAndAtTheEnd();
    void aLongListOffersTheRowsInSight();
    void menusAreReadEntryByEntry();

private:
    std::unique_ptr<WindowFixture> fx;
};

namespace {
// Every text a screen reader reads in a window: the names of what it can see.
void readTexts(QAccessibleInterface *face, QStringList &texts)
{
    // An invisible item ends the walk there, so nothing below it is read either. The null test
    // covers a child index for which the interface has nothing to give.
    if (!face || face->state().invisible)
        return;
    // Only static text is gathered, but the walk goes on below items of other roles. Repeats are
    // kept, because the caller counts how often a heading occurs.
    if (face->role() == QAccessible::StaticText)
        texts << face->text(QAccessible::Name);
    for (int i = 0; i < face->childCount(); ++i)
        readTexts(face->child(i), texts);
}
} // namespace

void TestAccessibility::windowsSayWhatTheyAreAndHeadingsAreReadOnce_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("headings"); // each read exactly once
    QTest::newRow("main") << "main" << int(QAccessible::Window) << QStringList{};
    QTest::newRow("search") << "search criteria" << int(QAccessible::Dialog) << QStringList{};
    QTest::newRow("setup") << "setup" << int(QAccessible::Dialog)
                           << QStringList{"Graphics Browser:", "Text Editor:",
                                          "Archiver Program: (WINZIP, etc.)"};
    QTest::newRow("question") << "question" << int(QAccessible::Dialog) << QStringList{};
    QTest::newRow("a helper picker")
        << "editor picker" << int(QAccessible::Dialog) << QStringList{};
    QTest::newRow("about") << "about" << int(QAccessible::Dialog) << QStringList{"THE TRAWLER"};
}

void TestAccessibility::windowsSayWhatTheyAreAndHeadingsAreReadOnce()
{
    QFETCH(QString, window);
    QFETCH(int, role);
    QFETCH(QStringList, headings);
    QWidget *w = ShowWindowNamed(window);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
    QVERIFY(face);
    // A dialog or a frame, not a bare panel ("filler").
    QCOMPARE(int(face->role()), role);
    QStringList texts;
    readTexts(face, texts);
    for (const QString &heading : headings)
        QVERIFY2(texts.count(heading) == 1, qPrintable(heading + " in: " + texts.join(" | ")));
}

void TestAccessibility::directoryListTellsOpenFoldersFromSubfolders()
{
    fx->files.file("top/inner/x.txt");
    auto *dirs = Control<DirectoryListBox>(ShowWindowNamed("main"), "Dir1");
    QCOMPARE(dirs->setPath(fx->files.path("top")), 0);
    const QAbstractItemModel *model = dirs->model();
    const int last = model->rowCount() - 1;
    // The open folders, root first, each with its level; then the subfolders.
    QCOMPARE(model->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(),
             QString("open folder, level 1"));
    QCOMPARE(model->index(last - 1, 0).data(Qt::AccessibleDescriptionRole).toString(),
             QString("open folder, level %1").arg(last));
    QCOMPARE(model->index(last, 0).data(Qt::AccessibleDescriptionRole).toString(),
             QString("subfolder"));
}

void TestAccessibility::questionSaysWhichFile()
{
    const QString file = fx->files.file("docs/letter.wpd");
    BrowserWindow *main = static_cast<BrowserWindow *>(ShowWindowNamed("main"));
    main->fileList()->setPath(fx->files.path("docs"));
    main->fileList()->setListIndex(0);
    emit main->fileList()->dblClick();
    auto *q = LoadedWindow<UnknownTypeQuestion>();
    QVERIFY(q);
    QCOMPARE(q->windowTitle(), QString("View?")); // the design's own words stay
    QCOMPARE(QAccessible::queryAccessibleInterface(q)->text(QAccessible::Description),
             QString("Which helper should open %1?").arg(file));
}

void TestAccessibility::everyControlIsNamedAndOnTheTabChain_data()
{
    QTest::addColumn<QString>("window");
    for (const char *w : {"main", "search criteria", "search results", "setup", "graphics picker",
                          "editor picker", "archiver picker", "question", "about"})
        QTest::newRow(w) << w;
}

void TestAccessibility::everyControlIsNamedAndOnTheTabChain()
{
    QFETCH(QString, window);
    QWidget *w = ShowWindowNamed(window);
    if (window == "search results") {
        fx->files.file("r/a.txt");
        auto *search = static_cast<SearchWindow *>(w);
        search->findChild<QLineEdit *>("txtSearchSpec")->setText("*.txt");
        search->findChild<DirectoryListBox *>("dirList")->setPath(fx->files.path("r"));
        QVERIFY(PressSearch(search));
    }
    const QList<QWidget *> controls = usedControls(w);
    QVERIFY(!controls.isEmpty());
    // Walking the Tab order from the first control reaches every one of them.
    QSet<QWidget *> reached;
    QWidget *at = controls.first();
    for (int i = 0; i < 200; ++i, at = at->nextInFocusChain()) {
        if ((at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(w) && at->isEnabled())
            reached.insert(at);
    }
    // And nothing but controls: a bare panel is a stop that says nothing.
    for (QWidget *r : std::as_const(reached))
        QVERIFY2(r->metaObject() != &QWidget::staticMetaObject,
                 qPrintable(r->objectName() + ", a bare panel, is a Tab stop"));
    for (QWidget *c : controls) {
        QVERIFY2(!accessibleName(c).isEmpty(), qPrintable(c->objectName() + " has no name"));
        if (c->isEnabled())
            QVERIFY2(reached.contains(c), qPrintable(c->objectName() + " is not reached by Tab"));
    }
}

void TestAccessibility::namesAreTheWindowsOwnWords_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("pattern") << "main"
                             << "Text1"
                             << "Pattern";
    QTest::newRow("drives") << "main"
                            << "Drive1"
                            << "Drives";
    QTest::newRow("directories") << "main"
                                 << "Dir1"
                                 << "Directories";
    QTest::newRow("files") << "main"
                           << "File1"
                           << "Files";
    QTest::newRow("type box") << "main"
                              << "Combo1"
                              << "List Files by Type";
    // A label has no other label to name it: its name is the text it shows, here and in the
    // "count" row below.
    QTest::newRow("status line reads its text") << "main"
                                                << "Label2"
                                                << "Double-Click on a file to View it.";
    QTest::newRow("search criteria") << "search"
                                     << "txtSearchSpec"
                                     << "Search Criteria";
    QTest::newRow("search drives") << "search"
                                   << "drvList"
                                   << "Drives";
    QTest::newRow("found files") << "search"
                                 << "lstFoundFiles"
                                 << "Files Found";
    QTest::newRow("count") << "search"
                           << "lblCount"
                           << "Files Found: 0";
    QTest::newRow("search button") << "search"
                                   << "cmdSearch"
                                   << "Search";
    QTest::newRow("setup box") << "setup"
                               << "Text2"
                               << "Text Editor";
    QTest::newRow("setup browse") << "setup"
                                  << "Command3"
                                  << "Browse for the Archiver Program";
}

void TestAccessibility::namesAreTheWindowsOwnWords()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QWidget *w = ShowWindowNamed(window);
    QWidget *c = Control<QWidget>(w, qPrintable(control));
    if (!qobject_cast<QComboBox *>(c)) {
        QCOMPARE(accessibleName(c), name);
        return;
    }
    // On Linux the toolkit names a combo box by its entry and gives its label
    // through a labelled-by relation.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(c);
    const auto labels = face->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), name);
}

void TestAccessibility::fileListTellsWhichFileIsHighlighted()
{
    // The file list places its rows itself: a screen reader must still be
    // told the highlighted row by its number, and find it there.
    fx->files.file("docs/a.txt");
    fx->files.file("docs/b.txt");
    fx->files.file("docs/c.txt");
    Listening screenReader;
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
    auto *main = static_cast<BrowserWindow *>(ShowWindowNamed("main"));
    FileListBox *files = main->fileList();
    files->setPath(fx->files.path("docs"));
    QCOMPARE(files->fileCount(), 3);
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    files->setFocus();
    QTRY_VERIFY(files->hasFocus());
    screenReader.heard.clear();
    files->setListIndex(2);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(files);
    QCOMPARE(face->role(), QAccessible::List);
    for (const QAccessible::Event type : {QAccessible::Focus, QAccessible::SelectionAdd}) {
        const auto told =
            std::find_if(screenReader.heard.begin(), screenReader.heard.end(),
                         [&](const HeardEvent &e) { return e.type == type && e.object == files; });
        QVERIFY(told != screenReader.heard.end());
        QCOMPARE(told->child, 2);
    }
    QAccessibleInterface *item = face->child(2);
    QVERIFY(item);
    QCOMPARE(item->text(QAccessible::Name), QString("c.txt"));
    QCOMPARE(face->childAt(item->rect().center().x(), item->rect().center().y()), item);
}

void TestAccessibility::foundFilesAreAListOfPaths()
{
    // Each found file is one list item that reads as its path: no column
    // header, no row numbers, no cells.
    fx->files.file("r/a.txt");
    fx->files.file("r/s/b.txt");
    fx->files.file("r/s/c.txt");
    Listening screenReader;
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
    SearchWindow *w = searchFor(*fx, "r", "*.txt");
    auto *list = Control<LongListBox>(w, "lstFoundFiles");
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(list);
    QCOMPARE(face->role(), QAccessible::List);
    QVERIFY(!face->tableInterface());
    // The order is part of the check: files of the subfolder "s" come before those of "r" itself.
    const QStringList paths{fx->files.path("r/s/b.txt"), fx->files.path("r/s/c.txt"),
                            fx->files.path("r/a.txt")};
    QCOMPARE(face->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *item = face->child(i);
        QCOMPARE(item->role(), QAccessible::ListItem);
        QCOMPARE(item->text(QAccessible::Name), paths.at(i));
        QCOMPARE(item->parent(), face);
        QCOMPARE(face->indexOfChild(item), i);
        QCOMPARE(face->child(i), item); // the same item each time it is asked for
    }
    QVERIFY(!face->child(3));

    // Moving the highlight tells of the item it moved to.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    screenReader.heard.clear();
    list->setListIndex(1);
    const auto focus = std::find_if(
        screenReader.heard.begin(), screenReader.heard.end(),
        [&](const HeardEvent &e) { return e.type == QAccessible::Focus && e.object == list; });
    QVERIFY(focus != screenReader.heard.end());
    QCOMPARE(focus->child, 1);
    QCOMPARE(face->child(focus->child)->text(QAccessible::Name), paths.at(1));
    QVERIFY(face->child(1)->state().selected);
    QCOMPARE(face->focusChild(), face->child(1));

    // Reset empties the list; items asked for before are no longer valid.
    QAccessibleInterface *before = face->child(0);
    Click(w, "cmdSearch");
    QCOMPARE(face->childCount(), 0);
    QVERIFY(!before->isValid());
}

void TestAccessibility::countIsSpokenNowAndThenAndAtTheEnd()
{
    // While a search runs the count's spoken name changes at most every
    // CountSpokenMilliseconds (the program's own clock spaces them: a slow
    // machine only spaces them more), not at every batch the label shows,
    // always with its words; at the end it says the final count.
    for (int d = 0; d < 200; ++d)
        for (int f = 0; f < 10; ++f)
            fx->files.file(QString("many/d%1/f%2.txt").arg(d).arg(f));
    Listening screenReader;
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
    SearchWindow::tunings().turnMilliseconds = 0;
    const auto restore = qScopeGuard([] { SearchWindow::tunings().turnMilliseconds = -1; });
    auto *w = ShowWindow<SearchWindow>();
    auto *count = Control<QLabel>(w, "lblCount");
    screenReader.heard.clear();
    const qint64 started = screenReader.clock();
    searchFor(*fx, "many", "*.txt");
    QList<HeardEvent> told;
    QList<HeardEvent> announced; // heard wherever the reader's focus is
    QStringList names;
    for (const HeardEvent &e : std::as_const(screenReader.heard)) {
        if (e.object == count && e.type == QAccessible::NameChanged) {
            told.append(e);
            names << e.name + " at " + QString::number(e.at) + " ms";
        }
        if (e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification) {
            announced.append(e);
            names << "announced " + e.name + " at " + QString::number(e.at) + " ms";
        }
    }
    const QString heard = names.join(", ");
    QVERIFY(!told.isEmpty());
    QCOMPARE(told.last().name, QString("Files Found: 2000"));
    // On the page the words are read once, with the count.
    QStringList texts;
    readTexts(QAccessible::queryAccessibleInterface(w), texts);
    QCOMPARE(texts.filter("Files Found"), QStringList{"Files Found: 2000"});
    for (qsizetype i = 0; i < told.size(); ++i) {
        QVERIFY2(told.at(i).name.startsWith("Files Found: "), qPrintable(heard));
        if (i > 0 && i + 1 < told.size())
            QVERIFY2(told.at(i).at - told.at(i - 1).at >= SearchWindow::CountSpokenMilliseconds,
                     qPrintable(heard));
    }
    // Announced as the search runs, the first once it has run a while, and
    // once at its end, with the final count.
    QVERIFY2(!announced.isEmpty(), qPrintable(heard));
    QCOMPARE(announced.last().name, QString("Files Found: 2000"));
    for (qsizetype i = 0; i + 1 < announced.size(); ++i) {
        const qint64 since = i > 0 ? announced.at(i - 1).at : started;
        QVERIFY2(announced.at(i).at - since >= SearchWindow::CountSpokenMilliseconds,
                 qPrintable(heard));
    }
}

void TestAccessibility::aLongListOffersTheRowsInSight()
{
    // A screen reader walks every item of a list at each key: a long list
    // offers only the rows in sight, numbered among them, each the same
    // item whenever it is in sight.
    for (int f = 0; f < 2000; ++f)
        fx->files.file(QString("docs/f%1.txt").arg(f, 4, 10, QChar('0')));
    Listening screenReader;
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
    auto *main = static_cast<BrowserWindow *>(ShowWindowNamed("main"));
    FileListBox *files = main->fileList();
    files->setPath(fx->files.path("docs"));
    QCOMPARE(files->fileCount(), 2000);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(files);
    const ListBox::RowRange sight = files->rowsOnScreen();
    QCOMPARE(sight.first, 0);
    QVERIFY2(sight.count > 1 && sight.count < 100, qPrintable(QString::number(sight.count)));
    QCOMPARE(face->childCount(), sight.count);
    QCOMPARE(face->child(0)->text(QAccessible::Name), QString("f0000.txt"));
    QVERIFY(!face->child(sight.count));
    QAccessibleInterface *top = face->child(0);

    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    files->setFocus();
    QTRY_VERIFY(files->hasFocus());
    screenReader.heard.clear();
    files->setListIndex(1500);
    const ListBox::RowRange moved = files->rowsOnScreen();
    QVERIFY(moved.first <= 1500 && 1500 < moved.first + moved.count);
    QCOMPARE(face->childCount(), moved.count);
    const auto focus = std::find_if(
        screenReader.heard.begin(), screenReader.heard.end(),
        [&](const HeardEvent &e) { return e.type == QAccessible::Focus && e.object == files; });
    QVERIFY(focus != screenReader.heard.end());
    QCOMPARE(focus->child, 1500 - moved.first);
    QAccessibleInterface *item = face->child(focus->child);
    QCOMPARE(item->text(QAccessible::Name), QString("f1500.txt"));
    QCOMPARE(face->indexOfChild(item), 1500 - moved.first);
    QCOMPARE(face->focusChild(), item);
    QVERIFY(item->state().focused);
    QCOMPARE(face->indexOfChild(top), -1); // out of sight: no longer an item

    files->setListIndex(0);
    QCOMPARE(face->child(0), top); // the same item as before
    QCOMPARE(face->indexOfChild(top), 0);
}

namespace {
// A menu as a screen reader walks it: its role and name, then each entry's
// role and name ("-" for a separator), the entries of a submenu indented.
void readMenu(QAccessibleInterface *face, const QString &indent, QStringList &read)
{
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface *item = face->child(i);
        QVERIFY(item);
        QCOMPARE(item->parent(), face);
        QString name = item->text(QAccessible::Name);
        auto *action = qobject_cast<QAction *>(item->object());
        if (action && !action->shortcut().isEmpty()) // its key, as a reader says it with it
            name += " (" + item->text(QAccessible::Accelerator) + ")";
        read << indent + (item->role() == QAccessible::Separator ? QString("-") : name);
        // A toggle is a check box that says whether it is ticked; an entry
        // that opens a submenu says whether it is open.
        if (item->role() != QAccessible::Separator)
            QCOMPARE(item->role(), action && action->isCheckable() ? QAccessible::CheckBox
                                                                   : QAccessible::MenuItem);
        if (action && action->isCheckable())
            QCOMPARE(item->state().checked, action->isChecked());
        if (action && action->menu() && face->role() == QAccessible::PopupMenu) {
            QVERIFY(item->state().expandable);
            QCOMPARE(item->state().collapsed, !action->menu()->isVisible());
        }
        if (action && action->menu()) {
            QAccessibleInterface *sub = QAccessible::queryAccessibleInterface(action->menu());
            QVERIFY(sub);
            QCOMPARE(sub->role(), QAccessible::PopupMenu);
            readMenu(sub, indent + "  ", read);
        }
    }
}
} // namespace

void TestAccessibility::menusAreReadEntryByEntry()
{
    // Setup, Full Search, the views and the batch-file choice are only in
    // the menus: each menu must read as a menu of named entries.
    fx->files.file("docs/a.txt");
    auto *main = static_cast<BrowserWindow *>(ShowWindowNamed("main"));
    auto *bar = main->findChild<QMenuBar *>();
    QVERIFY(bar);
    QAccessibleInterface *barFace = QAccessible::queryAccessibleInterface(bar);
    QCOMPARE(barFace->role(), QAccessible::MenuBar);
    QStringList read;
    readMenu(barFace, "", read);
    QCOMPARE(read, (QStringList{"Quit (Ctrl+Q)", "Options", "  Setup", "  Full Search (Ctrl+F)",
                                "  View", "    Hidden Files", "    System Files",
                                "  Edit *.BAT files", "  Run *.BAT Files", "About"}));
    auto *options = main->findChild<QMenu *>("mnuOptions");
    QAccessibleInterface *optionsFace = QAccessible::queryAccessibleInterface(options);
    QCOMPARE(optionsFace->role(), QAccessible::PopupMenu);
    QCOMPARE(optionsFace->text(QAccessible::Name), QString("Options"));

    // The file's context menu, as it pops up over the list.
    FileListBox *files = main->fileList();
    files->setPath(fx->files.path("docs"));
    QCOMPARE(files->fileCount(), 1);
    files->setListIndex(0);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4),
                              files->viewport()->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::sendEvent(files->viewport(), &menuKey);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QAccessibleInterface *popupFace = QAccessible::queryAccessibleInterface(popup);
    QCOMPARE(popupFace->role(), QAccessible::PopupMenu);
    read.clear();
    readMenu(popupFace, "", read);
    QCOMPARE(read, (QStringList{"Open", "Copy Path (Ctrl+C)"}));
    popup->close();
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
