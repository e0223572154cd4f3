// SPDX-License-Identifier: MIT
#include "controls/filelistbox.h"

#include "controls/namelistmodel.h"
#include "system/filenames.h"
#include "system/volumes.h"

#include <algorithm>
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
    const FilePath folder = FilePath::fromText(clean);
    const bool inBackground = readsInBackground(folder);
    DirectoryListing listing = list(folder, inBackground);
    if (!listing.ok())
        return listing.error;
    const bool changed = takePath(clean);
    showListing(listing, inBackground);
    if (changed)
        emit pathChanged();
    return 0;
}

bool FileListBox::readsInBackground(const FilePath &folder) const
{
    return m_listsNames && BackgroundListing::WorthIt(folder);
}

DirectoryListing FileListBox::list(const FilePath &folder, bool inBackground) const
{
    // A folder read in the background is still opened here, so that one
    // that cannot be read says so at once.
    return ListDirectory(folder, m_pattern, m_options, inBackground ? ListingParts::None : parts());
}

void FileListBox::showListing(const DirectoryListing &listing, bool inBackground)
{
    if (inBackground) {
        readInBackground();
        return;
    }
    stopReading();
    m_model->setNames(listing.files.texts());
}

void FileListBox::stopReading()
{
    m_reading.reset();
    m_toShow.clear();
    ++m_generation;
}

void FileListBox::readInBackground()
{
    stopReading();
    m_model->clear();
    const int generation = m_generation;
    m_reading = std::make_unique<BackgroundListing>(
        FilePath::fromText(path()), m_pattern, m_options, ListingParts::Files,
        [this, generation](ShownListing listing) {
            if (generation != m_generation)
                return;
            m_reading.release()->deleteLater(); // it is calling us
            m_toShow = std::move(listing.files);
            m_shownFrom = 0;
            showSomeRows(generation);
        });
}

void FileListBox::showSomeRows(int generation)
{
    if (generation != m_generation)
        return;
    // A slice a turn: the rows come in a few dozen quick turns, and the list
    // can be scrolled and clicked between them.
    constexpr qsizetype Slice = 16384;
    const qsizetype count = std::min(Slice, m_toShow.size() - m_shownFrom);
    m_model->appendNames(m_toShow.mid(m_shownFrom, count));
    m_shownFrom += count;
    if (m_shownFrom < m_toShow.size()) {
        QMetaObject::invokeMethod(
            this, [this, generation] { showSomeRows(generation); }, Qt::QueuedConnection);
        return;
    }
    m_toShow.clear();
    loaded();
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
    const FilePath folder = FilePath::fromText(path());
    const bool inBackground = readsInBackground(folder);
    const DirectoryListing listing = list(folder, inBackground);
    // An unreadable folder empties the list, whichever way it would be read.
    showListing(listing, inBackground && listing.ok());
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
