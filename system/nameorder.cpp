// SPDX-License-Identifier: MIT
#include "system/nameorder.h"

#include "system/filenames.h"
#include "system/workercrew.h"

#include <algorithm>

namespace {

// Names sort by a byte key: the UTF-8 of the case-folded name (plain ASCII
// letters lower-cased byte by byte, the common case), ties broken by the
// exact UTF-8 bytes. UTF-8 byte order is code point order, and comparing
// bytes with memcmp keeps a 100,000-name sort in the low milliseconds.
void appendSortKey(std::string &arena, const char *raw, size_t length)
{
    bool ascii = true;
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(raw[i]) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        const size_t at = arena.size();
        arena.resize(at + length);
        char *key = arena.data() + at;
        for (size_t i = 0; i < length; ++i) {
            const char c = raw[i];
            key[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
        }
        return;
    }
    const QByteArray folded = DecodeFileName(raw, qsizetype(length)).toCaseFolded().toUtf8();
    arena.append(folded.constData(), size_t(folded.size()));
}

} // namespace

void NameSorter::add(const char *raw, size_t length)
{
    Entry e;
    e.rawOffset = uint32_t(m_raw.size());
    e.rawLength = uint32_t(length);
    m_raw.append(raw, length);
    e.keyOffset = uint32_t(m_keys.size());
    appendSortKey(m_keys, raw, length);
    e.keyLength = uint32_t(m_keys.size() - e.keyOffset);
    m_entries.push_back(e);
}

namespace {

// Past this many names a sorter's room, and a sort's, goes back: a thread
// that once read a folder of a million names would otherwise hold it for good.
constexpr size_t KeptNames = 16384;

// Where part `part` of `parts` starts among `count` items.
size_t partStart(size_t count, int part, int parts)
{
    return count * size_t(part) / size_t(parts);
}

// The thread's room for sorting, kept from one folder to the next (a folder
// of fifteen names allocated it anew each time), unless it grew large.
template <class T> class Scratch
{
public:
    ~Scratch()
    {
        if (m_room.capacity() > KeptNames)
            std::vector<T>().swap(m_room);
    }
    std::vector<T> &operator*() { return m_room; }

private:
    static std::vector<T> &room()
    {
        thread_local std::vector<T> kept;
        return kept;
    }
    std::vector<T> &m_room = room();
};

} // namespace

void NameSorter::clear()
{
    if (m_entries.capacity() > KeptNames) {
        std::vector<Entry>().swap(m_entries);
        std::string().swap(m_raw);
        std::string().swap(m_keys);
        return;
    }
    m_entries.clear();
    m_raw.clear();
    m_keys.clear();
}

void NameSorter::sortInto(std::vector<Item> &items) const
{
    const auto less = [this](const Item &x, const Item &y) {
        if (x.hi != y.hi)
            return x.hi < y.hi;
        if (x.lo != y.lo)
            return x.lo < y.lo;
        const Entry &ex = m_entries[x.index];
        const Entry &ey = m_entries[y.index];
        const int c = key(ex).compare(key(ey));
        return c != 0 ? c < 0 : raw(ex) < raw(ey);
    };
    const size_t count = m_entries.size();
    items.resize(count);
    // A large folder is sorted in parts on threads of the crew, as many as
    // a power of two, and the parts merged pairwise: a million names take
    // a few tens of milliseconds rather than a hundred.
    constexpr size_t SortedApart = 65536;
    int parts = WorkerCrew::PartsFor(count, SortedApart);
    while (parts & (parts - 1))
        parts &= parts - 1;
    const auto bound = [&](int part) {
        return items.begin() + qsizetype(partStart(count, part, parts));
    };
    WorkerCrew &crew = WorkerCrew::instance();
    crew.runParts(parts, [&](int part) {
        for (auto item = bound(part); item != bound(part + 1); ++item) {
            const uint32_t i = uint32_t(item - items.begin());
            const std::string_view k = key(m_entries[i]);
            uint64_t words[2] = {0, 0};
            for (size_t b = 0; b < 16 && b < k.size(); ++b)
                words[b / 8] |= uint64_t(static_cast<unsigned char>(k[b])) << (56 - 8 * (b % 8));
            *item = {words[0], words[1], i};
        }
        std::sort(bound(part), bound(part + 1), less);
    });
    if (parts > 1) {
        std::vector<Item> merged(count);
        for (int width = 1; width < parts; width *= 2) {
            crew.runParts(parts / (2 * width), [&](int pair) {
                const int first = pair * 2 * width;
                std::merge(bound(first), bound(first + width), bound(first + width),
                           bound(first + 2 * width),
                           merged.begin() + (bound(first) - items.begin()), less);
            });
            items.swap(merged); // the bounds stand for the same places in either
        }
    }
}

NameList NameSorter::sorted() const
{
    Scratch<Item> items;
    sortInto(*items);
    NameList names;
    names.reserve(qsizetype(m_entries.size()), qsizetype(m_raw.size()));
    for (const Item &item : *items) {
        const std::string_view r = raw(m_entries[item.index]);
        names.append(QByteArrayView(r.data(), qsizetype(r.size())));
    }
    return names;
}

QStringList NameSorter::sortedTexts() const
{
    Scratch<Item> items;
    sortInto(*items);
    const size_t count = (*items).size();
    std::vector<QString> texts(count);
    // In the list's order, so that neighbouring rows lie near each other in
    // memory (every pass over the list is faster for it).
    auto decode = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const std::string_view r = raw(m_entries[(*items)[i].index]);
            texts[i] = DecodeFileName(r.data(), qsizetype(r.size()));
        }
    };
    // Many names: decoded in parts on threads of the crew (a hand-over
    // costs some 80 us, decoding a name some 100 ns). Called beside the
    // window, never on the window's own thread.
    constexpr size_t DecodedApart = 20000;
    const int parts = WorkerCrew::PartsFor(count, DecodedApart);
    WorkerCrew::instance().runParts(parts, [&](int part) {
        decode(partStart(count, part, parts), partStart(count, part + 1, parts));
    });
    QStringList out;
    out.reserve(qsizetype(count));
    for (QString &text : texts)
        out.append(std::move(text));
    return out;
}

bool NameLessThan(const QString &a, const QString &b)
{
    const QByteArray ra = EncodeFileName(a), rb = EncodeFileName(b);
    std::string ka, kb;
    appendSortKey(ka, ra.constData(), size_t(ra.size()));
    appendSortKey(kb, rb.constData(), size_t(rb.size()));
    const int c = ka.compare(kb);
    return c != 0 ? c < 0
                  : std::string_view(ra.constData(), size_t(ra.size())) <
                        std::string_view(rb.constData(), size_t(rb.size()));
}

void SortNames(QStringList &names)
{
    NameSorter sorter;
    for (const QString &name : std::as_const(names)) {
        const QByteArray raw = EncodeFileName(name);
        sorter.add(raw.constData(), size_t(raw.size()));
    }
    names = sorter.sorted().texts();
}

qsizetype SortedPlace(const QStringList &names, const QString &name)
{
    return std::lower_bound(names.cbegin(), names.cend(), name, NameLessThan) - names.cbegin();
}

bool SortedContains(const QStringList &names, const QString &name)
{
    const qsizetype at = SortedPlace(names, name);
    return at < names.size() && names.at(at) == name;
}
