// SPDX-License-Identifier: MIT
#include "shared/settings.h"
#include "shared/sharedstate.h"
#include "system/files/files.h"
#include "system/names/filenames.h"
#include "testdir.h"

#include <QProcess>
#include <QTest>

#include <climits>

#include <csignal>
#include <sys/resource.h>

namespace {

// Gathers the seven settings in the order of the file's lines, so that a list written in a data
// row can be compared with them in one step. The type index comes out through toLine(), which
// keeps its blanks: " 11 " and "11" count as different here.
QStringList sharedValues()
{
    const SharedState &s = Shared();
    return {s.ViewerPath, s.EditorPath,     s.ArchiverPath,           s.SavedPattern,
            s.SavedDrive, s.SavedDirectory, s.SavedTypeIndex.toLine()};
}

// Puts one marker text into all seven settings before a load. A setting that still reads "old"
// afterwards was not touched by the load, which an empty start value could not show, since empty
// is itself a legal value.
void setAllShared(const QString &text)
{
    SharedState &s = Shared();
    for (QString *v : {&s.ViewerPath, &s.EditorPath, &s.ArchiverPath, &s.SavedPattern,
                       &s.SavedDrive, &s.SavedDirectory})
        *v = text;
    s.SavedTypeIndex.setText(text);
}

// Returns the file's exact bytes. A file that cannot be opened gives a marker instead of an empty
// array, so that a comparison with expected content fails visibly and is not mistaken for an empty
// file.
QByteArray readAll(const QString &path)
{
    // Opened without QIODevice::Text, so CR LF pairs reach the comparisons unchanged.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Checks the seven-line settings file against the state held by Shared(). The load tests write a
// file, mark the shared values and look at what LoadSettings() changed; the write tests fill the
// shared values and compare the bytes that WriteSettings() leaves. Qt Test calls init() before
// each test function and again before each data row, so no case depends on a file or value left by
// an earlier one.
class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void path();
    void load_data();
    void load();
    void loadSpecialPaths_data();
    void loadSpecialPaths();
    void typeIndex_data();
    void typeIndex();
    void writeBytes();
    void writeRoundTrip();
    void writeNeverSplitsALine_data();
    void writeNeverSplitsALine();
    void writeCreatesFolder();
    void failedWriteKeepsOldFile();
    void writeOverDirectoryFails();
    void writeThroughALinkToARegularFile();
    void overlongLines_data();
    void overlongLines();
    void twoInstances_data();
    void twoInstances();

private:
    // Holds the configuration folder of the current case. Each init() assigns a new one, which
    // destroys the previous object.
    std::unique_ptr<TestDir> m_config;
};

// The order matters: the environment variable must name the new folder before
// ResolveSettingsFilePath() works out the path from it. The shared state outlives a single case
// within this process, so it is reset here too.
void TestSettings::init()
{
    m_config = std::make_unique<TestDir>();
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
    ResolveSettingsFilePath();
    ResetSharedState();
}

void TestSettings::path()
{
    QCOMPARE(SettingsFilePath(), m_config->path("trawler/TRAWLER.INI"));
    // Unset, or relative (which the base directories say to ignore): the
    // home folder's.
    for (const char *unusable : {"", "relative/config"}) {
        qputenv("XDG_CONFIG_HOME", unusable);
        ResolveSettingsFilePath();
        QCOMPARE(SettingsFilePath(), QDir::homePath() + "/.config/trawler/TRAWLER.INI");
    }
    // Points back to this case's folder. If a comparison above fails, the function returns before
    // reaching this, but the next init() sets the variable and the path again anyway.
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
    ResolveSettingsFilePath();
}

// Each row gives the raw file, the expected return value (1 for true) and the seven values
// afterwards. The return value is true only where the file holds seven lines or more; a shorter
// file still hands over the lines it has.
void TestSettings::load_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("values"); // "old" marks a value left as it was

    // The blanks around 11 are part of the expected value, so a load that trimmed its lines would
    // fail these rows.
    const QStringList full = {
        "/usr/bin/viewer", "/usr/bin/editor", "/usr/bin/arch", "*.TXT", "/", "/home", " 11 "};
    QTest::newRow("seven CR LF lines")
        << QByteArray("/usr/bin/viewer\r\n/usr/bin/editor\r\n/usr/bin/arch\r\n*.TXT\r\n/\r\n"
                      "/home\r\n 11 \r\n")
        << 1 << full;
    QTest::newRow("LF only")
        << QByteArray("/usr/bin/viewer\n/usr/bin/editor\n/usr/bin/arch\n*.TXT\n/\n/home\n 11 \n")
        << 1 << full;
    QTest::newRow("CR only")
        << QByteArray("/usr/bin/viewer\r/usr/bin/editor\r/usr/bin/arch\r*.TXT\r/\r/home\r 11 \r")
        << 1 << full;
    // The last line counts even without a line end, so this file is complete with seven lines.
    QTest::newRow("no final line end")
        << QByteArray("/usr/bin/viewer\r\n/usr/bin/editor\r\n/usr/bin/arch\r\n*.TXT\r\n/\r\n"
                      "/home\r\n 11 ")
        << 1 << full;
    QTest::newRow("longer than seven")
        << QByteArray("/usr/bin/viewer\r\n/usr/bin/editor\r\n/usr/bin/arch\r\n*.TXT\r\n/\r\n"
                      "/home\r\n 11 \r\nextra\r\nmore\r\n")
        << 1 << full;
    // An empty line is a value and replaces "old"; it is not the same as a line that is absent.
    QTest::newRow("seven empty lines") << QByteArray("\r\n\r\n\r\n\r\n\r\n\r\n\r\n") << 1
                                       << QStringList{"", "", "", "", "", "", ""};
    // The line end after "f" closes line six and does not open an empty seventh. So the load
    // returns false and the type index keeps "old", while the first six values are taken.
    QTest::newRow("six lines then nothing") << QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n") << 0
                                            << QStringList{"a", "b", "c", "d", "e", "f", "old"};
    QTest::newRow("short: three lines") << QByteArray("v\r\ne\r\na\r\n") << 0
                                        << QStringList{"v", "e", "a", "old", "old", "old", "old"};
    QTest::newRow("empty file") << QByteArray() << 0
                                << QStringList{"old", "old", "old", "old", "old", "old", "old"};
    QTest::newRow("blanks, commas and quotes belong to the value")
        << QByteArray(" /opt/my viewer/v \r\n\"ed\",x\r\n\r\n*.*  \r\n/media/usb [HOLIDAY]\r\n"
                      "/media/usb/a b\r\n-1 \r\n")
        << 1 << QStringList{" /opt/my viewer/v ",   "\"ed\",x",       "",   "*.*  ",
                            "/media/usb [HOLIDAY]", "/media/usb/a b", "-1 "};
    QTest::newRow("UTF-8") << QByteArray("/opt/b\xc3\xbcro/v\r\n\r\n\r\n\r\n\r\n\r\n\r\n") << 1
                           << QStringList{QString::fromUtf8("/opt/büro/v"), "", "", "", "", "", ""};
    // The byte 0xFC is not valid UTF-8 here. The expected text is made with DecodeFileName(), so
    // the load must decode such a line the same way as a file name.
    QTest::newRow("not UTF-8: the bytes kept")
        << QByteArray("/opt/b\xfcro/v\r\n\r\n\r\n\r\n\r\n\r\n\r\n") << 1
        << QStringList{DecodeFileName(QByteArray("/opt/b\xfcro/v")), "", "", "", "", "", ""};
}

void TestSettings::load()
{
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    QFETCH(QStringList, values);

    m_config->file("trawler/TRAWLER.INI", content);
    // Must come before the load, or the rows that expect "old" would find the empty values from
    // init().
    setAllShared("old");
    QCOMPARE(LoadSettings(), result == 1);
    QCOMPARE(sharedValues(), values);
}

void TestSettings::loadSpecialPaths_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("a directory") << "directory";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a dangling link") << "dangling";
}

void TestSettings::loadSpecialPaths()
{
    QFETCH(QString, kind);
    const QString name = "trawler/TRAWLER.INI";
    // Made for every row, so "missing", which has no branch below, means an absent file in an
    // existing folder.
    m_config->dir("trawler");
    if (kind == "directory")
        m_config->dir(name);
    else if (kind == "fifo")
        m_config->fifo(name); // must not block: a FIFO is no ordinary file
    else if (kind == "dangling")
        m_config->link(m_config->path("nowhere"), name);

    setAllShared("old");
    QCOMPARE(LoadSettings(), false);
    QCOMPARE(sharedValues(), QStringList(7, "old"));
    // Nothing readable gives an empty list, not three empty strings.
    QVERIFY(ReadSettingsLines(3).isEmpty());
}

// A number of 0 or more is written with a blank on each side, as in " 3 ", while a negative one
// has its minus sign in place of the first blank, as in "-1 ". Text set directly is kept as it
// stands and still gives an index if it reads as a number. -1 is a real index, so -99 serves as
// the marker for "none".
void TestSettings::typeIndex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number"); // -99: stays text
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("index"); // -99: not a number

    QTest::newRow("text with blanks") << " 3 " << -99 << " 3 " << 3;
    QTest::newRow("bare digits") << "12" << -99 << "12" << 12;
    QTest::newRow("empty") << "" << -99 << "" << -99;
    QTest::newRow("not a number") << "abc" << -99 << "abc" << -99;
    QTest::newRow("number 0") << "" << 0 << " 0 " << 0;
    QTest::newRow("number 3") << "" << 3 << " 3 " << 3;
    QTest::newRow("number 14") << "" << 14 << " 14 " << 14;
    QTest::newRow("number -1") << "" << -1 << "-1 " << -1;
}

void TestSettings::typeIndex()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QString, line);
    QFETCH(int, index);
    TypeIndexValue value;
    // The text goes in first, so in the number rows setNumber() has to replace it.
    value.setText(text);
    if (number != -99)
        value.setNumber(number);
    QCOMPARE(value.toLine(), line);
    QCOMPARE(value.toIndex().value_or(-99), index);
}

// Writes three times over the same file and compares every byte. ArchiverPath is left unset, which
// is why the third line of the first result is empty.
void TestSettings::writeBytes()
{
    SharedState &s = Shared();
    s.ViewerPath = "/usr/bin/eog";
    s.EditorPath = QString::fromUtf8("/opt/édit");
    s.SavedPattern = "*.*  ";
    s.SavedDrive = "/media/usb [HOLIDAY]";
    s.SavedDirectory = "/media/usb";
    s.SavedTypeIndex.setNumber(3);
    QString error;
    QVERIFY2(WriteSettings(&error), qPrintable(error));
    // The literal is split after \xa9 because a hex escape takes in every hex digit that follows,
    // and the "d" of "dit" is one.
    QCOMPARE(readAll(SettingsFilePath()),
             QByteArray("/usr/bin/eog\r\n/opt/\xc3\xa9"
                        "dit\r\n\r\n*.*  \r\n"
                        "/media/usb [HOLIDAY]\r\n/media/usb\r\n 3 \r\n"));

    // The setup dialog's form: its boxes for lines 1 to 3, line 7 as it was read.
    s.SavedTypeIndex.setText(" 12 ");
    QVERIFY(WriteSettings("", "", "", &error));
    QCOMPARE(readAll(SettingsFilePath()),
             QByteArray("\r\n\r\n\r\n*.*  \r\n/media/usb [HOLIDAY]\r\n/media/usb\r\n 12 \r\n"));

    // A first run: seven empty lines.
    ResetSharedState();
    QVERIFY(WriteSettings(&error));
    QCOMPARE(readAll(SettingsFilePath()), QByteArray("\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));
}

void TestSettings::writeRoundTrip()
{
    SharedState &s = Shared();
    s.ViewerPath = " a, \"b\" ";
    s.SavedTypeIndex.setNumber(-1);
    QVERIFY(WriteSettings());
    const QStringList written = sharedValues();
    // Clears the values in memory, so that those compared below can only have come from the file.
    ResetSharedState();
    QCOMPARE(LoadSettings(), true);
    QCOMPARE(sharedValues(), written);
    QCOMPARE(Shared().SavedTypeIndex.toIndex().value_or(-99), -1);
}

// The line number counts from 1 and must stay within 1 to 6, because the test uses it to index an
// array of the six plain text fields.
void TestSettings::writeNeverSplitsALine_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("value");
    QTest::newRow("viewer with a pasted line feed") << 1 << "/usr/bin/viewer\n";
    QTest::newRow("pattern with a carriage return") << 4 << "*.txt\r";
    QTest::newRow("folder whose name holds a line feed") << 6 << "/home/u/two\nlines";
}

void TestSettings::writeNeverSplitsALine()
{
    QFETCH(int, line);
    QFETCH(QString, value);
    SharedState &s = Shared();
    QString *const fields[] = {&s.ViewerPath,   &s.EditorPath, &s.ArchiverPath,
                               &s.SavedPattern, &s.SavedDrive, &s.SavedDirectory};
    const QStringList values{"/v", "/e", "/a", "*.*", "/", "/home/u"};
    for (int i = 0; i < 6; ++i)
        *fields[i] = values.at(i);
    s.SavedTypeIndex.setNumber(2);
    *fields[line - 1] = value;
    QVERIFY(WriteSettings());

    // Seven lines still; the broken value is written as an empty line.
    QStringList expected = values;
    expected[line - 1].clear();
    expected << " 2 ";
    // join() puts line ends only between the seven values, so the last one is added by hand.
    QCOMPARE(readAll(SettingsFilePath()), (expected.join("\r\n") + "\r\n").toUtf8());
    setAllShared("old");
    QCOMPARE(LoadSettings(), true);
    QCOMPARE(sharedValues(), expected);

    // A folder name that is not UTF-8 goes out and comes back byte for byte.
    const QByteArray raw("/home/u/caf\xE9");
    s.SavedDirectory = DecodeFileName(raw);
    QVERIFY(WriteSettings());
    // The line ends on both sides make sure the raw name fills a whole line and is not just part
    // of a longer one.
    QVERIFY(readAll(SettingsFilePath()).contains("\r\n" + raw + "\r\n"));
    s.SavedDirectory.clear();
    QCOMPARE(LoadSettings(), true);
    QCOMPARE(EncodeFileName(s.SavedDirectory), raw);
}

// Relies on the new folder from init(), in which nothing has been created yet; the first check
// confirms that.
void TestSettings::writeCreatesFolder()
{
    QVERIFY(!QFileInfo::exists(m_config->path("trawler")));
    QVERIFY(WriteSettings());
    QVERIFY(QFileInfo(SettingsFilePath()).isFile());
}

void TestSettings::failedWriteKeepsOldFile()
{
    const QByteArray old("old\r\n\r\n\r\n\r\n\r\n\r\n 1 \r\n");
    m_config->file("trawler/TRAWLER.INI", old);
    // 200 characters cannot fit under the limit of 16 bytes set below, so the write is bound to
    // fail.
    Shared().ViewerPath = QString(200, 'x');

    // Writes past a few bytes fail, as under `ulimit -f`; the signal that
    // brings is ignored as the program ignores it from its start.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 16;
    // Must come before the limit is set: by default the signal for exceeding it ends the process,
    // and the write would never get to report an error.
    IgnoreFileSizeSignal();
    setrlimit(RLIMIT_FSIZE, &small);
    QString error;
    const bool ok = WriteSettings(&error);
    // The limit holds for the whole process, including a test log written to a file. It is
    // therefore lifted before any check can print or return early, and the result is held in ok
    // until then.
    setrlimit(RLIMIT_FSIZE, &saved);

    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(SettingsFilePath()), old);
    QCOMPARE(QDir(m_config->path("trawler")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"TRAWLER.INI"}); // no temporary file left behind
}

void TestSettings::writeOverDirectoryFails()
{
    m_config->dir("trawler/TRAWLER.INI");
    QString error;
    QVERIFY(!WriteSettings(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(SettingsFilePath()).isDir());
}

void TestSettings::writeThroughALinkToARegularFile()
{
    // Settings kept with other dotfiles and linked: the link stays, the
    // file it names is replaced, its permissions kept.
    const QString kept =
        m_config->file("dotfiles/trawler.ini", "old\r\n", QFile::ReadOwner | QFile::WriteOwner);
    m_config->dir("trawler");
    // A relative link target is resolved from the folder that holds the link, so this leads from
    // trawler to its sibling dotfiles.
    m_config->link("../dotfiles/trawler.ini", "trawler/TRAWLER.INI");
    Shared().ViewerPath = "/usr/bin/eog";
    QString error;
    QVERIFY2(WriteSettings(&error), qPrintable(error));
    QVERIFY(QFileInfo(SettingsFilePath()).isSymLink());
    QVERIFY(readAll(kept).startsWith("/usr/bin/eog\r\n"));
    // Qt reports the rights of the current user as separate flags next to those of the owner, so
    // both pairs are expected for a file this user owns.
    QCOMPARE(QFile::permissions(kept),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(QDir(m_config->path("dotfiles")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"trawler.ini"});
}

void TestSettings::overlongLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("setupLines"); // what the setup dialog's boxes get
    QTest::addColumn<int>("line");               // the line the user is told of
    QTest::addColumn<bool>("keptByOk");          // the file's own text after setup's Ok
    // Whether the start goes on to the browser: setup mends a helper's line,
    // never one of the browser's, so for those it must not open again and again.
    QTest::addColumn<bool>("goesOn");
    // The longest line that is still accepted. The rows add one "y" to go a single character past
    // it, and the end of the test loads a value of exactly this length.
    const QByteArray longest(PATH_MAX, 'x');
    QTest::newRow("one line of 64 MB, no line end")
        << QByteArray(64 << 20, 'a') << QStringList{} << 1 << false << false;
    QTest::newRow("the second line too long")
        << "/bin/v\r\n" + longest + "y\r\n/bin/a\r\n\r\n\r\n\r\n\r\n"
        << QStringList{"/bin/v", "", "/bin/a"} << 2 << false << false;
    QTest::newRow("the fifth line too long")
        << "/bin/v\r\n/bin/e\r\n/bin/a\r\n*.txt\r\n" + longest + "y\r\n/home\r\n 3 \r\n"
        << QStringList{"/bin/v", "/bin/e", "/bin/a"} << 5 << true << true;
    QTest::newRow("the seventh line of 64 MB")
        << "/bin/v\r\n/bin/e\r\n/bin/a\r\n*.txt\r\nC:\r\n/home\r\n" + QByteArray(64 << 20, '3')
        << QStringList{"/bin/v", "/bin/e", "/bin/a"} << 7 << false << true;
}

void TestSettings::overlongLines()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, setupLines);
    QFETCH(int, line);
    QFETCH(bool, keptByOk);
    QFETCH(bool, goesOn);
    m_config->file("trawler/TRAWLER.INI", content);
    // Never cut down to something that looks like a value; the user is told
    // which line, and the lines around it are kept.
    QString problem;
    QCOMPARE(LoadSettings(&problem), goesOn);
    QVERIFY2(problem.startsWith(QString("Line %1 of the settings file %2 could not be read")
                                    .arg(line)
                                    .arg(SettingsFilePath())),
             qPrintable(problem));
    QCOMPARE(ReadSettingsLines(3), setupLines);
    for (int i = 0; i < setupLines.size(); ++i) {
        const QString *helper[] = {&Shared().ViewerPath, &Shared().EditorPath,
                                   &Shared().ArchiverPath};
        QCOMPARE(*helper[i], setupLines.at(i));
    }
    if (keptByOk) {
        // Setup's Ok writes its lines, and keeps the one that could not be read.
        QVERIFY(WriteSettings(setupLines.at(0), setupLines.at(1), setupLines.at(2)));
        // Equal to the original content, so the line that could not be read is still there byte
        // for byte and was not replaced by an empty one.
        QCOMPARE(readAll(SettingsFilePath()), content);
        QCOMPARE(LoadSettings(), true); // after Ok, the browser
    }

    // The longest value there can be still goes in and out whole.
    const QString longest(PATH_MAX, 'p');
    m_config->file("trawler/TRAWLER.INI",
                   ("/v\r\n" + longest + "\r\n/a\r\n\r\n\r\n\r\n\r\n").toUtf8());
    QCOMPARE(LoadSettings(), true);
    QCOMPARE(Shared().EditorPath, longest);
}

void TestSettings::twoInstances_data()
{
    QTest::addColumn<bool>("quitFirst");
    QTest::newRow("setup elsewhere, then Quit here") << false;
    QTest::newRow("Quit elsewhere, then setup here") << true;
}

// Each child process reads the file, prints "read" and waits for a line on its standard input
// before it writes. That lets the test hold both at the point where they know the old content,
// then release them one at a time.
void TestSettings::twoInstances()
{
    // Both start on the same file; one sets a new editor, the other quits
    // with a new folder shown. Whatever the order, both changes stay.
    QFETCH(bool, quitFirst);
    m_config->file("trawler/TRAWLER.INI",
                   "/v\r\n/old-editor\r\n/a\r\n*.*\r\n/\r\n/home\r\n 0 \r\n");
    QProcess setup, quit;
    // Error output goes straight to the test's own, so it is seen on failure and does not mix with
    // the standard output compared below.
    for (QProcess *p : {&setup, &quit})
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    setup.start(SETTINGS_INSTANCE, {"setup", "/v", "/new-editor", "/a"});
    quit.start(SETTINGS_INSTANCE, {"quit", "*.TXT", "/tmp"});
    // Both must have read the file before either writes. Otherwise the second could simply start
    // from the first one's result, and keeping both changes would prove nothing.
    for (QProcess *p : {&setup, &quit}) {
        QVERIFY(p->waitForStarted());
        QVERIFY(p->waitForReadyRead()); // both have read the file
        QCOMPARE(p->readAll(), QByteArray("read\n"));
    }
    QProcess *first = quitFirst ? &quit : &setup;
    QProcess *second = quitFirst ? &setup : &quit;
    for (QProcess *p : {first, second}) {
        p->write("\n");
        p->closeWriteChannel();
        // The first process has to be finished before the second gets its line, or the order
        // chosen by the row would not be certain.
        QVERIFY(p->waitForFinished());
        QCOMPARE(p->exitCode(), 0);
    }
    QCOMPARE(readAll(SettingsFilePath()),
             QByteArray("/v\r\n/new-editor\r\n/a\r\n*.TXT\r\n/\r\n/tmp\r\n 0 \r\n"));
}

// Runs without an application object. The process test gets by with the blocking waitFor calls,
// which need no event loop.
QTEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
