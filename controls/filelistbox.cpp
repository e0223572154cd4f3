// SPDX-License-Identifier: MIT
#include "controls/filelistbox.h"

#include "controls/namelistmodel.h"
#include "system/nameorder.h"
#include "system/volumes.h"
#include "system/workercrew.h"

#include <QElapsedTimer>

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
    bool changed = false;
    if (const int error = openFolder(clean, &changed))
        return error;
    list();
    if (changed)
        emit pathChanged();
    return 0;
}

void FileListBox::list()
{
    stopShowing();
    if (!m_listsNames) {
        // Only the path and the pattern are wanted: the folder is not read.
        m_model->clear();
        return;
    }
    const int generation = m_generation;
    takeFolderContents([this](const FolderContents &contents) { showContents(contents); });
    // Nothing shown yet (a large folder, one still opening): its rows come
    // later. Had the contents come, the rows of their first turn are there.
    if (generation == m_generation)
        m_model->clear();
}

bool FileListBox::lists(const QString &name, bool special,
                        const std::function<bool()> &executable) const
{
    return ListsFile(name, special, m_pattern, m_options, [&] { return !special && executable(); });
}

void FileListBox::showContents(const FolderContents &contents)
{
    stopShowing();
    if (!m_listsNames || !contents.ok()) {
        m_model->clear();
        return;
    }
    m_showing = contents;
    m_shownFrom = 0;
    m_slicing = true;
    if (m_pattern.matchesExecutables()) {
        findExecutables();
        return;
    }
    showSomeRows(m_generation);
}

void FileListBox::findExecutables()
{
    // A look at every file, which on a hung mount would not come back: a
    // small folder is waited for a moment, so that its rows are there at once.
    const int generation = m_generation;
    auto finding = std::make_unique<TaskBeside<QStringList>>(
        [directory = FilePath::fromText(path()), contents = m_showing] {
            return ExecutableFiles(directory, contents);
        },
        Folder::AnswerWait(),
        [this, generation](QStringList executables) {
            m_findingExecutables.release()->deleteLater(); // it is calling us
            if (generation != m_generation)
                return;
            m_executables = std::move(executables);
            showSomeRows(generation);
        });
    if (std::optional<QStringList> now = finding->takeAnswer()) {
        m_executables = std::move(*now);
        showSomeRows(generation);
        return;
    }
    m_findingExecutables = std::move(finding);
    m_model->clear(); // the rows come once it is known what they are
}

void FileListBox::stopShowing()
{
    ReleaseBeside(m_showing, m_showing.files.size());
    ReleaseBeside(m_executables, m_executables.size());
    m_findingExecutables.reset();
    m_slicing = false;
    ++m_generation;
}

void FileListBox::showSomeRows(int generation)
{
    if (generation != m_generation)
        return;
    // A turn's worth of rows at a time: the rows of a large folder come in
    // a few quick turns, and the list can be scrolled and clicked between
    // them; a small one is shown at once.
    constexpr qsizetype Slice = 4096;
    constexpr int TurnMilliseconds = 3; // and as long again to place them
    QElapsedTimer turn;
    turn.start();
    const qsizetype total = m_showing.files.size();
    qsizetype end = m_shownFrom;
    QStringList rows;
    do {
        const qsizetype sliceEnd = std::min(end + Slice, total);
        for (qsizetype i = end; i < sliceEnd; ++i) {
            const QString &name = m_showing.files.at(i);
            if (lists(name, m_showing.isSpecial(name),
                      [&] { return SortedContains(m_executables, name); }))
                rows.append(name);
        }
        end = sliceEnd;
    } while (end < total && turn.elapsed() < TurnMilliseconds);
    if (m_shownFrom == 0 && end == total) {
        m_model->setNames(std::move(rows));
    } else {
        if (m_shownFrom == 0)
            m_model->clear();
        m_model->appendNames(rows);
    }
    m_shownFrom = end;
    if (m_shownFrom < total) {
        QMetaObject::invokeMethod(
            this, [this, generation] { showSomeRows(generation); }, Qt::QueuedConnection);
        return;
    }
    stopShowing();
    loaded();
}

void FileListBox::setPattern(const QString &pattern)
{
    if (pattern == m_patternText)
        return;
    m_patternText = pattern;
    m_pattern = FilePattern(pattern);
    list();
    emit patternChanged();
}

void FileListBox::setShowHidden(bool on)
{
    if (std::exchange(m_options.hidden, on) != on)
        list();
}

void FileListBox::setShowSystem(bool on)
{
    if (std::exchange(m_options.system, on) != on)
        list();
}

void FileListBox::setListsNames(bool on)
{
    m_listsNames = on;
    list();
}

void FileListBox::placeEntries(const QList<EntryChange> &changes)
{
    if (!m_listsNames)
        return;
    for (const EntryChange &change : changes) {
        const bool file = change.kind == EntryKind::Regular || change.kind == EntryKind::Special;
        m_model->placeName(change.name,
                           file && lists(change.name, change.kind == EntryKind::Special,
                                         [&] { return change.mayExecute; }));
    }
}

int FileListBox::rowOfName(const QString &name) const
{
    return m_model->rowOfName(name);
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
