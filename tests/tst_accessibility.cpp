// SPDX-License-Identifier: MIT
#include "browser/form1.h"
#include "controls/directorylistbox.h"
#include "controls/windows.h"
#include "dialogs/aboutscreen.h"
#include "dialogs/question.h"
#include "fixture.h"
#include "search/winseek.h"
#include "setup/browse.h"
#include "setup/setup.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

QString accessibleName(QWidget *w)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

// The controls a person uses, as the window shows them now.
QList<QWidget *> usedControls(QWidget *window)
{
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

QWidget *open(const QString &which)
{
    if (which == "main")
        return ShowWindow<Form1>();
    if (which == "setup")
        return ShowWindow<SETUP>();
    if (which == "graphics picker")
        return ShowWindow<GBROWSE>();
    if (which == "editor picker")
        return ShowWindow<TXBROWSE>();
    if (which == "archiver picker")
        return ShowWindow<ABROWSE>();
    if (which == "question")
        return ShowWindow<question>();
    if (which == "about")
        return ShowWindow<ABOUTSCREEN>();
    return ShowWindow<WinSeek>();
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

private:
    std::unique_ptr<WindowFixture> fx;
};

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
    QWidget *w = open(window);
    if (window == "search results") {
        fx->files.file("r/a.txt");
        auto *search = static_cast<WinSeek *>(w);
        search->findChild<QLineEdit *>("txtSearchSpec")->setText("*.txt");
        search->findChild<DirectoryListBox *>("dirList")->setPath(fx->files.path("r"));
        Click(search, "cmdSearch");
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
    QWidget *w = open(window);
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

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
