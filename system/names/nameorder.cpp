// SPDX-License-Identifier: MIT
#include "system/names/nameorder.h"

#include "system/names/filenames.h"
#include "system/threads/workercrew.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Names sort by a byte key: the UTF-8 of the case-folded name (plain ASCII
// letters lower-cased byte by byte, the common case), ties broken by the
// exact UTF-8 bytes. UTF-8 byte order is code point order, and comparing
// bytes with memcmp keeps even a huge folder's sort quick.

constexpr uint64_t Ones = 0x0101010101010101u, Highs = Ones * 0x80;

// Eight ASCII bytes with 'A'..'Z' lower-cased (any other byte as it was).
uint64_t lowerWord(uint64_t word)
{
    // A byte's high bit, for the bytes from 'A' to 'Z': at or past 'A', and
    // not past 'Z' (each sum stays within its byte, its high bit cleared).
    const uint64_t low7 = word & ~Highs;
    const uint64_t upper = (low7 + Ones * (0x80 - 'A')) & ~(low7 + Ones * (0x7f - 'Z')) & ~word;
    return word | (upper & Highs) >> 2; // 'A' + 0x20 is 'a'
}

// Writes the key of a plain ASCII name to `key`, `length` bytes, eight at a
// time (this is done for every name of every folder a search reads); false
// for a name with a byte past ASCII, whose key is its case-folded text.
inline bool asciiKey(char *key, const char *raw, size_t length)
{
    uint64_t seen = 0, word = 0;
    if (length < 8) {
        std::memcpy(&word, raw, length);
        seen = word;
        word = lowerWord(word);
        std::memcpy(key, &word, length);
        return !(seen & Highs);
    }
    for (size_t i = 0;; i += 8) {
        // The last word ends with the name, over bytes already done if need
        // be: lower-casing them again changes nothing.
        const size_t at = std::min(i, length - 8);
        std::memcpy(&word, raw + at, 8);
        seen |= word;
        word = lowerWord(word);
        std::memcpy(key + at, &word, 8);
        if (at + 8 == length)
            return !(seen & Highs);
    }
}

QByteArray foldedKey(const char *raw, size_t length)
{
    return DecodeFileName(raw, qsizetype(length)).toCaseFolded().toUtf8();
}

} // namespace

void NameSorter::Arena::grow(size_t needed)
{
    const size_t capacity = std::max({needed, 2 * m_capacity, size_t(4096)});
    auto bytes = std::make_unique<char[]>(capacity + Slack); // zeros: every byte may be read
    if (m_used)
        std::memcpy(bytes.get(), m_bytes.get(), m_used);
    m_bytes = std::move(bytes);
    m_capacity = capacity;
}

void NameSorter::Arena::release()
{
    m_bytes.reset();
    m_used = m_capacity = 0;
}

void NameSorter::add(const char *raw, size_t length)
{
    Entry e;
    e.rawOffset = uint32_t(m_raw.size());
    e.rawLength = uint32_t(length);
    std::memcpy(m_raw.extend(length), raw, length);
    e.keyOffset = uint32_t(m_keys.size());
    if (!asciiKey(m_keys.extend(length), raw, length)) {
        m_keys.shrink(e.keyOffset);
        const QByteArray folded = foldedKey(raw, length);
        std::memcpy(m_keys.extend(size_t(folded.size())), folded.constData(),
                    size_t(folded.size()));
    }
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
        m_raw.release();
        m_keys.release();
        return;
    }
    m_entries.clear();
    m_raw.shrink(0);
    m_keys.shrink(0);
}

void NameSorter::loadWindow(Item &item, size_t depth) const
{
    // Sixteen bytes of the entry's key from `depth` on, as two big-endian
    // words: compared as integers they order as the bytes do.
    const Entry &e = m_entries[item.index];
    const size_t n = e.keyLength > depth ? e.keyLength - depth : 0;
    uint64_t words[2] = {0, 0};
    if (n > 0)
        std::memcpy(words, m_keys.data() + e.keyOffset + depth, 16); // within the slack
    uint64_t hi = qFromBigEndian(words[0]), lo = qFromBigEndian(words[1]);
    // The bytes past the key's end count as zeros.
    if (n < 16)
        lo = n <= 8 ? 0 : lo & ~uint64_t(0) << (8 * (16 - n));
    if (n < 8)
        hi = n == 0 ? 0 : hi & ~uint64_t(0) << (8 * (8 - n));
    item.hi = hi;
    item.lo = lo;
}

void NameSorter::sortByWindows(std::vector<Item>::iterator from, std::vector<Item>::iterator to,
                               size_t depth) const
{
    // Sorted sixteen key bytes at a time: names that agree in the bytes
    // compared so far (a folder's "x86_64-linux-gnu-" tools, say) are sorted
    // again by the sixteen after, as integers, rather than compared from
    // their first byte on. No key holds a zero byte, so a key that ends
    // within a window never ties with one that goes on; keys that end
    // together are equal, and go by their exact bytes.
    std::sort(from, to, [](const Item &x, const Item &y) {
        return x.hi != y.hi ? x.hi < y.hi : x.lo < y.lo;
    });
    for (auto run = from; run != to;) {
        auto end = run + 1;
        while (end != to && end->hi == run->hi && end->lo == run->lo)
            ++end;
        if (end - run > 1) {
            const bool goesOn = std::any_of(run, end, [&](const Item &item) {
                return m_entries[item.index].keyLength > depth + 16;
            });
            if (goesOn) {
                // The run's window here is what the merge of parts compares
                // first: put back once the run is sorted.
                const uint64_t hi = run->hi, lo = run->lo;
                for (auto it = run; it != end; ++it)
                    loadWindow(*it, depth + 16);
                sortByWindows(run, end, depth + 16);
                for (auto it = run; it != end; ++it) {
                    it->hi = hi;
                    it->lo = lo;
                }
            } else {
                std::sort(run, end, [this](const Item &x, const Item &y) {
                    return raw(m_entries[x.index]) < raw(m_entries[y.index]);
                });
            }
        }
        run = end;
    }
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
    const auto build = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            items[i].index = uint32_t(i);
            loadWindow(items[i], 0);
        }
    };
    // A large folder is sorted in parts on threads of the crew, as many as
    // a power of two, and the parts merged pairwise: the cores share the
    // sort, which one thread would take several times as long over.
    constexpr size_t SortedApart = 65536;
    int parts = WorkerCrew::PartsFor(count, SortedApart);
    if (parts == 1) { // nearly every folder: no hand-over to set up
        build(0, count);
        sortByWindows(items.begin(), items.end(), 0);
        return;
    }
    while (parts & (parts - 1))
        parts &= parts - 1;
    const auto bound = [&](int part) {
        return items.begin() + qsizetype(partStart(count, part, parts));
    };
    WorkerCrew &crew = WorkerCrew::ofThisThread();
    crew.runParts(parts, [&](int part) {
        build(partStart(count, part, parts), partStart(count, part + 1, parts));
        sortByWindows(bound(part), bound(part + 1), 0);
    });
    std::vector<Item> merged(count);
    for (int width = 1; width < parts; width *= 2) {
        crew.runParts(parts / (2 * width), [&](int pair) {
            const int first = pair * 2 * width;
            std::merge(bound(first), bound(first + width), bound(first + width),
                       bound(first + 2 * width), merged.begin() + (bound(first) - items.begin()),
                       less);
        });
        items.swap(merged); // the bounds stand for the same places in either
    }
}

NameList NameSorter::sorted() const
{
    return sortedNoting(nullptr);
}

NameList NameSorter::sorted(std::vector<uint32_t> &added) const
{
    added.clear();
    return sortedNoting(&added);
}

NameList NameSorter::sortedNoting(std::vector<uint32_t> *added) const
{
    if (m_entries.empty())
        return {};
    Scratch<Item> items;
    sortInto(*items);
    if (added) {
        added->reserve(m_entries.size());
        for (const Item &item : *items)
            added->push_back(item.index);
    }
    QByteArray block(qsizetype(m_raw.size()), Qt::Uninitialized);
    std::vector<uint32_t> ends;
    ends.reserve(m_entries.size());
    char *out = block.data();
    for (const Item &item : *items) {
        const std::string_view r = raw(m_entries[item.index]);
        std::memcpy(out, r.data(), r.size());
        out += r.size();
        ends.push_back(uint32_t(out - block.constData()));
    }
    return NameList(std::move(block), std::move(ends));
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
    // Many names: decoded in parts on threads of the crew (a part must be
    // worth far more than its hand-over). Called beside the window, never
    // on the window's own thread.
    constexpr size_t DecodedApart = 20000;
    const int parts = WorkerCrew::PartsFor(count, DecodedApart);
    WorkerCrew::ofThisThread().runParts(parts, [&](int part) {
        decode(partStart(count, part, parts), partStart(count, part + 1, parts));
    });
    QStringList out;
    out.reserve(qsizetype(count));
    for (QString &text : texts)
        out.append(std::move(text));
    return out;
}

std::string NameSortKey(QByteArrayView raw)
{
    std::string key(size_t(raw.size()), '\0');
    if (asciiKey(key.data(), raw.data(), key.size()))
        return key;
    const QByteArray folded = foldedKey(raw.data(), size_t(raw.size()));
    return {folded.constData(), size_t(folded.size())};
}

bool NameLessThan(const QString &a, const QString &b)
{
    const QByteArray ra = EncodeFileName(a), rb = EncodeFileName(b);
    const int c = NameSortKey(ra).compare(NameSortKey(rb));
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
