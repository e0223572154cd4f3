// SPDX-License-Identifier: MIT
#include "controls/filelistbox.h"

#include "controls/namelistmodel.h"
#include "system/filenames.h"
#include "system/volumes.h"

#include <cerrno>
#include <utility>

FileListBox::FileListBox(QWidget *parent) : PathListBox(parent), m_model(new NameListModel(this))
{
    setModel(m_model);
    setPath(ProgramCurrentDirectory().text());
}

FileListBox::~FileListBox() = default;

int FileListBox::setPath(const QString &path)
{
    const QString clean = directoryToShow(path);
    if (clean.isEmpty())
        return ENOENT;
    DirectoryListing listing =
        ListDirectory(FilePath::fromText(clean), m_pattern, m_options, parts());
    if (!listing.ok())
        return listing.error;
    const bool changed = takePath(clean);
    m_model->setNames(listing.files.texts());
    if (changed)
        emit pathChanged();
    return 0;
}

void FileListBox::setPattern(const QString &pattern)
{
    if (pattern == m_patternText)
        return;
    m_patternText = pattern;
    m_pattern = FilePattern(pattern);
    refresh();
    emit patternChanged();
}

void FileListBox::setShowHidden(bool on)
{
    if (std::exchange(m_options.hidden, on) != on)
        refresh();
}

void FileListBox::setShowSystem(bool on)
{
    if (std::exchange(m_options.system, on) != on)
        refresh();
}

int FileListBox::refresh()
{
    DirectoryListing listing =
        ListDirectory(FilePath::fromText(path()), m_pattern, m_options, parts());
    m_model->setNames(listing.files.texts());
    return listing.error;
}

void FileListBox::setListsNames(bool on)
{
    m_listsNames = on;
    refresh();
}

void FileListBox::placeEntries(const QList<QByteArray> &names)
{
    if (!m_listsNames)
        return;
    const std::vector<EntryPlace> places =
        PlaceEntries(FilePath::fromText(path()), names, m_pattern, m_options);
    for (qsizetype i = 0; i < names.size(); ++i)
        m_model->placeName(DecodeFileName(names.at(i)), places[size_t(i)] == EntryPlace::Files);
}

int FileListBox::fileCount() const
{
    return m_model->rowCount();
}

QString FileListBox::fileName(int row) const
{
    return m_model->name(row);
}

FilePath FileListBox::filePath(int index) const
{
    const QString name = fileName(index);
    return name.isEmpty() ? FilePath() : FilePath::fromText(path()).child(name);
}
