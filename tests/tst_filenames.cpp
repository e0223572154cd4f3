// SPDX-License-Identifier: MIT
// The text form of a file name must give back exactly the bytes it was made
// from: the lists, the boxes and the pickers hold names as text, and a name
// that came back as another name's bytes would open the other file.
#include "system/names/filenames.h"

#include <QRandomGenerator>
#include <QTest>

// Checks that DecodeFileName and EncodeFileName undo each other, and how OneLineFileName draws a
// name. Bytes that are not valid UTF-8 are expected as one lone low surrogate each, while valid
// sequences are expected as their ordinary UTF-16. The fixed rows pin the exact text of known edge
// cases, and a random run then looks for names that break the round trip or share a text. Expected
// texts come from the small helpers below, not from the decoder, so a mistake in the decoder
// cannot hide in them.
class TestFileNames : public QObject
{
    Q_OBJECT
private slots:
    void namedCases_data();
    void namedCases();
    void everyKernelNameRoundTrips();
    void namesAreDrawnOnOneLineWithNothingHidden_data();
    void namesAreDrawnOnOneLineWithNothingHidden();
};

namespace {

// Builds UTF-16 unit by unit. A point above 0xFFFF becomes a pair, so 0x1F600 gives D83D DE00, and
// a lone surrogate such as 0xDCE9 goes in unchanged, since QString does not check pairing.
QString fromCodePoints(std::initializer_list<char32_t> points)
{
    QString text;
    for (char32_t c : points) {
        if (c > 0xFFFF) {
            text.append(QChar(QChar::highSurrogate(c)));
            text.append(QChar(QChar::lowSurrogate(c)));
        } else {
            text.append(QChar(char16_t(c)));
        }
    }
    return text;
}

constexpr char32_t Bom = 0xFEFF;
// Byte 0xE9 becomes 0xDCE9. ASCII bytes are always valid UTF-8, so only 0x80 to 0xFF need this,
// giving 0xDC80 to 0xDCFF, units that no valid sequence decodes to on their own.
char32_t escaped(uchar byte)
{
    return 0xDC00 + byte;
}

// A name of 1 to 255 bytes as the kernel may return it: neither "/" nor NUL.
// Drawn from pieces that meet the decoder's edges (the mark, U+FFFD, parts
// of sequences, surrogates written out, noncharacters) as well as any byte.
QByteArray randomName(QRandomGenerator &random)
{
    static const QList<QByteArray> pieces = {
        "\xEF\xBB\xBF",
        "\xEF\xBF\xBD",
        "\xEF\xBF\xBE",
        "\xEF\xBF\xBF",
        "\xF4\x8F\xBF\xBF",
        "\xED\xA0\x80",
        "\xED\xB2\x80",
        "\xC0\xAF",
        "\xE0\x80\xAF",
        "\xF0\x9F\x98\x80",
        "\xC3\xA9",
        "\xE2\x82",
        "\xF0\x9F",
        "\xF5\x80\x80",
        "a",
        ".",
        "\xFF",
        "\x80",
        "\xC2",
        "\xDF\xBF",
    };
    QByteArray name;
    // bounded(255) gives 0 to 254, so the name has 1 to 255 bytes and is never empty.
    const int target = 1 + int(random.bounded(255));
    while (name.size() < target) {
        if (random.bounded(2) == 0) {
            name += pieces.at(random.bounded(int(pieces.size())));
        } else {
            char c;
            do
                c = char(random.bounded(256));
            while (c == '/' || c == '\0');
            name += c;
        }
    }
    // A piece of four bytes can overshoot the target by three. The cut may leave half a sequence
    // at the end, which is one more edge for the decoder.
    name.truncate(target);
    return name;
}

} // namespace

void TestFileNames::namedCases_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // A UTF-8 decoder may take a leading EF BB BF for a signature and drop it. This name would
    // then read as plain "notes.txt", which is another file.
    QTest::newRow("mark at the start")
        << QByteArray("\xEF\xBB\xBFnotes.txt") << fromCodePoints({Bom}) + "notes.txt";
    // A decoder that starts afresh after each invalid byte would meet the mark at the start of its
    // next run, and could drop it there.
    QTest::newRow("mark after a byte that is not UTF-8")
        << QByteArray("\xE9\xEF\xBB\xBF.txt") << fromCodePoints({escaped(0xE9), Bom}) + ".txt";
    // The literal is split because a hex escape takes every hex digit that follows: "\xBFa" would
    // be read as one number.
    QTest::newRow("mark twice") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                              "a")
                                << fromCodePoints({Bom, Bom}) + "a";
    QTest::newRow("mark alone with an extension")
        << QByteArray("\xEF\xBB\xBF.bat") << fromCodePoints({Bom}) + ".bat";
    QTest::newRow("mark in the middle") << QByteArray("a\xEF\xBB\xBF"
                                                      "b")
                                        << fromCodePoints({'a', Bom, 'b'});
    QTest::newRow("U+FFFD written out beside an invalid byte")
        << QByteArray("\xEF\xBF\xBD\xFF") << fromCodePoints({0xFFFD, escaped(0xFF)});
    QTest::newRow("noncharacters")
        << QByteArray("\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xB7\x90\xF4\x8F\xBF\xBF")
        << fromCodePoints({0xFFFE, 0xFFFF, 0xFDD0, 0x10FFFF});
    // Read as a code point, ED B2 80 would be U+DC80, the very unit that stands for the single
    // byte 0x80. The two names would share a text, so each of the three bytes is escaped.
    QTest::newRow("surrogate written out")
        << QByteArray("\xED\xB2\x80")
        << fromCodePoints({escaped(0xED), escaped(0xB2), escaped(0x80)});
    // Decoded loosely, these two bytes would give "/", and the name would turn into a path.
    QTest::newRow("overlong slash")
        << QByteArray("\xC0\xAF") << fromCodePoints({escaped(0xC0), escaped(0xAF)});
    QTest::newRow("cut-off sequence")
        << QByteArray("\xE2\x82.txt") << fromCodePoints({escaped(0xE2), escaped(0x82)}) + ".txt";
    // These bytes would be 0x110000, one past the last code point. F4 8F BF BF in the
    // noncharacters row is that last one and stays valid.
    QTest::newRow("beyond U+10FFFF")
        << QByteArray("\xF4\x90\x80\x80")
        << fromCodePoints({escaped(0xF4), escaped(0x90), escaped(0x80), escaped(0x80)});
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << fromCodePoints({0x1F600});
    QTest::newRow("Latin-1") << QByteArray("caf\xE9")
                             << fromCodePoints({'c', 'a', 'f', escaped(0xE9)});
    QTest::newRow("ASCII") << QByteArray("notes.txt") << QString("notes.txt");
}

void TestFileNames::namedCases()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeFileName(bytes), text);
    // Encodes the row's own text, not the result of the decoding above, so each direction is held
    // to the table by itself.
    QCOMPARE(EncodeFileName(text), bytes);
}

void TestFileNames::everyKernelNameRoundTrips()
{
    QRandomGenerator random(20261224); // the same names on every run
    for (int i = 0; i < 100000; ++i) {
        const QByteArray name = randomName(random);
        const QString text = DecodeFileName(name);
        if (EncodeFileName(text) != name)
            QFAIL(qPrintable("bytes -> text -> bytes changed " + name.toHex(' ')));
        if (DecodeFileName(EncodeFileName(text)) != text)
            QFAIL(qPrintable("text -> bytes -> text changed " + name.toHex(' ')));
        // Two names must never share a text: one would open the other.
        const QByteArray other = name + "\xEF\xBB\xBF";
        // Only names of up to 252 bytes are tried, as the mark adds three and a name ends at 255.
        // A random name may end in a cut-off sequence, so the mark also gets to follow invalid
        // bytes.
        if (other.size() <= 255 && DecodeFileName(other) == text)
            QFAIL(qPrintable("two names share a text: " + name.toHex(' ')));
    }
}

void TestFileNames::namesAreDrawnOnOneLineWithNothingHidden_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "a b.txt"
                           << "a b.txt";
    QTest::newRow("line feed") << "line\nbreak.txt"
                               << "line\\nbreak.txt";
    QTest::newRow("carriage return and tab") << "a\r\tb"
                                             << "a\\r\\tb";
    // Control characters without a letter of their own are written in octal: 0x1B is 033 and 0x7F
    // is 177.
    QTest::newRow("escape and delete") << "a\x1B\x7F"
                                       << "a\\033\\177";
    QTest::newRow("line separator") << fromCodePoints({'l', 0x2028, 'x'}) << "l\\u2028x";
    QTest::newRow("paragraph separator") << fromCodePoints({'p', 0x2029, 'x'}) << "p\\u2029x";
    // The drawn form loses the byte: 0xDCE9 is shown as U+FFFD. It is for the eye only and cannot
    // be encoded back to the name.
    QTest::newRow("invalid byte") << fromCodePoints({'c', escaped(0xE9)})
                                  << fromCodePoints({'c', 0xFFFD});
    // A proper surrogate pair must stay whole, unlike the lone surrogate in the row above.
    QTest::newRow("emoji kept") << fromCodePoints({0x1F600, '.', 't'})
                                << fromCodePoints({0x1F600, '.', 't'});
}

void TestFileNames::namesAreDrawnOnOneLineWithNothingHidden()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(OneLineFileName(name), shown);
}

QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_filenames.moc"
