// SPDX-License-Identifier: MIT
// The pattern matcher on any pattern and name (split at the first NUL): it
// must never crash, and it must stay quick however hostile the pattern (the
// run's time limit catches a match that backtracks without bound).
#include "system/names/pattern.h"

#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QString pattern = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
    const QString name = nul < 0 ? QString() : QString::fromUtf8(bytes.mid(nul + 1));
    const FilePattern compiled(pattern);
    const bool matched = compiled.matches(name, [] { return true; });
    // A name always matches itself as a pattern of its own, wildcards aside.
    if (!name.isEmpty() && !name.contains(u'*') && !name.contains(u'?') && !name.contains(u';') &&
        name.trimmed() == name && !FilePattern(name).matches(name))
        abort();
    (void)matched;
    return 0;
}
