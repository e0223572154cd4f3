// SPDX-License-Identifier: MIT
#include "platform/pattern.h"

#include <QStringList>

namespace {

// Iterative wildcard match with one backtrack point per "*", linear in
// practice. `glob` is already case folded; `name` is folded as we go.
bool globMatch(QStringView glob, QStringView name)
{
    // For "a*bc" and "abbc", the star first takes nothing, and "c" then fails against the second
    // "b". The star takes that first "b" instead, matching resumes behind it, and "bc" fits the
    // rest.
    qsizetype g = 0, n = 0;
    qsizetype starG = -1, starN = 0;
    while (n < name.size()) {
        if (g < glob.size()) {
            const QChar pc = glob[g];
            if (pc == u'*') {
                starG = g++;
                starN = n;
                continue;
            }
            if (pc == u'?' || pc == QChar(char16_t(QChar::toCaseFolded(name[n].unicode())))) {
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
    // The name is used up, so whatever is left of the pattern must be stars, which can match
    // nothing.
    while (g < glob.size() && glob[g] == u'*')
        ++g;
    return g == glob.size();
}

} // namespace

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
        // A piece ending in ".*" also accepts names without a dot: "read.*" matches "read",
        // because matches then tries it with the last two characters cut off.
        m_parts.push_back({folded, folded.endsWith(u".*")});
    }
    // Empty text, or text of only blanks and semicolons, matches every name.
    if (m_parts.empty())
        m_all = true;
}

bool FilePattern::matches(QStringView name, const std::function<bool()> &isExecutable) const
{
    if (m_all)
        return true;
    const bool hasDot = name.contains(u'.');
    for (const Part &part : m_parts) {
        if (globMatch(part.glob, name))
            return true;
        if (part.alsoWithoutDot && !hasDot && globMatch(QStringView(part.glob).chopped(2), name))
            return true;
    }
    // Asked last, so the callback runs only for names that no piece matched.
    return m_executables && isExecutable && isExecutable();
}
