// SPDX-License-Identifier: MIT
#pragma once

#include "system/namelist.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The program's one order of names, everywhere names are listed or sorted:
/// compared without regard to case, ties broken by the exact name.
bool NameLessThan(const QString &a, const QString &b);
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
    /// Fills `items` with the entries, in the names' order.
    void sortInto(std::vector<Item> &items) const;

    struct Entry
    {
        uint32_t rawOffset, rawLength, keyOffset, keyLength;
    };
    std::string_view key(const Entry &e) const
    {
        return {m_keys.data() + e.keyOffset, e.keyLength};
    }
    std::string_view raw(const Entry &e) const { return {m_raw.data() + e.rawOffset, e.rawLength}; }

    std::vector<Entry> m_entries;
    std::string m_raw;
    std::string m_keys;
};
