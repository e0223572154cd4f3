// SPDX-License-Identifier: MIT
#include "recorder.h"
#include "shared/fileopening.h"
#include "shared/filetypes.h"
#include "shared/sharedroutines.h"
#include "shared/sharedstate.h"
#include "system/files/files.h"
#include "system/names/filenames.h"
#include "system/programs/programs.h"

#include <QProcess>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {
FilePath P(const QString &text)
{
    return FilePath::fromText(text);
}
} // namespace

// Checks how a helper text and a file path become a started program, using real processes that
// record what they receive. The path must reach the helper as one argument, byte for byte, with no
// shell in between, and the helper text is split into program and options only where that cannot
// be mistaken for a path with blanks. When a start fails, the call returns false and gives a
// reason. Other tests turn a command into text and read it back.
class TestPrograms : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and every table row, so helper paths written to the shared state by
    // one test do not reach the next.
    void init() { ResetSharedState(); }
    void fileReachesHelperAsOneArgument_data();
    void fileReachesHelperAsOneArgument();
    void helperPathForms();
    void helperTextSplitsOnlyWhereNoPathCanContinue_data();
    void helperTextSplitsOnlyWhereNoPathCanContinue();
    void emptyOrMissingHelperStartsNothing();
    void sharedRoutinesUseTheirHelper();
    void programWithoutArguments();
    void startFailureSaysWhy_data();
    void startFailureSaysWhy();
    void nameThatIsNotUtf8ReachesTheHelperByteForByte();
    void nulInTheHelperPathStartsNothing();
    void commandLineTextReadsBackAsTheCommand_data();
    void commandLineTextReadsBackAsTheCommand();
};

void TestPrograms::fileReachesHelperAsOneArgument_data()
{
    // These names hold characters that a shell, a URL decoder or an option parser would treat
    // specially. Each must arrive unchanged.
    QTest::addColumn<QString>("name");
    QTest::newRow("blanks") << "my holiday photo.gif";
    QTest::newRow("double quotes") << "say \"hi\".txt";
    QTest::newRow("single quotes") << "it's.txt";
    QTest::newRow("semicolon") << "a;touch pwned.txt";
    QTest::newRow("command substitution") << "$(touch pwned).txt";
    QTest::newRow("backticks") << "`touch pwned`.txt";
    QTest::newRow("leading dash") << "-rf.txt";
    QTest::newRow("percent escape") << "a%20b.txt";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Übersicht – café ✓.txt");
    QTest::newRow("glob characters") << "*?[a].txt";
}

void TestPrograms::fileReachesHelperAsOneArgument()
{
    QFETCH(QString, name);
    TestDir dir;
    Recorder helper(dir, "helper");
    const QString file = dir.file(name);
    QVERIFY(StartHelper(helper.path(), P(file)));
    QCOMPARE(helper.waitForArguments(), QStringList{file});
    // With a shell in between, "$(touch pwned)" would create that file in the current folder, so
    // both this folder and the test's own are checked.
    QVERIFY(!QFile::exists(dir.path("pwned")) && !QFile::exists("pwned"));
}

void TestPrograms::helperPathForms()
{
    TestDir dir;
    // A helper whose own path holds blanks is still one program.
    Recorder spaced(dir, "Program Files/my viewer");
    QVERIFY(StartHelper(spaced.path(), P("/tmp/x.gif")));
    QCOMPARE(spaced.waitForArguments(), QStringList{"/tmp/x.gif"});

    // A path that names no file is a program with its own arguments.
    Recorder plain(dir, "viewer");
    QVERIFY(StartHelper(plain.path() + " --fullscreen", P("/tmp/a b.gif")));
    // The helper's own options come first and the file is last, still in one piece despite its
    // blank.
    QCOMPARE(plain.waitForArguments(), (QStringList{"--fullscreen", "/tmp/a b.gif"}));
}

void TestPrograms::helperTextSplitsOnlyWhereNoPathCanContinue_data()
{
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QStringList>("command"); // program, then its arguments before the file
    QTest::newRow("bare name and an option") << "vi -R" << QStringList{"vi", "-R"};
    // No slash anywhere, so this cannot be a path with blanks and each blank separates, even
    // before a plain word such as "emacs".
    QTest::newRow("bare name and a word")
        << "emacsclient -c -a emacs" << QStringList{"emacsclient", "-c", "-a", "emacs"};
    // Has slashes, but what follows the first blank starts with a dash, so it is read as options.
    QTest::newRow("folder and options")
        << "/usr/bin/gvim -f --nofork" << QStringList{"/usr/bin/gvim", "-f", "--nofork"};
    QTest::newRow("quoted program with blanks")
        << "\"/opt/my tools/ed\" -R" << QStringList{"/opt/my tools/ed", "-R"};
    QTest::newRow("quoted path as an option's value")
        << "vi -u \"/home/u/my vimrc\"" << QStringList{"vi", "-u", "/home/u/my vimrc"};
    QTest::newRow("missing path with a blank and a slash after it")
        << "/opt/Program Files/ed" << QStringList{"/opt/Program Files/ed"};
    // After a path, a plain word may just as well be the rest of a folder or file name. The text
    // stays whole and the start fails, instead of running "/opt/My".
    QTest::newRow("missing path whose last part holds a blank")
        << "/opt/My App" << QStringList{"/opt/My App"};
    // A slash after the blank could continue a path, so this stays one program name. Quotes around
    // the path, as two rows above this group's missing paths, make the split clear.
    QTest::newRow("bare name and an unquoted path")
        << "vi /etc/vimrc" << QStringList{"vi /etc/vimrc"};
    // Without a closing quote there is no telling where a part ends, so nothing is split off.
    QTest::newRow("unbalanced double quote")
        << "rec \"unbalanced -x" << QStringList{"rec \"unbalanced -x"};
}

void TestPrograms::helperTextSplitsOnlyWhereNoPathCanContinue()
{
    QFETCH(QString, helper);
    QFETCH(QStringList, command);
    // Only builds the command and starts nothing, so the rows can name programs that need not be
    // installed.
    const Command c = HelperCommand(helper, P("/tmp/a.txt"));
    QCOMPARE(QStringList{c.program.text()} + c.options, command);
    QCOMPARE(c.arguments().last(), QByteArray("/tmp/a.txt"));

    // Run for real: "/opt/Program Files/ed" missing, "/opt/Program" there.
    TestDir dir;
    // This is the program a wrong split would find: "Program Files/ed" cut at the blank leaves
    // "Program", which exists and would record the run.
    Recorder program(dir, "Program");
    QVERIFY(!StartHelper(dir.path("Program Files/ed"), P("/tmp/a.txt")));
    QVERIFY(!StartHelper(dir.path("Program") + " Files", P("/tmp/a.txt")));
    QVERIFY(!StartHelper(dir.path("Program") + " \"Files", P("/tmp/a.txt")));
    QVERIFY(!program.ran());
}

void TestPrograms::emptyOrMissingHelperStartsNothing()
{
    TestDir dir;
    Recorder file(dir, "victim.bat");
    QString error;
    // An empty helper must not run the file itself in its place.
    QVERIFY(!StartHelper("", P(file.path()), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!StartHelper("   ", P(file.path())));
    // Waits a while instead of looking once, since a process started by mistake might need a
    // moment to leave its record.
    QVERIFY(file.staysIdle());
    QVERIFY(!StartHelper(dir.path("no-such-helper"), P(file.path()), &error));
    // The same string already holds the message for the empty helper. An exact comparison shows
    // that the new reason has replaced it.
    QCOMPARE(error, ErrnoText(ENOENT));
}

void TestPrograms::sharedRoutinesUseTheirHelper()
{
    TestDir dir;
    Recorder viewer(dir, "viewer"), editor(dir, "editor"), archiver(dir, "archiver");
    Shared().ViewerPath = viewer.path();
    Shared().EditorPath = editor.path();
    Shared().ArchiverPath = archiver.path();
    // These paths need not exist: the routines hand them on, and it is for the helper to open
    // them.
    OpenInViewer(P("/p/photo.gif"));
    OpenInEditor(P("/p/readme.txt"));
    OpenInArchiver(P("/p/a.zip"));
    QCOMPARE(viewer.waitForArguments(), QStringList{"/p/photo.gif"});
    QCOMPARE(editor.waitForArguments(), QStringList{"/p/readme.txt"});
    QCOMPARE(archiver.waitForArguments(), QStringList{"/p/a.zip"});
}

void TestPrograms::programWithoutArguments()
{
    TestDir dir;
    Recorder batch(dir, "run me.bat");
    QVERIFY(StartProgram(P(batch.path()), {}));
    QCOMPARE(batch.waitForArguments(), QStringList{});
    // Reported through the return value, so a missing program can be noticed without waiting for
    // anything to run.
    QVERIFY(!StartProgram(P(dir.path("missing.bat")), {}));
}

void TestPrograms::startFailureSaysWhy_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("permissions"); // -1: no such file; -2: a folder
    QTest::addColumn<QString>("why");
    const int exec = int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTest::newRow("missing") << QByteArray() << -1 << ErrnoText(ENOENT);
    // Readable, with a valid first line, so the missing execute permission is the only thing that
    // can stop it.
    QTest::newRow("not executable")
        << QByteArray("#!/bin/sh\n") << int(QFile::ReadOwner) << ErrnoText(EACCES);
    // The execute bit is set, so the start gets as far as the content, where the ELF mark is
    // followed by no valid header. The literal is split because "E" is a hex digit and would be
    // drawn into the escape.
    QTest::newRow("not a program") << QByteArray("\x7f"
                                                 "ELF garbage")
                                   << exec << ErrnoText(ENOEXEC);
    // The script is there: what is missing is the program that runs it.
    QTest::newRow("no such interpreter")
        << QByteArray("#! /nonexistent/interpreter -w\necho\n") << exec
        << "The interpreter its first line names, /nonexistent/interpreter, was not found";
    // The system's own answer for a folder is EACCES, which would read like a permission problem,
    // so this case has its own words.
    QTest::newRow("a folder") << QByteArray() << -2 << "It is a folder, not a program";
}

void TestPrograms::startFailureSaysWhy()
{
    QFETCH(QByteArray, content);
    QFETCH(int, permissions);
    QFETCH(QString, why);
    TestDir dir;
    const QString program = dir.path("helper");
    // For -1 neither branch applies and nothing is created, which is the "missing" row.
    if (permissions == -2)
        dir.dir("helper");
    else if (permissions >= 0)
        dir.file("helper", content, QFile::Permissions(permissions));
    QString said;
    QVERIFY(!StartHelper(program, P("/tmp/a.txt"), &said));
    QCOMPARE(said, why);
}

void TestPrograms::nameThatIsNotUtf8ReachesTheHelperByteForByte()
{
    TestDir dir;
    Recorder helper(dir, "helper");
    // Neither E9 before a blank nor FF is valid UTF-8, so decoding this name the ordinary way
    // would lose bytes.
    const QByteArray raw = QFile::encodeName(dir.path()) + "/caf\xE9 \xFF.txt";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    QVERIFY(StartHelper(helper.path(), FilePath::fromLocalBytes(raw)));
    // Compared as raw bytes, because decoded text could make different bytes look alike.
    QCOMPARE(helper.waitForRawArguments(), QList<QByteArray>{raw});
}

void TestPrograms::nulInTheHelperPathStartsNothing()
{
    TestDir dir;
    Recorder helper(dir, "helper");
    // The part before the NUL names a real program: it must not be the one that runs.
    const QString withNul = helper.path() + QChar(0) + "-other";
    QString error;
    QVERIFY(!StartHelper(withNul, P("/tmp/a.txt"), &error));
    QVERIFY(!error.isEmpty());
    // The size is given because the constructor would otherwise stop at the NUL and keep only "a".
    // Program arguments end at a NUL too, so such an argument is refused instead of cut short.
    QVERIFY(!StartProgram(P(helper.path()), {QByteArray("a\0b", 3)}));
    QVERIFY(helper.staysIdle());
}

QTEST_GUILESS_MAIN(TestPrograms)
#include "tst_programs.moc"

void TestPrograms::commandLineTextReadsBackAsTheCommand_data()
{
    QTest::addColumn<QStringList>("parts"); // program, then arguments
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringList{"/usr/bin/gedit", "/tmp/a.txt"}
                           << "/usr/bin/gedit /tmp/a.txt";
    // Only parts that hold a blank are quoted; "--new-window" stays bare.
    QTest::newRow("blanks") << QStringList{"/opt/my viewer/run", "--new-window", "/tmp/a b.gif"}
                            << "\"/opt/my viewer/run\" --new-window \"/tmp/a b.gif\"";
    // splitCommand reads three double quotes in a row as one literal quote, so each quote in the
    // name is tripled inside the outer pair.
    QTest::newRow("quote") << QStringList{"ed", "say \"hi\".txt"}
                           << "ed \"say \"\"\"hi\"\"\".txt\"";
    QTest::newRow("tab") << QStringList{"ed", "a\tb"} << "ed \"a\tb\"";
}

void TestPrograms::commandLineTextReadsBackAsTheCommand()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, text);
    // The first part is the program, the last the file, and the options are what lies between:
    // none for two parts, one for the three in "blanks". Each row therefore needs at least a
    // program and a file.
    const Command command{P(parts.first()), parts.mid(1, parts.size() - 2), P(parts.last())};
    QCOMPARE(CommandLineText(command), text);
    // What is shown can be typed back into a helper box and means the same.
    QCOMPARE(QProcess::splitCommand(text), parts);
}
