// SPDX-License-Identifier: MIT
#include "controls/directorylistbox.h"

#include "controls/currentfolders.h"
#include "controls/namelistmodel.h"
#include "controls/screenreaders.h"
#include "system/files/volumes.h"
#include "system/folders/entries.h"
#include "system/names/filenames.h"
#include "system/names/nameorder.h"
#include "system/shown/folder.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

#include <cerrno>
#include <utility>

namespace {

// Lists an open folder as the chain of folders from the root down to it, followed by its
// subfolders, each row indented by level. setPath() opens the folder and builds m_chain, the
// listing fills m_subdirectories, and rebuild() turns both into model rows; placeEntries() later
// applies single changes to list and model together. Rows count from the root, while entries count
// from the first subfolder, so chain folders have negative entries. A double click or Enter leads
// back through openRow() to setPath().
constexpr int LevelRole = Qt::UserRole + 1;
constexpr int IndentStep = 7;

constexpr QSize FolderSize(16, 13);

// The classic manila folder, closed or open, drawn for one pixel ratio: at 2
// (a 4K screen) its lines are two pixels and its corners still sharp.
QPixmap folderPixmap(bool open, qreal ratio)
{
    // The size is in device pixels, 32 by 26 at ratio 2. With the ratio set before the painter
    // starts, the drawing below keeps to 16 by 13 coordinates at every scale.
    QPixmap pm(FolderSize * ratio);
    pm.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QColor manila(255, 255, 128);
    // One pixel at the classic size, as many as the ratio on a finer screen.
    QPen outline(Qt::black, 1.0);
    outline.setCosmetic(false);
    p.setPen(outline);
    p.setBrush(manila);
    if (!open) {
        p.drawRect(0, 2, 14, 10);
        p.drawRect(1, 0, 5, 2);
    } else {
        p.drawRect(0, 2, 12, 10);
        p.drawRect(1, 0, 5, 2);
        // The flap is drawn last, over the narrower body, and reaches column 15 and row 12, the
        // last ones of the picture.
        const QPoint flap[] = {QPoint(2, 6), QPoint(15, 6), QPoint(12, 12), QPoint(0, 12)};
        p.setBrush(QColor(255, 255, 192));
        p.drawPolygon(flap, 4);
    }
    return pm;
}

// The folder for every scale a screen may have; the view picks the nearest.
QIcon folderIcon(bool open)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0})
        icon.addPixmap(folderPixmap(open, ratio));
    return icon;
}

// Indents each row by its level in the chain (rowIndent).
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The option is const, so a copy is shifted; the base class then places icon and text
        // together inside the narrowed rectangle.
        QStyleOptionViewItem shifted(option);
        shifted.rect.adjust(
            DirectoryListBox::rowIndent(index.data(LevelRole).toInt(), option.rect.width()), 0, 0,
            0);
        QStyledItemDelegate::paint(painter, shifted, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The indent is not capped here as it is in rowIndent(), so the hint allows at least the
        // indent that paint() uses.
        s.rwidth() += 2 + index.data(LevelRole).toInt() * IndentStep;
        return s;
    }
};

} // namespace

// The indent grows by 7 pixels a level but stops at a third of the row, so deep folders keep room
// for their names. In a row 150 wide, level 3 gives 23, while level 10 would give 72 and is held
// to 50. The inner max keeps the cap at 2 or more in very narrow rows.
int DirectoryListBox::rowIndent(int level, int rowWidth)
{
    return std::min(2 + level * IndentStep, std::max(2, rowWidth / 3));
}

/// The rows of a directory list: a text, an indent level and an open or closed folder.
class FolderRowModel : public QAbstractListModel
{
public:
    struct Row
    {
        // The name as the file system routines use it, or the whole path for the root row; data()
        // converts it for display only.
        QString text;
        int level;
        bool open;
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    void insertRowAt(int row, Row r)
    {
        beginInsertRows({}, row, row);
        m_rows.insert(row, std::move(r));
        endInsertRows();
    }
    void removeRowAt(int row)
    {
        beginRemoveRows({}, row, row);
        m_rows.remove(row);
        endRemoveRows();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.row() < 0 || index.row() >= m_rows.size())
            return {};
        const Row &row = m_rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return OneLineFileName(row.text);
        case Qt::DecorationRole: {
            static const QIcon openFolder = folderIcon(true);
            static const QIcon closedFolder = folderIcon(false);
            return row.open ? openFolder : closedFolder;
        }
        case NameRole:
            return row.text;
        case Qt::AccessibleDescriptionRole:
            // What the indent shows: the open folders from the root down,
            // then the subfolders of the last, as a tree would say it.
            return row.open ? QStringLiteral("open folder, level %1").arg(row.level + 1)
                            : QStringLiteral("subfolder");
        case LevelRole:
            return row.level;
        default:
            return {};
        }
    }

private:
    QList<Row> m_rows;
};

DirectoryListBox::DirectoryListBox(QWidget *parent)
    : PathListBox(parent), m_model(new FolderRowModel(this))
{
    setModel(m_model);
    setItemDelegate(new IndentDelegate(this));
    setIconSize(FolderSize);
    connect(this, &QAbstractItemView::doubleClicked, this, &DirectoryListBox::openRow);
    // Comes after setModel(), as rebuild() sets a current index that the view accepts only from
    // its own model.
    setPath(ProgramCurrentDirectory().text());
}

DirectoryListBox::~DirectoryListBox() = default;

void DirectoryListBox::showOpenedFolder(const QString &clean)
{
    m_chain.clear();
    for (FilePath p = FilePath::fromText(clean); !p.isEmpty(); p = p.parent()) {
        m_chain.prepend(p.text());
        if (p.isRoot())
            break;
    }
    // A volume mounted since the list was made must get its own current
    // directory, not its parent drive's.
    if (m_recordsDriveDirectory)
        SetDriveCurrentDirectory(DriveOfPath(clean, MountedVolumes()), clean);
    m_subdirectories.clear();
    takeFolderContents([this](const FolderContents &contents) { showContents(contents); });
    if (loading())
        rebuild(); // the chain at once; a large folder's subfolders once read
}

void DirectoryListBox::showContents(const FolderContents &contents)
{
    // A failed listing leaves just the chain. The names are not sorted here: they must come in the
    // order SortedPlace() expects, or later searches miss them.
    m_subdirectories = contents.ok() ? contents.directories : QStringList();
    rebuild();
}

void DirectoryListBox::rebuild()
{
    QList<FolderRowModel::Row> rows;
    rows.reserve(m_chain.size() + m_subdirectories.size());
    for (int i = 0; i < m_chain.size(); ++i) {
        const QString &p = m_chain.at(i);
        // The root shows its full path, the others just their last name. With a chain of three
        // these rows get levels 0 to 2, and every subfolder gets level 3.
        rows.append({i == 0 ? p : FilePath::fromText(p).name(), i, true});
    }
    const int level = int(m_chain.size());
    for (const QString &name : std::as_const(m_subdirectories))
        rows.append({name, level, false});
    m_model->setRows(std::move(rows));
    // Highlights the open folder, the last row of the chain.
    setCurrentIndex(m_model->index(int(m_chain.size()) - 1));
}

// Each change is compared with what the list holds now, so a repeated one does nothing. A name
// that is no longer a directory, or that ListsDirectory() refuses, is taken out if present.
void DirectoryListBox::placeEntries(const QList<EntryChange> &changes)
{
    const int level = int(m_chain.size());
    for (const EntryChange &change : changes) {
        const QString &name = change.name;
        const bool listed = change.kind == EntryKind::Directory && ListsDirectory(name);
        const int at = int(SortedPlace(m_subdirectories, name));
        const bool there = at < m_subdirectories.size() && m_subdirectories.at(at) == name;
        if (there == listed)
            continue;
        if (listed) {
            m_subdirectories.insert(at, name);
            // List and model must change together, as the row is worked out from the place: with a
            // chain of three, place 2 is row 5.
            m_model->insertRowAt(level + at, {name, level, false});
        } else {
            m_subdirectories.remove(at);
            m_model->removeRowAt(level + at);
        }
    }
}

int DirectoryListBox::rowOfName(const QString &name) const
{
    // The chain is searched first, so an open folder wins over a subfolder of the same name. The
    // root matches by its full path.
    for (int row = 0; row < m_chain.size(); ++row)
        if (m_model->index(row).data(NameRole).toString() == name)
            return row;
    const qsizetype at = SortedPlace(m_subdirectories, name);
    // SortedPlace() also gives a place for a name that is absent, possibly past the end, hence
    // both tests.
    return at < m_subdirectories.size() && m_subdirectories.at(at) == name
               ? int(m_chain.size() + at)
               : -1;
}

// With a chain of three, entry 0 is row 3, entry -1 the open folder in row 2, and entry -3 the
// root in row 0. The result is not checked against the rows; callers do that.
int DirectoryListBox::rowOfEntry(int entry) const
{
    return int(m_chain.size()) + entry; // -1 is the last chain row
}

int DirectoryListBox::entryOfRow(int row) const
{
    return row - int(m_chain.size());
}

QString DirectoryListBox::entryPath(int entry) const
{
    // Subfolders hold bare names and need the open folder's path in front, whereas the chain
    // already stores full paths. An entry beyond either end gives an empty string.
    if (entry >= 0)
        return entry < m_subdirectories.size()
                   ? FilePath::fromText(path()).child(m_subdirectories.at(entry)).text()
                   : QString();
    const int row = rowOfEntry(entry);
    return row >= 0 ? m_chain.at(row) : QString();
}

std::optional<int> DirectoryListBox::highlightedEntry() const
{
    const QModelIndex current = currentIndex();
    // No highlight needs a value of its own, since -1 already means the open folder.
    if (!current.isValid())
        return std::nullopt;
    return entryOfRow(current.row());
}

void DirectoryListBox::highlightEntry(int entry)
{
    const int row = rowOfEntry(entry);
    // An entry outside the list leaves the highlight where it is.
    if (row >= 0 && row < m_model->rowCount())
        setCurrentIndex(m_model->index(row));
}

QString DirectoryListBox::highlightedPath() const
{
    const std::optional<int> entry = highlightedEntry();
    return entry ? entryPath(*entry) : QString();
}

void DirectoryListBox::openRow(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    const QString folder = entryPath(entryOfRow(row));
    if (const int error = setPath(folder)) {
        emit folderRefused(folder, error);
        return;
    }
    // The folder opened keeps its name and its place: a screen reader takes
    // it for the row it was, and says nothing. It is told what the row says now.
    const QModelIndex opened = currentIndex();
    if (hasFocus() && opened.row() == row)
        AnnounceToScreenReaders(window(),
                                opened.data(Qt::DisplayRole).toString() + QStringLiteral(", ") +
                                    opened.data(Qt::AccessibleDescriptionRole).toString());
}

void DirectoryListBox::enterPressed()
{
    // Without a current row the index is invalid and openRow() does nothing.
    openRow(currentIndex());
}
