// SPDX-License-Identifier: MIT
#include "system/names/pattern.h"

#include <QStringList>

namespace {

// A unit of a name folded as the glob was: nearly every name is ASCII,
// which needs no look in the tables.
template <typename Char> Char folded(Char c)
{
    if (c < 0x80)
        return c >= Char('A') && c <= Char('Z') ? Char(c + ('a' - 'A')) : c;
    return Char(QChar::toCaseFolded(c));
}

// Iterative wildcard match with one backtrack point per "*", linear in
// practice. `glob` is already case folded; `name` is folded as we go. It
// runs on UTF-16 units, or on code points when either side holds a
// character beyond U+FFFF, so that such a character counts as one.
template <typename Char>
bool globMatch(const Char *glob, qsizetype globSize, const Char *name, qsizetype nameSize)
{
    qsizetype g = 0, n = 0;
    qsizetype starG = -1, starN = 0;
    while (n < nameSize) {
        if (g < globSize) {
            const Char pc = glob[g];
            if (pc == Char('*')) {
                starG = g++;
                starN = n;
                continue;
            }
            if (pc == Char('?') || pc == folded(name[n])) {
                ++g;
                ++n;
                continue;
            }
        }
        if (starG < 0)
            return false;
        g = starG + 1;
        n = ++starN;
    }
    while (g < globSize && glob[g] == Char('*'))
        ++g;
    return g == globSize;
}

bool hasSurrogates(QStringView text)
{
    for (const QChar c : text)
        if (c.isSurrogate())
            return true;
    return false;
}

// `globHasSurrogates` is known from when the glob was made.
bool globMatch(QStringView glob, bool globHasSurrogates, QStringView name)
{
    if (!globHasSurrogates && !hasSurrogates(name)) {
        return globMatch(reinterpret_cast<const char16_t *>(glob.utf16()), glob.size(),
                         reinterpret_cast<const char16_t *>(name.utf16()), name.size());
    }
    const QList<uint> g = glob.toUcs4(), n = name.toUcs4();
    return globMatch(reinterpret_cast<const char32_t *>(g.constData()), g.size(),
                     reinterpret_cast<const char32_t *>(n.constData()), n.size());
}

} // namespace

FilePattern::Glob FilePattern::makeGlob(const QString &folded)
{
    Glob glob;
    glob.text.reserve(folded.size());
    for (const QChar c : folded) {
        if (c == u'*' && glob.text.endsWith(u'*'))
            continue;
        if (c != u'*')
            ++glob.fixed;
        glob.text.append(c);
    }
    glob.surrogates = hasSurrogates(glob.text);
    glob.suffix = !glob.surrogates && glob.text.startsWith(u'*') &&
                  glob.text.indexOf(u'*', 1) < 0 && !glob.text.contains(u'?');
    return glob;
}

bool FilePattern::globMatches(const Glob &glob, QStringView name)
{
    // Every character other than "*" takes at least one unit of the name.
    if (name.size() < glob.fixed)
        return false;
    if (glob.suffix) {
        // "*" and then plain text ("*.txt", nearly every pattern there is):
        // the name's end, unit by unit, unless a unit of it is half of a
        // character, which the general match counts whole.
        const char16_t *tail =
            reinterpret_cast<const char16_t *>(name.utf16()) + (name.size() - glob.fixed);
        const char16_t *text = reinterpret_cast<const char16_t *>(glob.text.utf16()) + 1;
        bool plain = true;
        for (qsizetype i = 0; i < glob.fixed && plain; ++i) {
            plain = !QChar::isSurrogate(tail[i]);
            if (plain && folded(tail[i]) != text[i])
                return false;
        }
        if (plain)
            return true;
    }
    return globMatch(glob.text, glob.surrogates, name);
}

FilePattern::FilePattern(const QString &text)
{
    const QStringList pieces = text.split(u';');
    for (const QString &piece : pieces) {
        const QString trimmed = piece.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QString folded = trimmed.toCaseFolded();
        if (folded == u"*" || folded == u"*.*")
            m_all = true;
        if (folded == u"*.exe")
            m_executables = true;
        const bool alsoWithoutDot = folded.endsWith(u".*");
        m_parts.push_back({makeGlob(folded), alsoWithoutDot,
                           alsoWithoutDot ? makeGlob(folded.chopped(2)) : Glob{}});
    }
    if (m_parts.empty())
        m_all = true;
}

bool FilePattern::matches(QStringView name, const std::function<bool()> &isExecutable) const
{
    if (m_all)
        return true;
    for (const Part &part : m_parts) {
        if (globMatches(part.glob, name))
            return true;
        if (part.alsoWithoutDot && !name.contains(u'.') && globMatches(part.withoutDot, name))
            return true;
    }
    return m_executables && isExecutable && isExecutable();
}
