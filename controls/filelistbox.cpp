// SPDX-License-Identifier: MIT
#include "controls/filelistbox.h"

#include "controls/currentfolders.h"
#include "controls/namelistmodel.h"
#include "system/folders/entries.h"
#include "system/names/nameorder.h"
#include "system/threads/workercrew.h"

#include <algorithm>
#include <cerrno>
#include <utility>

FileListBox::FileListBox(QWidget *parent) : PathListBox(parent), m_model(new NameListModel(this))
{
    setModel(m_model);
    setPath(ProgramCurrentDirectory().text());
}

FileListBox::~FileListBox() = default;

void FileListBox::showOpenedFolder(const QString &)
{
    list();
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

namespace {

// Whether the file list keeps file `name`, which the user may execute as
// `executable` says (asked only for "*.EXE", and never of a special file).
bool ListsFileRow(const QString &name, bool special, const FilePattern &pattern,
                  ListingOptions options, const std::function<bool()> &executable)
{
    return ListsFile(name, special, pattern, options, [&] { return !special && executable(); });
}

// The rows of a folder's contents, cut into the model's blocks: on any
// thread, as it looks at nothing but the contents.
NameListModel::Blocks FileRows(const FolderContents &contents, const FilePattern &pattern,
                               ListingOptions options, const QStringList &executables)
{
    NameListModel::Blocks rows;
    for (const QString &name : contents.files)
        if (ListsFileRow(name, contents.isSpecial(name), pattern, options,
                         [&] { return SortedContains(executables, name); }))
            NameListModel::AppendName(rows, name);
    return rows;
}

} // namespace

bool FileListBox::lists(const QString &name, bool special,
                        const std::function<bool()> &executable) const
{
    return ListsFileRow(name, special, m_pattern, m_options, executable);
}

void FileListBox::showContents(const FolderContents &contents)
{
    stopShowing();
    if (!m_listsNames || !contents.ok()) {
        m_model->clear();
        return;
    }
    const bool executables = m_pattern.matchesExecutables();
    // A small folder's rows are chosen here, at once. A large one's beside
    // the window, and so are the programs of any folder for "*.EXE" (a look
    // at every file, which on a hung mount would not come back): each is
    // waited for a moment, so that its rows are there at once.
    constexpr qsizetype ChosenHere = 4096;
    if (!executables && contents.files.size() <= ChosenHere) {
        m_model->setNames(FileRows(contents, m_pattern, m_options, {}));
        return;
    }
    auto choosing = std::make_unique<TaskBeside<NameListModel::Blocks>>(
        [directory = FilePath::fromText(path()), contents, pattern = m_pattern, options = m_options,
         executables] {
            const QStringList programs =
                executables ? ExecutableFiles(directory, contents) : QStringList();
            return FileRows(contents, pattern, options, programs);
        },
        Folder::AnswerWait(),
        [this](NameListModel::Blocks rows) {
            // Only while it is the one being chosen: stopShowing() drops it.
            LetGoFromItsAnswer(m_choosing);
            m_model->setNames(std::move(rows));
            loaded();
        });
    if (std::optional<NameListModel::Blocks> now = choosing->takeAnswer()) {
        m_model->setNames(std::move(*now));
        return;
    }
    m_choosing = std::move(choosing);
    m_model->clear(); // the rows come once they are chosen
}

void FileListBox::stopShowing()
{
    m_choosing.reset();
    ++m_generation;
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
    filesWantedChanged();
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
