// SPDX-License-Identifier: MIT
#include "system/files/files.h"
#include "system/folders/listing.h"
#include "system/names/filenames.h"
#include "system/names/nameorder.h"
#include "system/threads/workercrew.h"
#include "testdir.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <latch>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

class TestListing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rules_data();
    void rules();
    void programFiles();
    void sortOrder_data();
    void sortOrder();
    void manyNamesSortedAndDecodedInParts();
    void theListsAndTheSearchReadAFolderAlike();
    void listingsOfAHugeFolderOneAfterAnotherHoldNoMore();
    void errors_data();
    void errors();
    void joinPath_data();
    void joinPath();

private:
    // Shared by several tests that compare whole lists: an entry added to it also has to be added
    // to the expected lists in rules_data.
    TestDir m_dir;
};

// Qt Test runs this once, before the first test function and not before each row.
void TestListing::initTestCase()
{
    m_dir.file("plain.txt");
    m_dir.file("Zeta.TXT");
    m_dir.file("alpha.txt");
    m_dir.file(".hidden.txt");
    // The owner's execute bit is what makes this one a program; its name has no suffix to tell it
    // by.
    m_dir.file("tool", "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_dir.dir("Sub");
    m_dir.dir("another");
    m_dir.dir(".secret");
    // Neither a regular file nor a directory, so it is listed only when system files are shown.
    m_dir.fifo("pipe");
    m_dir.link(m_dir.path("Sub"), "dirlink");
    m_dir.link(m_dir.path("plain.txt"), "filelink.txt");
    // Its target is never made, so the link leads nowhere and counts as a system file, unlike the
    // two links above, which are listed as what they point to.
    m_dir.link(m_dir.path("gone"), "dangling");
}

void TestListing::rules_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("system");
    QTest::addColumn<QStringList>("files");

    // Case is ignored in the order: "Zeta.TXT" comes last, though 'Z' is a smaller byte than 'a'.
    const QStringList ordinary = {"alpha.txt", "filelink.txt", "plain.txt", "tool", "Zeta.TXT"};
    QTest::newRow("ordinary only") << "*.*" << false << false << ordinary;
    QTest::newRow("with hidden") << "*.*" << true << false
                                 << QStringList{".hidden.txt", "alpha.txt", "filelink.txt",
                                                "plain.txt",   "tool",      "Zeta.TXT"};
    // Each switch brings in its own kind only: "pipe" and "dangling" come, ".hidden.txt" still
    // does not.
    QTest::newRow("with system") << "*.*" << false << true
                                 << QStringList{"alpha.txt", "dangling", "filelink.txt", "pipe",
                                                "plain.txt", "tool",     "Zeta.TXT"};
    // Both switches are on, yet the pattern still drops "tool", "pipe" and "dangling"; "Zeta.TXT"
    // stays because the pattern ignores case.
    QTest::newRow("pattern narrows")
        << "*.txt" << true << true
        << QStringList{".hidden.txt", "alpha.txt", "filelink.txt", "plain.txt", "Zeta.TXT"};
    // An empty list here is no error: the test still expects ok() and all three directories, which
    // the pattern does not touch.
    QTest::newRow("nothing matches") << "*.ZIP" << false << false << QStringList{};
}

void TestListing::rules()
{
    QFETCH(QString, pattern);
    QFETCH(bool, hidden);
    QFETCH(bool, system);
    QFETCH(QStringList, files);

    // The switches go in by position, hidden before system.
    const DirectoryListing listing =
        ListDirectory(FilePath::fromText(m_dir.path()), FilePattern(pattern), {hidden, system});
    QVERIFY(listing.ok());
    QCOMPARE(listing.files.texts(), files);
    // Directories: never dot-names, links to directories included, whatever the switches.
    QCOMPARE(listing.directories.texts(), (QStringList{"another", "dirlink", "Sub"}));
}

// No entry ends in ".exe", so the pattern has to pick by execute permission. Directories stay out
// of the result, though they usually carry execute bits too.
void TestListing::programFiles()
{
    const DirectoryListing listing =
        ListDirectory(FilePath::fromText(m_dir.path()), FilePattern("*.EXE"));
    QCOMPARE(listing.files.texts(), QStringList{"tool"});
}

// Names compare as if in lower case: '_' (0x5F) lies between 'A' and 'a', so "_x" before "A" shows
// that capitals are folded down, not up. Among the long names, 'Z' folds to 'z' (0x7A) and so
// comes just before '{' (0x7B), while '[' (0x5B) is left alone and stays before 'a'.
void TestListing::sortOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");
    // Case ignored; ties broken by the exact name (capitals first).
    QTest::newRow("short names") << QStringList{"b", "B", "a", "A", "_x", "Äb", "äa", "10", "9"}
                                 << QStringList{"10", "9", "_x", "A", "a", "B", "b", "äa", "Äb"};
    // A name that begins another sorts first, whatever follows it in memory.
    QTest::newRow("prefixes") << QStringList{"ab", "a!", "ab-", "abcdefghij", "abcdefgh", "a"}
                              << QStringList{"a", "a!", "ab", "ab-", "abcdefgh", "abcdefghij"};
    // Long names are lower-cased a word at a time: the bytes just outside
    // 'A'..'Z' and 'a'..'z' keep their place, in either half of the name.
    QTest::newRow("long names") << QStringList{"abcdefg{x",
                                               "ABCDEFGZx",
                                               "abcdefgax",
                                               "ABCDEFG`x",
                                               "abcdefg[x",
                                               "ABCDEFG@x",
                                               "abcdefghijklmnoZ",
                                               "ABCDEFGHIJKLMNO[",
                                               "abcdefghijklmnoz",
                                               "ABCDEFGHIJKLMNOZ",
                                               "Ab",
                                               "AbcdefghijklmnoZ"}
                                << QStringList{"Ab",
                                               "ABCDEFG@x",
                                               "abcdefg[x",
                                               "ABCDEFG`x",
                                               "abcdefgax",
                                               "ABCDEFGHIJKLMNO[",
                                               "ABCDEFGHIJKLMNOZ",
                                               "AbcdefghijklmnoZ",
                                               "abcdefghijklmnoZ",
                                               "abcdefghijklmnoz",
                                               "ABCDEFGZx",
                                               "abcdefg{x"};
    // Names alike for sixteen bytes and more are ordered by the bytes after:
    // one that ends where sixteen or thirty-two bytes end sorts before those
    // that go on; alike but for case, capitals first.
    QTest::newRow("long shared starts")
        << QStringList{"x86_64-linux-gnu-gcc-12.1.gz",     "x86_64-linux-gnu",
                       "x86_64-linux-gnu-ar.1.gz",         "X86_64-linux-gnu-ar.1.gz",
                       "x86_64-linux-gnu-gcc-ar-12.1.gz",  "x86_64-linux-gnu-gcc-ar-12.1.gzz",
                       "x86_64-linux-gnu-gcc-ar-12.1.gz.", "x86_64-linux-gnu-gcc-ar-12.1.g",
                       "x86_64-linux-gnu-gcc-ar-12.1.GZ",  "x86_64-linux-gnu-"}
        << QStringList{"x86_64-linux-gnu",
                       "x86_64-linux-gnu-",
                       "X86_64-linux-gnu-ar.1.gz",
                       "x86_64-linux-gnu-ar.1.gz",
                       "x86_64-linux-gnu-gcc-12.1.gz",
                       "x86_64-linux-gnu-gcc-ar-12.1.g",
                       "x86_64-linux-gnu-gcc-ar-12.1.GZ",
                       "x86_64-linux-gnu-gcc-ar-12.1.gz",
                       "x86_64-linux-gnu-gcc-ar-12.1.gz.",
                       "x86_64-linux-gnu-gcc-ar-12.1.gzz"};
}

// The same names are sorted twice, as files read from disk and as plain texts by SortNames, and
// both ways must give one order.
void TestListing::sortOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    // A new folder for each row, so that no other names mix in. Rows with both "a" and "A" need a
    // file system that tells case apart.
    TestDir dir;
    for (const QString &name : names)
        dir.file(name);
    const DirectoryListing listing = ListDirectory(FilePath::fromText(dir.path()), FilePattern());
    QCOMPARE(listing.files.texts(), sorted);
    QStringList byText = names;
    SortNames(byText);
    QCOMPARE(byText, sorted);
}

void TestListing::manyNamesSortedAndDecodedInParts()
{
    // Enough names to be sorted in parts on several threads and merged, and
    // decoded in parts: every name once, in the program's order, the same
    // texts as decoded one by one; names alike for their first 16 bytes,
    // alike but for case, and not UTF-8 among them, in an odd number.
    NameSorter sorter;
    std::vector<QByteArray> raw;
    const int count = 300001;
    for (int i = 0; i < count; ++i) {
        // 7919 is prime and does not divide 300001, so each number from 0 to 300000 comes exactly
        // once, in scattered order: i = 1 gives 7919, i = 38 gives 300922 - 300001 = 921. The
        // product reaches 2375700000, too much for a 32-bit int, hence qint64.
        const QByteArray n = QByteArray::number((qint64(i) * 7919) % count);
        // The first four names are "Name0", "name7919", "caf\xe9" with 15838, and
        // "a-long-shared-start-23757", whose number begins only after 20 equal bytes.
        raw.push_back(i % 4 == 0   ? "Name" + n
                      : i % 4 == 1 ? "name" + n
                      : i % 4 == 2 ? "caf\xe9" + n
                                   : "a-long-shared-start-" + n);
    }
    for (const QByteArray &name : raw)
        sorter.add(name.constData(), size_t(name.size()));
    const QStringList texts = sorter.sortedTexts();
    QCOMPARE(texts.size(), qsizetype(count));
    // The texts decoded in bulk must equal those taken from the sorted names.
    QCOMPARE(texts, sorter.sorted().texts());
    // Neighbours must be strictly less, so a name that came twice would fail here as well.
    for (qsizetype i = 1; i < texts.size(); ++i)
        if (!NameLessThan(texts.at(i - 1), texts.at(i)))
            QFAIL(qPrintable(
                QString("out of order at %1: %2, %3").arg(i).arg(texts.at(i - 1), texts.at(i))));
    // Both lists are now put in plain QString order, which owes nothing to the sorter, so this
    // compares content alone: a name lost, changed or decoded differently shows up even if the
    // order above was right.
    QStringList given;
    for (const QByteArray &name : raw)
        given.append(DecodeFileName(name));
    QStringList got = texts;
    given.sort();
    got.sort();
    QCOMPARE(got, given);
}

namespace {

// What the process holds now.
long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

void TestListing::listingsOfAHugeFolderOneAfterAnotherHoldNoMore()
{
    // A huge folder listed again and again, each time beside the window on
    // a thread of the crew and let go of as the lists do: once the first
    // listing is done, the process holds no more after the tenth. The
    // allocator must not keep what each listing let go of.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("a sanitizer's allocator stands in for the system's here, and keeps what is freed");
#endif
    TestDir huge;
    constexpr int Files = 250000;
    const QByteArray base = QFile::encodeName(huge.path()) + "/file";
    for (int i = 0; i < Files; ++i) {
        const int fd = ::open((base + QByteArray::number(i) + ".txt").constData(),
                              O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    std::vector<long> held;
    for (int round = 0; round < 10; ++round) {
        DirectoryListing listing;
        std::latch done(1);
        WorkerCrew::instance().run([&] {
            listing = ListDirectory(FilePath::fromText(huge.path()), FilePattern(), {},
                                    ListingParts::Files);
            done.count_down();
        });
        done.wait();
        QCOMPARE(qsizetype(listing.files.size()), qsizetype(Files));
        ReleaseBeside(listing.files, AlwaysBeside);
        QVERIFY(WorkerCrew::SettleWithin(60000));
        held.push_back(residentKilobytes());
    }
    const long grown = held.back() - held.front();
    QVERIFY2(grown < 10 * 1024, qPrintable(QString("held after each listing (kB): %1").arg([&] {
                 QStringList shown;
                 for (const long kb : held)
                     shown << QString::number(kb);
                 return shown.join(' ');
             }())));
}

void TestListing::errors_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("error");
    QTest::newRow("missing") << "no-such-dir" << ENOENT;
    QTest::newRow("a file") << "plain.txt" << ENOTDIR;
    // Opening a FIFO to read normally waits for a writer, so this row also shows that the listing
    // comes back with an error and does not hang.
    QTest::newRow("a FIFO") << "pipe" << ENOTDIR;
}

void TestListing::errors()
{
    QFETCH(QString, relative);
    QFETCH(int, error);
    const DirectoryListing listing =
        ListDirectory(FilePath::fromText(m_dir.path(relative)), FilePattern());
    QCOMPARE(listing.error, error);
    // A failed listing hands over nothing, not even a part.
    QVERIFY(listing.files.isEmpty() && listing.directories.isEmpty());
    QVERIFY(!ErrnoText(error).isEmpty());
}

void TestListing::joinPath_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("root") << "/"
                          << "photo.gif"
                          << "/photo.gif";
    QTest::newRow("below root") << "/pics"
                                << "photo.gif"
                                << "/pics/photo.gif";
    QTest::newRow("deeper") << "/home/me/pics"
                            << "a b.gif"
                            << "/home/me/pics/a b.gif";
    // The directory already ends in a slash, as the root does, and must not get a second one:
    // "/media/usb/x", not "/media/usb//x".
    QTest::newRow("mount root with slash") << "/media/usb/"
                                           << "x"
                                           << "/media/usb/x";
}

void TestListing::joinPath()
{
    QFETCH(QString, directory);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(FilePath::fromText(directory).child(name).text(), expected);
}

void TestListing::theListsAndTheSearchReadAFolderAlike()
{
    // The lists' reading and the walk's say the same of every entry: a link
    // to a folder is a folder, a dangling one or a FIFO special, a hidden
    // folder listed by neither.
    const FilePath folder = FilePath::fromText(m_dir.path());
    const FolderContents lists = ReadFolder(folder);
    QVERIFY(lists.ok());
    const DirectoryListing all = ListDirectory(folder, FilePattern("*"), {true, true});
    const DirectoryListing regular = ListDirectory(folder, FilePattern("*"), {true, false});
    QCOMPARE(lists.directories, all.directories.texts());
    QCOMPARE(lists.files, all.files.texts());
    QStringList special = all.files.texts();
    for (const QString &file : regular.files.texts())
        special.removeOne(file);
    QCOMPARE(lists.special, special);
    QVERIFY(lists.special.contains("dangling") && lists.special.contains("pipe"));
    QVERIFY(lists.directories.contains("dirlink") && !lists.directories.contains(".secret"));
    // Its folders alone: the same folders, no files.
    const FolderContents folders = ReadFolder(folder, ListingParts::Directories);
    QCOMPARE(folders.directories, lists.directories);
    QVERIFY(folders.files.isEmpty() && !folders.filesRead);
}

// No application object is made, so code tested here cannot count on one or on an event loop.
QTEST_APPLESS_MAIN(TestListing)
#include "tst_listing.moc"
