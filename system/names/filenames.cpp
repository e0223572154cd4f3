// SPDX-License-Identifier: MIT
#include "system/names/filenames.h"

namespace {

constexpr char16_t EscapeBase = 0xDC00; // a byte b that is not UTF-8 is U+DC00 + b

bool isEscapedByte(char16_t u)
{
    return u >= 0xDC80 && u <= 0xDCFF;
}

bool isContinuation(uchar b)
{
    return (b & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `p` (no overlong forms,
// no encoded surrogates, nothing past U+10FFFF), or 0 when there is none.
int sequenceLength(const uchar *p, qsizetype left)
{
    const uchar b = p[0];
    if (b < 0x80)
        return 1;
    auto continues = [&](int n, uchar low, uchar high) {
        if (left < n || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i < n; ++i)
            if (!isContinuation(p[i]))
                return false;
        return true;
    };
    if (b >= 0xC2 && b <= 0xDF)
        return continues(2, 0x80, 0xBF) ? 2 : 0;
    if (b == 0xE0)
        return continues(3, 0xA0, 0xBF) ? 3 : 0;
    if (b == 0xED)
        return continues(3, 0x80, 0x9F) ? 3 : 0;
    if (b >= 0xE1 && b <= 0xEF)
        return continues(3, 0x80, 0xBF) ? 3 : 0;
    if (b == 0xF0)
        return continues(4, 0x90, 0xBF) ? 4 : 0;
    if (b >= 0xF1 && b <= 0xF3)
        return continues(4, 0x80, 0xBF) ? 4 : 0;
    if (b == 0xF4)
        return continues(4, 0x80, 0x8F) ? 4 : 0;
    return 0;
}

// The code point of the well-formed sequence of `n` bytes at `p`.
char32_t codePoint(const uchar *p, int n)
{
    switch (n) {
    case 1:
        return p[0];
    case 2:
        return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    case 3:
        return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    default:
        return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 |
               char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
    }
}

void appendCodePoint(QByteArray &bytes, char32_t c)
{
    if (c < 0x80) {
        bytes += char(c);
    } else if (c < 0x800) {
        bytes += char(0xC0 | (c >> 6));
        bytes += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        bytes += char(0xE0 | (c >> 12));
        bytes += char(0x80 | ((c >> 6) & 0x3F));
        bytes += char(0x80 | (c & 0x3F));
    } else {
        bytes += char(0xF0 | (c >> 18));
        bytes += char(0x80 | ((c >> 12) & 0x3F));
        bytes += char(0x80 | ((c >> 6) & 0x3F));
        bytes += char(0x80 | (c & 0x3F));
    }
}

} // namespace

// Both directions are written out here rather than left to QString's UTF-8
// codec, which drops a byte-order mark (U+FEFF) and would make two names
// that differ only by one the same text: each well-formed sequence becomes
// exactly its code point, each other byte its escape, and back.
QString DecodeFileName(const char *bytes, qsizetype size)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes);
    qsizetype i = 0;
    while (i < size && p[i] < 0x80)
        ++i;
    if (i == size)
        return QString::fromLatin1(bytes, size); // plain ASCII, the common case

    // No name takes more UTF-16 units than it has bytes: written in place.
    QString text(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype k = 0; k < i; ++k)
        *out++ = p[k];
    while (i < size) {
        const int n = sequenceLength(p + i, size - i);
        if (n == 0) {
            *out++ = char16_t(EscapeBase + p[i++]);
            continue;
        }
        const char32_t c = codePoint(p + i, n);
        if (c > 0xFFFF) {
            *out++ = QChar::highSurrogate(c);
            *out++ = QChar::lowSurrogate(c);
        } else {
            *out++ = char16_t(c);
        }
        i += n;
    }
    text.truncate(out - reinterpret_cast<const char16_t *>(text.constData()));
    return text;
}

QString DecodeFileName(const QByteArray &bytes)
{
    return DecodeFileName(bytes.constData(), bytes.size());
}

QByteArray EncodeFileName(const QString &name)
{
    const char16_t *u = reinterpret_cast<const char16_t *>(name.utf16());
    const qsizetype n = name.size();
    QByteArray bytes;
    bytes.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            appendCodePoint(bytes, QChar::surrogateToUcs4(c, u[i + 1]));
            ++i;
        } else if (isEscapedByte(c)) {
            bytes += char(c - EscapeBase);
        } else if (QChar::isSurrogate(c)) {
            // No decoded name holds another lone surrogate; typed text might.
            appendCodePoint(bytes, QChar::ReplacementCharacter);
        } else {
            appendCodePoint(bytes, c);
        }
    }
    return bytes;
}

QString DisplayFileName(const QString &name)
{
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t c = shown.at(i).unicode();
        if (isEscapedByte(c) && (i == 0 || !QChar::isHighSurrogate(shown.at(i - 1).unicode())))
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

QString OneLineFileName(const QString &name)
{
    const QString shown = DisplayFileName(name);
    QString line;
    line.reserve(shown.size());
    for (const QChar c : shown) {
        const char16_t u = c.unicode();
        // A line break would end the text there ("line..."), and the other
        // controls draw as nothing, or as a box no font fills: each is
        // written as its escape, as ls -b writes them.
        if (u == u'\n')
            line += QStringLiteral("\\n");
        else if (u == u'\t')
            line += QStringLiteral("\\t");
        else if (u == u'\r')
            line += QStringLiteral("\\r");
        else if (u < 0x20 || u == 0x7F)
            line += QStringLiteral("\\%1").arg(uint(u), 3, 8, QChar(u'0'));
        else if (u == QChar::LineSeparator || u == QChar::ParagraphSeparator)
            line += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QChar(u'0'));
        else
            line += c;
    }
    return line;
}
