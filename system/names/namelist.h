// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

/// Names as the kernel gave their bytes, end to end in one block, in the
/// order they were added: a listing of any number of names is two
/// allocations, not one a name, and nothing is decoded until a name is shown.
class NameList
{
public:
    NameList() = default;
    /// Names already end to end in `block`, name `i` ending at `ends[i]`
    /// (ascending, the last at the block's end).
    NameList(QByteArray block, std::vector<uint32_t> ends)
        : m_block(std::move(block)), m_ends(std::move(ends))
    {
        Q_ASSERT(m_ends.empty() ? m_block.isEmpty() : m_ends.back() == uint32_t(m_block.size()));
    }

    qsizetype size() const { return qsizetype(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    /// The bytes of name `i`.
    QByteArrayView bytes(qsizetype i) const
    {
        const uint32_t begin = i == 0 ? 0 : m_ends[size_t(i) - 1];
        return {m_block.constData() + begin, qsizetype(m_ends[size_t(i)] - begin)};
    }
    /// Name `i` as the text the lists hold (exact bytes back, see FilePath::text).
    QString text(qsizetype i) const;
    /// Every name as text.
    QStringList texts() const;
    /// Names `from` .. `from + count - 1`, their bytes end to end.
    QByteArrayView block(qsizetype from, qsizetype count) const;
    /// Where name `i` ends in the block (of all names).
    uint32_t end(qsizetype i) const { return m_ends[size_t(i)]; }

    void append(QByteArrayView name);

private:
    QByteArray m_block;
    std::vector<uint32_t> m_ends;
};
