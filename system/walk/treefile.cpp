// SPDX-License-Identifier: MIT
#include "system/walk/treefile.h"

#include "system/names/nameorder.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include <unistd.h>

namespace {

constexpr char Magic[8] = {'T', 'R', 'W', 'L', 'T', 'R', 'E', 'E'};
// Raised whenever what is written changes in any way.
constexpr quint32 Version = 2;
constexpr qsizetype MachineBytes = 32;
// Magic, version, user, machine, rights, checksum, length.
constexpr qsizetype HeaderBytes = 8 + 4 + 4 + MachineBytes + 8 + 8 + 8;

// FNV-1a, eight bytes a step: any change of a byte changes it, and a large
// file is summed in a small part of the time its reading takes.
quint64 checksum(QByteArrayView bytes)
{
    quint64 sum = 0xcbf29ce484222325;
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    for (; left >= 8; p += 8, left -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        sum = (sum ^ qFromLittleEndian(word)) * 0x100000001b3;
    }
    for (; left > 0; ++p, --left)
        sum = (sum ^ quint8(*p)) * 0x100000001b3;
    return sum;
}

class Writer
{
public:
    explicit Writer(QByteArray &out) : m_out(out) {}
    template <class T> void number(T value)
    {
        const T little = qToLittleEndian(value);
        m_out.append(reinterpret_cast<const char *>(&little), sizeof little);
    }
    void bytes(QByteArrayView bytes) { m_out.append(bytes); }

private:
    QByteArray &m_out;
};

// Reads what Writer wrote; every read past the end, or of a length beyond
// what is left, fails and stays failed.
class Reader
{
public:
    explicit Reader(QByteArrayView in) : m_in(in) {}
    template <class T> bool number(T &value)
    {
        if (!has(sizeof value)) {
            m_failed = true;
            return false;
        }
        std::memcpy(&value, m_in.data() + m_at, sizeof value);
        value = qFromLittleEndian(value);
        m_at += qsizetype(sizeof value);
        return true;
    }
    bool bytes(qsizetype count, QByteArrayView &out)
    {
        if (count < 0 || !has(size_t(count))) {
            m_failed = true;
            return false;
        }
        out = m_in.sliced(m_at, count);
        m_at += count;
        return true;
    }
    bool has(size_t count) const { return !m_failed && size_t(m_in.size() - m_at) >= count; }
    bool atEnd() const { return m_at == m_in.size(); }

private:
    QByteArrayView m_in;
    qsizetype m_at = 0;
    bool m_failed = false;
};

QByteArray machineField(const QByteArray &machine)
{
    QByteArray field = machine.left(MachineBytes);
    field.append(QByteArray(MachineBytes - field.size(), '\0'));
    return field;
}

// A name a folder can hold: not "." or "..", no "/" and no NUL.
bool canBeAName(QByteArrayView name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\0');
}

// The header of a file of `payload`, appended to `out`.
void writeHeader(QByteArray &out, const TreeFileOrigin &origin, QByteArrayView payload)
{
    Writer h(out);
    h.bytes(QByteArrayView(Magic, sizeof Magic));
    h.number(Version);
    h.number(origin.user);
    h.bytes(machineField(origin.machine));
    h.number(origin.rights);
    h.number(checksum(payload));
    h.number(quint64(payload.size()));
}

} // namespace

const QByteArray &ReaderRights()
{
    static const QByteArray rights = [] {
        QByteArray kept;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n'))
                for (const char *field :
                     {"Uid:", "Gid:", "Groups:", "CapEff:", "NoNewPrivs:", "Seccomp:"})
                    if (line.startsWith(field))
                        kept += line.simplified() + '\n';
        } else {
            // Nothing to tell this process's rights by: a digest no file holds.
            kept = "unknown " + QByteArray::number(quint64(getpid()));
        }
        QFile label(QStringLiteral("/proc/self/attr/current"));
        if (label.open(QIODevice::ReadOnly))
            kept += "label " + label.readAll().trimmed() + '\n';
        return kept;
    }();
    return rights;
}

// A path as a walk spells a folder: absolute, each part a name, so that one
// folder has one record.
bool IsWalkPath(QByteArrayView path)
{
    if (path == "/")
        return true;
    if (!path.startsWith('/') || path.endsWith('/'))
        return false;
    for (qsizetype at = 1; at <= path.size();) {
        qsizetype end = path.indexOf('/', at);
        if (end < 0)
            end = path.size();
        if (!canBeAName(path.sliced(at, end - at)))
            return false;
        at = end + 1;
    }
    return true;
}

TreeFileOrigin TreeFileOrigin::Here()
{
    // Read once, as the rights are: none of it changes while the process runs.
    static const TreeFileOrigin here = [] {
        TreeFileOrigin origin;
        origin.user = quint32(geteuid());
        QFile id(QStringLiteral("/etc/machine-id"));
        if (id.open(QIODevice::ReadOnly))
            origin.machine = id.read(MachineBytes).trimmed();
        origin.rights = checksum(ReaderRights());
        return origin;
    }();
    return here;
}

QByteArray EncodeTreeFile(const TreeFileOrigin &origin, const TreeFileContents &contents)
{
    // The payload is written after room for the header, which is filled in
    // last: a file of many megabytes is never held twice.
    QByteArray file(HeaderBytes, '\0');
    Writer w(file);
    w.number(quint32(contents.volumes.size()));
    for (auto it = contents.volumes.cbegin(); it != contents.volumes.cend(); ++it) {
        w.number(quint64(it.key()));
        w.number(quint64(it.value()));
    }
    w.number(quint32(contents.folders.size()));
    for (const std::shared_ptr<RememberedFolder> &folder : contents.folders) {
        const FolderEntries &e = folder->entries;
        w.number(quint32(folder->path.size()));
        w.bytes(folder->path);
        w.number(quint64(e.stamp.device));
        w.number(quint64(e.stamp.inode));
        w.number(qint64(e.stamp.modifiedSeconds));
        w.number(quint32(e.stamp.modifiedNanoseconds));
        w.number(qint64(e.stamp.changedSeconds));
        w.number(quint32(e.stamp.changedNanoseconds));
        w.number(qint64(e.bytes));
        w.number(quint32(folder->lastWalk.load(std::memory_order_relaxed)));
        w.number(quint32(e.names.size()));
        for (qsizetype i = 0; i < e.names.size(); ++i) {
            const QByteArrayView name = e.names.bytes(i);
            w.number(quint8(e.kinds[size_t(i)]));
            w.number(quint8(name.size())); // a name is at most 255 bytes
            w.bytes(name);
        }
    }
    QByteArray header;
    writeHeader(header, origin, QByteArrayView(file).sliced(HeaderBytes));
    std::memcpy(file.data(), header.constData(), size_t(HeaderBytes));
    return file;
}

QByteArray SealTreeFile(const TreeFileOrigin &origin, QByteArrayView payload)
{
    QByteArray file;
    file.reserve(HeaderBytes + payload.size());
    writeHeader(file, origin, payload);
    file.append(payload);
    return file;
}

namespace {

// The payload of a whole file of this version, of `origin`'s user and
// machine, whose checksum holds; the writer's rights in `rights`.
std::optional<QByteArrayView> sealedPayload(QByteArrayView bytes, const TreeFileOrigin &origin,
                                            quint64 &rights)
{
    if (bytes.size() < HeaderBytes || QByteArrayView(bytes.data(), 8) != QByteArrayView(Magic, 8))
        return std::nullopt;
    Reader header(bytes.first(HeaderBytes));
    QByteArrayView magic, machine;
    quint32 version = 0, user = 0;
    quint64 sum = 0, length = 0;
    header.bytes(8, magic);
    header.number(version);
    header.number(user);
    header.bytes(MachineBytes, machine);
    header.number(rights);
    header.number(sum);
    if (!header.number(length) || version != Version || user != origin.user ||
        machine != machineField(origin.machine) || length != quint64(bytes.size() - HeaderBytes))
        return std::nullopt;
    const QByteArrayView payload = bytes.sliced(HeaderBytes);
    if (checksum(payload) != sum)
        return std::nullopt;
    return payload;
}

// A folder's `count` names and their kinds, each name once and in the
// program's order, as a listing gives them; false for anything else.
bool readNames(Reader &r, quint32 count, FolderEntries &e)
{
    // The names' bytes counted first, for a block of their size at once.
    Reader ahead = r;
    qsizetype blockBytes = 0;
    for (quint32 n = 0; n < count; ++n) {
        quint8 kind = 0, nameLength = 0;
        QByteArrayView name;
        if (!ahead.number(kind) || !ahead.number(nameLength) || !ahead.bytes(nameLength, name))
            return false;
        blockBytes += nameLength;
    }
    QByteArray block(blockBytes, Qt::Uninitialized);
    std::vector<uint32_t> ends;
    ends.reserve(count);
    e.kinds.reserve(count);
    char *out = block.data();
    std::string key, lastKey;
    QByteArrayView last;
    for (quint32 n = 0; n < count; ++n) {
        quint8 kind = 0, nameLength = 0;
        QByteArrayView name;
        r.number(kind);
        r.number(nameLength);
        r.bytes(nameLength, name);
        if (kind > FolderEntries::Link || !canBeAName(name))
            return false;
        key = NameSortKey(name);
        if (n > 0) {
            const int c = key.compare(lastKey);
            if (c < 0 || (c == 0 && std::string_view(name.data(), size_t(name.size())) <=
                                        std::string_view(last.data(), size_t(last.size()))))
                return false;
        }
        std::swap(key, lastKey);
        last = name;
        std::memcpy(out, name.data(), size_t(name.size()));
        out += name.size();
        ends.push_back(uint32_t(out - block.constData()));
        e.kinds.push_back(kind);
    }
    e.names = NameList(std::move(block), std::move(ends));
    return true;
}

// One folder's record, on a volume `volumes` knows; null for anything no
// walk writes.
std::shared_ptr<RememberedFolder> readFolder(Reader &r, const QHash<quint64, quint64> &volumes)
{
    auto folder = std::make_shared<RememberedFolder>();
    FolderEntries &e = folder->entries;
    quint32 pathLength = 0, lastWalk = 0, names = 0;
    QByteArrayView path;
    quint64 device = 0, inode = 0;
    if (!r.number(pathLength) || !r.bytes(qsizetype(pathLength), path) || !IsWalkPath(path) ||
        !r.number(device) || !r.number(inode) || !r.number(e.stamp.modifiedSeconds) ||
        !r.number(e.stamp.modifiedNanoseconds) || !r.number(e.stamp.changedSeconds) ||
        !r.number(e.stamp.changedNanoseconds) || !r.number(e.bytes) || !r.number(lastWalk) ||
        !r.number(names) || !volumes.contains(device) ||
        e.stamp.modifiedNanoseconds >= 1'000'000'000 ||
        e.stamp.changedNanoseconds >= 1'000'000'000 || !r.has(size_t(names) * 3))
        return nullptr;
    folder->path = path.toByteArray();
    e.stamp.device = device;
    e.stamp.inode = inode;
    folder->lastWalk.store(lastWalk, std::memory_order_relaxed);
    if (!readNames(r, names, e))
        return nullptr;
    return folder;
}

} // namespace

std::optional<TreeFileContents> DecodeTreeFile(QByteArrayView bytes, const TreeFileOrigin &origin)
{
    TreeFileContents contents;
    const std::optional<QByteArrayView> payload = sealedPayload(bytes, origin, contents.rights);
    if (!payload)
        return std::nullopt;
    Reader r(*payload);
    quint32 volumes = 0;
    if (!r.number(volumes) || !r.has(size_t(volumes) * 16))
        return std::nullopt;
    for (quint32 i = 0; i < volumes; ++i) {
        quint64 device = 0, id = 0;
        r.number(device);
        r.number(id);
        contents.volumes.insert(device, id);
    }
    quint32 folders = 0;
    if (!r.number(folders))
        return std::nullopt;
    for (quint32 f = 0; f < folders; ++f) {
        std::shared_ptr<RememberedFolder> folder = readFolder(r, contents.volumes);
        if (!folder)
            return std::nullopt;
        contents.folders.push_back(std::move(folder));
    }
    if (!r.atEnd())
        return std::nullopt;
    return contents;
}
