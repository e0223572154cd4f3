// SPDX-License-Identifier: MIT
// The reader of remembered trees on any bytes, sealed as a file of this
// machine's (so that the checksum lets them through to the fields) and as
// they come: it must never crash or hang, and whatever it takes must write
// back to a file that reads the same.
#include "system/walk/treefile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TreeFileOrigin here = TreeFileOrigin::Here();
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    DecodeTreeFile(bytes, here);
    const std::optional<TreeFileContents> taken = DecodeTreeFile(SealTreeFile(here, bytes), here);
    if (!taken)
        return 0;
    const std::optional<TreeFileContents> again =
        DecodeTreeFile(EncodeTreeFile(here, *taken), here);
    if (!again || again->folders.size() != taken->folders.size() ||
        again->volumes != taken->volumes)
        abort();
    for (size_t i = 0; i < taken->folders.size(); ++i) {
        const FolderEntries &a = taken->folders[i]->entries, &b = again->folders[i]->entries;
        if (taken->folders[i]->path != again->folders[i]->path || !(a.stamp == b.stamp) ||
            a.kinds != b.kinds || a.names.size() != b.names.size() ||
            a.names.block(0, a.names.size()) != b.names.block(0, b.names.size()))
            abort();
    }
    return 0;
}
