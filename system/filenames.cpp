// SPDX-License-Identifier: MIT
#include "system/filenames.h"

namespace {

constexpr char16_t EscapeBase = 0xDC00; // a byte b that is not UTF-8 is U+DC00 + b

// Stops at 0x80 because a byte below that is ASCII and is never escaped. The range lies among the
// low surrogates, so a unit in it may also be half of a real pair.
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
    // Reads `p[0]` unchecked: callers pass `left` of at least 1.
    const uchar b = p[0];
    if (b < 0x80)
        return 1;
    // Only the second byte has limits that depend on the lead byte. The length is tested first, so
    // a sequence cut off at the end is never read past.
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
    // ED A0 and above would encode surrogates: ED B2 80 would give U+DC80 and collide with the
    // escape for byte 0x80.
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

} // namespace

QString DecodeFileName(const char *bytes, qsizetype size)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes);
    qsizetype i = 0;
    while (i < size && p[i] < 0x80)
        ++i;
    if (i == size)
        return QString::fromLatin1(bytes, size); // plain ASCII, the common case
    // A separate index, so that `i` still marks the end of the ASCII prefix for the slow path.
    qsizetype check = i;
    bool valid = true;
    while (check < size) {
        const int n = sequenceLength(p + check, size - check);
        if (n == 0) {
            valid = false;
            break;
        }
        check += n;
    }
    if (valid)
        return QString::fromUtf8(bytes, size);

    QString text = QString::fromLatin1(bytes, i);
    // Enough for any input: no sequence yields more code units than it has bytes.
    text.reserve(size);
    while (i < size) {
        const int n = sequenceLength(p + i, size - i);
        // Takes one byte only, as the next may start a good sequence: FF C3 A9 becomes U+DCFF,
        // then U+00E9.
        if (n == 0)
            text.append(QChar(char16_t(EscapeBase + p[i++])));
        else {
            text.append(QString::fromUtf8(bytes + i, n));
            i += n;
        }
    }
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
    bool escaped = false;
    // May also stop at the low half of a real pair, which merely takes the slower path.
    for (qsizetype i = 0; i < n && !escaped; ++i)
        escaped = isEscapedByte(u[i]);
    if (!escaped)
        return name.toUtf8();

    QByteArray bytes;
    bytes.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i) {
        // Pairs are tested before escapes: U+1F480 is D83D DC80, and its low half alone would come
        // out as the byte 0x80.
        if (QChar::isHighSurrogate(u[i]) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            bytes += QStringView(u + i, 2).toUtf8();
            ++i;
        } else if (isEscapedByte(u[i])) {
            bytes += char(u[i] - EscapeBase);
        } else {
            bytes += QStringView(u + i, 1).toUtf8();
        }
    }
    return bytes;
}

QString DisplayFileName(const QString &name)
{
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t c = shown.at(i).unicode();
        // A low surrogate after a high one is part of a real character and stays.
        if (isEscapedByte(c) && (i == 0 || !QChar::isHighSurrogate(shown.at(i - 1).unicode())))
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}
