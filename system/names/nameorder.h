// SPDX-License-Identifier: MIT
#pragma once

#include "system/names/namelist.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// The program's one order of names, everywhere names are listed or sorted:
/// compared without regard to case, ties broken by the exact name.
bool NameLessThan(const QString &a, const QString &b);
/// The key that order sorts a name's bytes by, before the bytes themselves:
/// for a reader of names that must come in the program's order.
std::string NameSortKey(QByteArrayView raw);
void SortNames(QStringList &names);
/// Where `name` is, or would go, in `names` sorted by NameLessThan: the first
/// row that does not sort before it.
qsizetype SortedPlace(const QStringList &names, const QString &name);
/// Whether `names`, sorted by NameLessThan, holds `name`.
bool SortedContains(const QStringList &names, const QString &name);

/// A set of names to be sorted in that order, kept as byte runs in two
/// arenas: the listing sorts a folder's names through it. A large set is
/// sorted and decoded in parts on threads of the crew.
class NameSorter
{
public:
    void add(const char *raw, size_t length);
    NameList sorted() const;
    /// The same, and in `added` where each sorted name came in the order
    /// the names were added: what goes with a name can follow it.
    NameList sorted(std::vector<uint32_t> &added) const;
    /// The same as sorted().texts().
    QStringList sortedTexts() const;
    /// Empties it for other names, keeping its room for them (unless it
    /// held many): a thread that sorts folder after folder need not
    /// allocate it anew for each.
    void clear();

private:
    // The first 16 key bytes of an entry travel with its index as two
    // integers, so that most comparisons never leave the items.
    struct Item
    {
        uint64_t hi, lo;
        uint32_t index;
    };
    NameList sortedNoting(std::vector<uint32_t> *added) const;
    /// Fills `items` with the entries, in the names' order.
    void sortInto(std::vector<Item> &items) const;
    /// An item's sixteen bytes of key from `depth` on.
    void loadWindow(Item &item, size_t depth) const;
    /// Sorts the items from `depth` on, window by window.
    void sortByWindows(std::vector<Item>::iterator from, std::vector<Item>::iterator to,
                       size_t depth) const;

    struct Entry
    {
        uint32_t rawOffset, rawLength, keyOffset, keyLength;
    };
    std::string_view key(const Entry &e) const
    {
        return {m_keys.data() + e.keyOffset, e.keyLength};
    }
    std::string_view raw(const Entry &e) const { return {m_raw.data() + e.rawOffset, e.rawLength}; }

    // Bytes end to end, kept from one set of names to the next. Sixteen
    // bytes past the end may always be read (they hold zeros or older
    // names): a sort reads a name's first sixteen bytes at once.
    class Arena
    {
    public:
        static constexpr size_t Slack = 16;
        /// Room for `count` more bytes, at the end.
        char *extend(size_t count)
        {
            if (m_used + count > m_capacity || !m_bytes)
                grow(m_used + count);
            char *at = m_bytes.get() + m_used;
            m_used += count;
            return at;
        }
        void shrink(size_t size) { m_used = size; }
        void release();
        size_t size() const { return m_used; }
        const char *data() const { return m_bytes.get(); }

    private:
        void grow(size_t needed);
        std::unique_ptr<char[]> m_bytes;
        size_t m_used = 0, m_capacity = 0;
    };

    std::vector<Entry> m_entries;
    Arena m_raw;
    Arena m_keys;
};
