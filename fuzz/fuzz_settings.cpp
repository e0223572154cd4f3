// SPDX-License-Identifier: MIT
// The settings reader on any bytes: it must never crash or hang, every line
// it takes must hold no line break, and a type index it accepts must read
// back as the same number when written.
#include "shared/settings.h"
#include "shared/sharedstate.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ResetSharedState();
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    LoadSettingsFrom(buffer);
    const SharedState &s = Shared();
    for (const QString *line : {&s.ViewerPath, &s.EditorPath, &s.ArchiverPath, &s.SavedPattern,
                                &s.SavedDrive, &s.SavedDirectory}) {
        if (line->contains(u'\r') || line->contains(u'\n'))
            abort();
    }
    if (const std::optional<int> index = s.SavedTypeIndex.toIndex()) {
        TypeIndexValue written;
        written.setNumber(*index);
        TypeIndexValue reread;
        reread.setText(written.toLine());
        if (reread.toIndex() != index)
            abort();
    }
    return 0;
}
