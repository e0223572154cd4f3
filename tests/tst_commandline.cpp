// SPDX-License-Identifier: MIT
// The installed program's command line, run as a user runs it: without a
// window system, so that any attempt to open a window fails the case.
#include <QProcess>
#include <QTest>

#include <sys/resource.h>

// Starts the built program as a child process for each case and judges it from outside, by its
// exit code and by what it wrote to its two output streams. The _data functions fill the tables
// whose rows Qt Test feeds one at a time to the functions of the same name. A case first prepares
// the child's surroundings (environment, output file or descriptor limit), then starts it, waits
// up to ten seconds for its end and reads its output after that. Nothing is shared between cases,
// as each run has a QProcess of its own.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void answersWithoutOpeningAWindow_data();
    void answersWithoutOpeningAWindow();
    void writeErrorIsAFailure_data();
    void writeErrorIsAFailure();
    void tooFewDescriptorsIsSaid();
};

namespace {
// Keeps the rest of the environment, such as the locale and the search path. QT_QPA_PLATFORM has
// to go as well: a value like "offscreen" taken over from the test run would let the program start
// without a display, and the rows that expect exit code 1 would fail.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}
} // namespace

// Exit code 0 is an answer, 2 a refused argument, and 1 accepted arguments without a usable
// display. Control characters come back as three octal digits: 0x1b is 27, printed as \033, and
// the carriage return, 13, as \015.
void TestCommandLine::answersWithoutOpeningAWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a line standard output must hold
    QTest::addColumn<QString>("err"); // a line standard error must hold
    const QString version = QStringLiteral("trawler " TRAWLER_VERSION);
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "  -v, --version"
                            << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "  -h, --help"
                        << "";
    QTest::newRow("usage names the program, not its path")
        << QStringList{"--help"} << 0 << "Usage: trawler [options] [FOLDER | FILE]"
        << "";
    QTest::newRow("--help-all lists the toolkit options taken")
        << QStringList{"--help-all"} << 0 << "  -platform <name>"
        << "";
    // The xcb platform needs a display, so this row passes only if help is answered before the
    // platform is loaded.
    QTest::newRow("help after a toolkit option")
        << QStringList{"-platform", "xcb", "--help"} << 0 << "  -h, --help"
        << "";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << ""
                                    << "trawler: Unknown option 'frobnicate'.";
    QTest::newRow("unknown short option") << QStringList{"-q"} << 2 << ""
                                          << "Try 'trawler --help' for more information.";
    QTest::newRow("a path that names nothing")
        << QStringList{"no-such-notes.txt"} << 2 << ""
        << "trawler: cannot open 'no-such-notes.txt': No such file or directory";
    // A crafted name cannot retitle or clear the terminal.
    QTest::newRow("control characters in a path")
        << QStringList{"evil\x1b]0;pwned\x07\r.txt"} << 2 << ""
        << "trawler: cannot open 'evil\\033]0;pwned\\007\\015.txt': No such file or directory";
    QTest::newRow("two paths") << QStringList{"/", "/tmp"} << 2 << ""
                               << "trawler: Unexpected argument '/tmp'.";
    // A folder that is there: the program would start, but finds no display.
    QTest::newRow("a folder, without a display") << QStringList{"/"} << 1 << ""
                                                 << "trawler: no display was found";
    QTest::newRow("without a display") << QStringList{} << 1 << ""
                                       << "trawler: no display was found";
    QTest::newRow("a display that is not there")
        << QStringList{"-display", ":9999"} << 1 << ""
        << "trawler: no display could be opened: could not connect to display :9999";
}

void TestCommandLine::answersWithoutOpeningAWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess trawler;
    trawler.setProcessEnvironment(withoutDisplay());
    trawler.start(QStringLiteral(TRAWLER_BINARY), arguments);
    // False after a time-out and also when the program could not be started, so a missing binary
    // fails here too.
    QVERIFY(trawler.waitForFinished(10000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(trawler.exitStatus(), QProcess::NormalExit);
    QCOMPARE(trawler.exitCode(), exitCode);
    const QString stdoutText = QString::fromLocal8Bit(trawler.readAllStandardOutput());
    const QString stderrText = QString::fromLocal8Bit(trawler.readAllStandardError());
    // Each expected text is the start of a line of its stream; the other stream is empty.
    auto holdsLine = [](const QString &text, const QString &line) {
        // The added line break lets the first line match like the later ones: "b" is found in
        // "a\nb" and in "b", but not in "ab".
        return ('\n' + text).contains('\n' + line);
    };
    if (out.isEmpty())
        QCOMPARE(stdoutText, QString());
    else
        QVERIFY2(holdsLine(stdoutText, out), qPrintable(stdoutText));
    if (err.isEmpty())
        QCOMPARE(stderrText, QString());
    else
        QVERIFY2(holdsLine(stderrText, err), qPrintable(stderrText));
    QVERIFY2(!stderrText.contains("Reinstalling"), qPrintable(stderrText)); // the toolkit's advice
}

void TestCommandLine::writeErrorIsAFailure_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << "--help";
    QTest::newRow("--version") << "--version";
}

void TestCommandLine::writeErrorIsAFailure()
{
    QFETCH(QString, option);
    QProcess trawler;
    trawler.setProcessEnvironment(withoutDisplay());
    // Opening /dev/full succeeds and each write to it fails with ENOSPC, so the program starts
    // normally and meets the error when its output is written out.
    trawler.setStandardOutputFile(QStringLiteral("/dev/full"));
    trawler.start(QStringLiteral(TRAWLER_BINARY), {option});
    QVERIFY(trawler.waitForFinished(10000));
    QCOMPARE(trawler.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(trawler.readAllStandardError()),
             QString("trawler: write error: No space left on device\n"));
}

void TestCommandLine::tooFewDescriptorsIsSaid()
{
    // As after "ulimit -n 12": said at once, instead of a window system that
    // fails part way. --version still answers.
    for (const QStringList &arguments : {QStringList{}, QStringList{"--version"}}) {
        QProcess trawler;
        trawler.setProcessEnvironment(withoutDisplay());
        // Runs in the child between fork and exec: the limit holds for the started program, not
        // for this test.
        trawler.setChildProcessModifier([] {
            // Soft and hard limit are both 12, so an ordinary user's program cannot raise it
            // again. Descriptors 0 to 11 remain, three of them taken by the standard streams.
            const rlimit tight{12, 12};
            setrlimit(RLIMIT_NOFILE, &tight);
        });
        trawler.start(QStringLiteral(TRAWLER_BINARY), arguments);
        QVERIFY(trawler.waitForFinished(10000));
        const QString err = QString::fromLocal8Bit(trawler.readAllStandardError());
        if (arguments.isEmpty()) {
            // There is no display either, so this message also shows that the limit is checked
            // before the display.
            QCOMPARE(trawler.exitCode(), 1);
            QCOMPARE(err, QString("trawler: too few file descriptors (limit 12)\n"));
        } else {
            QCOMPARE(trawler.exitCode(), 0);
        }
    }
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
