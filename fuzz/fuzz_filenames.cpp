// SPDX-License-Identifier: MIT
// The text form of a file name on any bytes: bytes -> text -> bytes gives
// the same bytes, and text -> bytes -> text the same text, or a list would
// hand one file's name to another.
#include "system/names/filenames.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = DecodeFileName(bytes);
    const QByteArray back = EncodeFileName(text);
    if (back != bytes)
        abort();
    if (DecodeFileName(back) != text)
        abort();
    // What is shown has as many characters, so nothing is dropped from view.
    if (DisplayFileName(text).size() != text.size())
        abort();
    return 0;
}
