// SPDX-License-Identifier: MIT
#include "controls/pathlistmodel.h"

#include "system/filenames.h"
#include "system/listing.h"

namespace {

// Most names are ASCII: those are copied a byte a character, without the
// temporary a conversion would allocate for each name. Others keep their
// bytes on disk, UTF-8 or not.
void appendName(std::vector<char> &out, const QString &name)
{
    const char16_t *chars = reinterpret_cast<const char16_t *>(name.utf16());
    const qsizetype n = name.size();
    const size_t start = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (chars[i] >= 0x80) {
            out.resize(start);
            const QByteArray bytes = EncodeFileName(name);
            out.insert(out.end(), bytes.constData(), bytes.constData() + bytes.size());
            return;
        }
        out.push_back(char(chars[i]));
    }
}

} // namespace

void PathListModel::stage(const QString &directory, const QStringList &names)
{
    if (names.isEmpty())
        return;
    if (m_directories.isEmpty() || m_directories.constLast() != directory)
        m_directories.append(directory);
    const auto directoryIndex = uint32_t(m_directories.size() - 1);
    for (const QString &name : names) {
        appendName(m_names, name);
        m_nameEnds.push_back(uint32_t(m_names.size()));
        m_directoryOf.push_back(directoryIndex);
    }
}

void PathListModel::commit()
{
    const int total = int(m_directoryOf.size());
    if (total == m_committed)
        return;
    beginInsertRows({}, m_committed, total - 1);
    m_committed = total;
    endInsertRows();
}

void PathListModel::clear()
{
    beginResetModel();
    m_directories.clear();
    // Swapped with empty ones, so a million rows give their memory back.
    std::vector<char>().swap(m_names);
    std::vector<uint32_t>().swap(m_nameEnds);
    std::vector<uint32_t>().swap(m_directoryOf);
    m_committed = 0;
    endResetModel();
}

QString PathListModel::path(int row) const
{
    if (row < 0 || row >= m_committed)
        return {};
    const uint32_t begin = row == 0 ? 0 : m_nameEnds[size_t(row) - 1];
    const uint32_t end = m_nameEnds[size_t(row)];
    const QString name = DecodeFileName(m_names.data() + begin, qsizetype(end - begin));
    return JoinPath(m_directories.at(m_directoryOf[size_t(row)]), name);
}

int PathListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_committed;
}

QVariant PathListModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole)
        return DisplayFileName(path(index.row()));
    return {};
}
