// SPDX-License-Identifier: MIT
#include "system/names/namelist.h"

#include "system/names/filenames.h"

// Decodes and slices names lying end to end in one block, where each entry of m_ends is one name's
// end and the next one's start.
QString NameList::text(qsizetype i) const
{
    const QByteArrayView b = bytes(i);
    return DecodeFileName(b.data(), b.size());
}

QStringList NameList::texts() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(text(i));
    return out;
}

QByteArrayView NameList::block(qsizetype from, qsizetype count) const
{
    if (count <= 0)
        return {};
    // With ends 3, 5, 9, block(1, 2) starts at 3 and spans 6 bytes.
    const uint32_t begin = from == 0 ? 0 : m_ends[size_t(from) - 1];
    return {m_block.constData() + begin, qsizetype(m_ends[size_t(from + count) - 1] - begin)};
}

void NameList::append(QByteArrayView name)
{
    m_block.append(name);
    m_ends.push_back(uint32_t(m_block.size()));
}
