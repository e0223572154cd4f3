// SPDX-License-Identifier: MIT
#include "system/names/filenames.h"
#include "system/names/pattern.h"

#include <QTest>

// Checks how a file pattern such as "*.BMP;*.GIF" is held against a file name, one table row per
// rule. The pattern takes a callback that tells whether the file is executable. The first test
// always answers no, so its results rest on the name alone; the second fixes the name and varies
// the answer, and also checks that the callback is used only when the pattern calls for it.
class TestPattern : public QObject
{
    Q_OBJECT
private slots:
    void matches_data();
    void matches();
    void programFiles_data();
    void programFiles();
};

void TestPattern::matches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    QTest::newRow("*.* with dot") << "*.*"
                                  << "readme.txt" << true;
    // "*.*" means every file, as it does on DOS, so a name without a dot passes too.
    QTest::newRow("*.* without dot") << "*.*"
                                     << "Makefile" << true;
    QTest::newRow("*.* + blanks, dot") << "*.*  "
                                       << "a.b.c" << true;
    QTest::newRow("*.* + blanks, no dot") << "*.*  "
                                          << "abc" << true;
    QTest::newRow("*.* dot-name") << "*.*"
                                  << ".bashrc" << true;
    QTest::newRow("lone *") << "*"
                            << "anything.at.all" << true;
    // An empty or blank pattern as a whole matches everything. An empty part inside a list, as in
    // "*.BMP;;" below, adds nothing.
    QTest::newRow("empty") << ""
                           << "x" << true;
    QTest::newRow("blanks only") << "   "
                                 << "x" << true;
    QTest::newRow("case folded ext") << "*.TXT"
                                     << "notes.txt" << true;
    QTest::newRow("case folded name") << "*.txt"
                                      << "NOTES.TXT" << true;
    QTest::newRow("trailing blank ignored") << "*.BAT "
                                            << "go.bat" << true;
    QTest::newRow("ext mismatch") << "*.TXT"
                                  << "notes.txt.bak" << false;
    // The pattern must cover the name to its end: after "*.TX" the final "t" is left over.
    QTest::newRow("ext prefix only") << "*.TX"
                                     << "notes.txt" << false;
    QTest::newRow("? one char") << "a?c.txt"
                                << "abc.txt" << true;
    QTest::newRow("? not zero chars") << "a?c.txt"
                                      << "ac.txt" << false;
    QTest::newRow("? not two chars") << "a?c.txt"
                                     << "abbc.txt" << false;
    QTest::newRow("* in middle") << "re*me.*"
                                 << "README.md" << true;
    // "ab" stands at positions 2, 6 and 8. A matcher that settles for the one at 6 has "ab" left
    // over, so it must go back and let the second star take more, up to 8.
    QTest::newRow("backtracking") << "*ab*ab"
                                  << "xxabyyabab" << true;
    QTest::newRow("backtracking miss") << "*ab*abc"
                                       << "xxabyyabab" << false;
    // A final ".*" also accepts no extension at all, so "readme.*" covers "README". The next row
    // shows that this does not loosen the part before it: the extra "e" is not covered.
    QTest::newRow("name.* bare name") << "readme.*"
                                      << "README" << true;
    QTest::newRow("name.* other bare name") << "readme.*"
                                            << "readmee" << false;
    QTest::newRow("list first") << "*.BMP;*.GIF"
                                << "a.bmp" << true;
    QTest::newRow("list second") << "*.BMP;*.GIF"
                                 << "a.gif" << true;
    QTest::newRow("list blanks around parts") << "*.BMP ; *.GIF "
                                              << "a.gif" << true;
    QTest::newRow("list none") << "*.BMP;*.GIF"
                               << "a.jpg" << false;
    QTest::newRow("list with empty part") << "*.BMP;;"
                                          << "a.jpg" << false;
    QTest::newRow("exact name") << "TRAWLER.INI"
                                << "trawler.ini" << true;
    QTest::newRow("non-ASCII case") << "ÄPFEL.*"
                                    << "äpfel.txt" << true;
    // Characters beyond U+FFFF are one character each, as is each byte of a
    // name that is not UTF-8.
    QTest::newRow("beyond U+FFFF, exact") << QString::fromUtf8("\xF0\x90\x90\x80.txt")
                                          << QString::fromUtf8("\xF0\x90\x90\x80.txt") << true;
    // These are U+10400 and U+10428, a capital and its small letter. In UTF-16 they differ only in
    // the second half of the pair, so case must be folded on whole characters.
    QTest::newRow("beyond U+FFFF, case") << QString::fromUtf8("\xF0\x90\x90\x80.TXT")
                                         << QString::fromUtf8("\xF0\x90\x90\xA8.txt") << true;
    QTest::newRow("? takes an emoji")
        << "?.txt" << QString::fromUtf8("\xF0\x9F\x98\x80.txt") << true;
    // The emoji fills two UTF-16 units but counts as one character, so the second "?" finds
    // nothing to take.
    QTest::newRow("?? is two characters")
        << "??.txt" << QString::fromUtf8("\xF0\x9F\x98\x80.txt") << false;
    QTest::newRow("? takes a byte that is not UTF-8")
        << "caf?.txt" << DecodeFileName(QByteArray("caf\xE9.txt")) << true;
    QTest::newRow("*.EXE .exe name") << "*.EXE"
                                     << "setup.exe" << true;
    // The callback says no here, so "*.EXE" falls back to comparing text. The test further down
    // covers the same kind of name with the answer yes.
    QTest::newRow("*.EXE plain name, not executable") << "*.EXE"
                                                      << "vim" << false;
    // Runs of stars are one star; a name shorter than the pattern's other
    // characters is turned away before matching, exactly at the boundary.
    QTest::newRow("run of stars") << "a***b**"
                                  << "axxb" << true;
    QTest::newRow("stars only around") << "***"
                                       << "anything" << true;
    // Three "?" need three characters and the stars may take none, so "abc" just fits and "ab" in
    // the next row is one too short.
    QTest::newRow("name as long as the fixed part") << "?*?*?"
                                                    << "abc" << true;
    QTest::newRow("name one shorter") << "?*?*?"
                                      << "ab" << false;
    // Asks for 300 letters from a name of 255. The length check settles it at once, where plain
    // backtracking could try an enormous number of ways to share the letters out.
    QTest::newRow("long hostile pattern")
        << QString("*a").repeated(300) + "*" << QString(255, u'a') << false;
    // 255 letters against 255: the length check lets it through, and it matches with every star
    // taking nothing.
    QTest::newRow("hostile pattern that fits")
        << QString("*a").repeated(255) + "*" << QString(255, u'a') << true;
    // The pattern's fixed part is 2 + 1 = 3 units and so is the name. Both sides of the length
    // check have to count in the same unit.
    QTest::newRow("surrogate pair counts as two units") << "\U0001F600?"
                                                        << "\U0001F600x" << true;
    // The dot of a final ".*" must not count towards the shortest length, or "ab" with 2
    // characters would be refused against 3.
    QTest::newRow(".* without dot, shortest") << "ab.*"
                                              << "ab" << true;
    // "*" and plain text compares the name's end alone: with case folded,
    // beyond ASCII too, and never a half of a character beyond U+FFFF.
    QTest::newRow("* and text, case") << "*.Txt"
                                      << "NOTES.TXT" << true;
    QTest::newRow("* and text, non-ASCII case") << "*.ÄPFEL"
                                                << "x.äpfel" << true;
    // The name's last two units are DE00 and "b", so a comparison of the end alone would begin in
    // the middle of the emoji.
    QTest::newRow("* and text, half a character") << "*ab"
                                                  << "\U0001F600b" << false;
    QTest::newRow("* and text after a character beyond U+FFFF") << "*b"
                                                                << "\U0001F600b" << true;
}

void TestPattern::matches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, expected);
    // With the callback fixed at no, "*.EXE" can match only through the text of the name.
    QCOMPARE(FilePattern(pattern).matches(name, [] { return false; }), expected);
}

void TestPattern::programFiles_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("expected");

    // The name tested is always "vim", which fits none of these patterns by its text. A match can
    // therefore only come from the file being executable.
    QTest::newRow("*.EXE executable") << "*.EXE" << true << true;
    QTest::newRow("*.exe executable") << "*.exe " << true << true;
    QTest::newRow("*.EXE in a list") << "*.COM;*.EXE" << true << true;
    QTest::newRow("*.EXE not executable") << "*.EXE" << false << false;
    // The executable meaning belongs to "*.EXE" alone.
    QTest::newRow("*.COM executable") << "*.COM" << true << false;
    // Ends in ".EXE" as well, but only a part that reads exactly "*.EXE", with case and outer
    // blanks ignored, takes on the wider meaning.
    QTest::newRow("?.EXE executable") << "?.EXE" << true << false;
}

void TestPattern::programFiles()
{
    QFETCH(QString, pattern);
    QFETCH(bool, executable);
    QFETCH(bool, expected);
    bool asked = false;
    // The callback notes that it was called, so the test sees both the result and whether the
    // file's mode was needed to reach it.
    const bool result = FilePattern(pattern).matches(u"vim", [&] {
        asked = true;
        return executable;
    });
    QCOMPARE(result, expected);
    // The file's mode is only looked at when the pattern could want it.
    QCOMPARE(asked, FilePattern(pattern).matchesExecutables());
}

// Plain text matching needs no application object, so none is created.
QTEST_APPLESS_MAIN(TestPattern)
#include "tst_pattern.moc"
