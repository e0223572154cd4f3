// SPDX-License-Identifier: MIT
#include "platform/filelists.h"

#include <QAbstractListModel>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <cerrno>
#include <utility>

// ---------------------------------------------------------------- models

class NameListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setNames(QStringList names)
    {
        // The reset pair makes an attached view drop its old row indexes, so the highlighted row
        // is lost with each new list.
        beginResetModel();
        m_names = std::move(names);
        endResetModel();
    }
    const QStringList &names() const { return m_names; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat list: a valid parent is one of the rows, and rows have no children.
        return parent.isValid() ? 0 : int(m_names.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.row() >= 0 && index.row() < m_names.size())
            return m_names.at(index.row());
        return {};
    }

private:
    QStringList m_names;
};

namespace {

// Private to this file: FolderRowModel answers this role with a row's depth, and IndentDelegate
// turns the depth into pixels.
constexpr int LevelRole = Qt::UserRole + 1;
constexpr int IndentStep = 7;

// The classic manila folder, closed or open, drawn once.
QPixmap folderPixmap(bool open)
{
    QPixmap pm(16, 13);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QColor manila(255, 255, 128);
    p.setPen(Qt::black);
    p.setBrush(manila);
    if (!open) {
        // With a one-pixel pen the outline covers one pixel more than the size given: height 10
        // from y = 2 ends on y = 12, the last line of the pixmap.
        p.drawRect(0, 2, 14, 10);
        p.drawRect(1, 0, 5, 2);
    } else {
        p.drawRect(0, 2, 12, 10);
        p.drawRect(1, 0, 5, 2);
        // Drawn after the body so that it covers the body's lower part; its corners touch x = 15
        // and y = 12, the pixmap's last column and line.
        const QPoint flap[] = {QPoint(2, 6), QPoint(15, 6), QPoint(12, 12), QPoint(0, 12)};
        p.setBrush(QColor(255, 255, 192));
        p.drawPolygon(flap, 4);
    }
    return pm;
}

class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem shifted(option);
        // Moves only the left edge, so icon and text shift together: level 3 starts 2 + 3 * 7 = 23
        // pixels in. sizeHint() must add the same amount.
        shifted.rect.adjust(2 + index.data(LevelRole).toInt() * IndentStep, 0, 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.rwidth() += 2 + index.data(LevelRole).toInt() * IndentStep;
        return s;
    }
};

// Relative paths are resolved against the program's current directory, and "." , ".." and trailing
// slashes are removed as text, without following links. setPath() relies on this form to compare
// paths and, in the directory list, to climb to "/".
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QDir(ProgramCurrentDirectory()).absoluteFilePath(path));
}

// An empty path names no directory; it must not quietly mean the working one.
bool namesNoDirectory(const QString &path)
{
    return path.trimmed().isEmpty();
}

void setUpListView(QListView *view)
{
    view->setUniformItemSizes(true); // one row height: no per-row layout pass
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

class FolderRowModel : public QAbstractListModel
{
public:
    struct Row
    {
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
            return row.text;
        case Qt::DecorationRole: {
            // Created at the first request rather than at program start, because a QPixmap needs
            // the running GUI application; all models share the two pictures.
            static const QPixmap openFolder = folderPixmap(true);
            static const QPixmap closedFolder = folderPixmap(false);
            return row.open ? openFolder : closedFolder;
        }
        case LevelRole:
            return row.level;
        default:
            return {};
        }
    }

private:
    QList<Row> m_rows;
};

// ---------------------------------------------------------------- DriveListBox

DriveListBox::DriveListBox(QWidget *parent) : QComboBox(parent)
{
    // refresh() sets m_filling while it empties and refills the box, so those passing index
    // changes are not reported as a change of drive.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            emit driveChanged();
    });
    // The volumes must be read before setDrive(), which searches m_volumes.
    refresh();
    setDrive(DriveOfPath(ProgramCurrentDirectory(), m_volumes));
}

QString DriveListBox::drive() const
{
    const int i = currentIndex();
    // A combo box index is also an index into m_volumes, because refresh() adds the entries in
    // that order. With nothing selected the index is -1 and the result is empty.
    return i >= 0 && i < m_volumes.size() ? m_volumes.at(i).driveText() : QString();
}

QString DriveListBox::mountPath() const
{
    const int i = currentIndex();
    return i >= 0 && i < m_volumes.size() ? m_volumes.at(i).mountPath : QString();
}

bool DriveListBox::setDrive(const QString &driveText)
{
    // Only mount paths are compared, so an entry is found whatever label its drive text carries.
    // Choosing the entry that is already current returns true but emits no driveChanged.
    const QString mount = MountPathOfDriveText(driveText.trimmed());
    for (int i = 0; i < m_volumes.size(); ++i) {
        if (m_volumes.at(i).mountPath == mount) {
            setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void DriveListBox::refresh()
{
    // Must be read before clear() and the new volume list, since it looks up the current index in
    // the old one.
    const QString current = mountPath();
    m_filling = true;
    clear();
    m_volumes = ListVolumes();
    for (const Volume &v : std::as_const(m_volumes))
        addItem(v.driveText());
    // Qt selects the first entry added to an empty combo box; this undoes that. The setDrive()
    // below then runs with m_filling off and moves from -1, so driveChanged is emitted even when
    // the same drive is found again. If the volume has gone, nothing is selected and no signal is
    // sent.
    setCurrentIndex(-1);
    m_filling = false;
    if (!current.isEmpty())
        setDrive(current);
}

// ---------------------------------------------------------------- DirectoryListBox

DirectoryListBox::DirectoryListBox(QWidget *parent)
    : QListView(parent), m_model(new FolderRowModel(this)), m_volumes(ListVolumes())
{
    setUpListView(this);
    setModel(m_model);
    // The view does not take ownership of a delegate or a model; both are freed because this
    // widget is their parent.
    setItemDelegate(new IndentDelegate(this));
    connect(this, &QAbstractItemView::doubleClicked, this, &DirectoryListBox::openRow);
    setPath(ProgramCurrentDirectory());
}

DirectoryListBox::~DirectoryListBox() = default;

int DirectoryListBox::setPath(const QString &path)
{
    if (namesNoDirectory(path))
        return ENOENT;
    const QString clean = cleanAbsolute(path);
    // Listed before any member is touched, so a failure leaves the path, chain and rows as they
    // were.
    const DirectoryListing listing =
        ListDirectory(clean, FilePattern(), {}, ListingParts::Directories);
    if (!listing.ok())
        return listing.error;
    // refresh() passes the current path, so it rebuilds the rows without emitting pathChanged.
    const bool changed = clean != m_path;
    m_path = clean;
    m_subdirectories = listing.directories;
    m_chain.clear();
    // Climbs to the root, putting each parent in front: "/usr/share" gives "/", "/usr",
    // "/usr/share". The loop ends because the cleaned path is absolute.
    for (QString p = clean;; p = QFileInfo(p).path()) {
        m_chain.prepend(p);
        if (p == u"/")
            break;
    }
    SetDriveCurrentDirectory(DriveOfPath(clean, m_volumes), clean);
    // Sets the highlight too, so highlightChanged is emitted before pathChanged; the path, chain
    // and subdirectories are already the new ones by then.
    rebuild();
    if (changed)
        emit pathChanged();
    return 0;
}

int DirectoryListBox::refresh()
{
    return setPath(m_path);
}

void DirectoryListBox::rebuild()
{
    QList<FolderRowModel::Row> rows;
    rows.reserve(m_chain.size() + m_subdirectories.size());
    for (int i = 0; i < m_chain.size(); ++i) {
        const QString &p = m_chain.at(i);
        // The root is shown by its full path because its file name is empty. The row number serves
        // as the depth.
        rows.append({i == 0 ? p : QFileInfo(p).fileName(), i, true});
    }
    // Subdirectories sit one level below the current path: for "/usr/share" the chain has levels 0
    // to 2 and they get level 3.
    const int level = int(m_chain.size());
    for (const QString &name : std::as_const(m_subdirectories))
        rows.append({name, level, false});
    m_model->setRows(std::move(rows));
    // Has to follow setRows(), whose reset clears the current row. The last chain row is the
    // current path.
    setCurrentIndex(m_model->index(int(m_chain.size()) - 1));
}

int DirectoryListBox::rowOfIndex(int listIndex) const
{
    // With a chain of three, index 0 is row 3, -1 is row 2, -3 is row 0 ("/"), and -4 gives -1,
    // which is no row.
    return int(m_chain.size()) + listIndex; // -1 is the last chain row
}

int DirectoryListBox::indexOfRow(int row) const
{
    return row - int(m_chain.size());
}

QString DirectoryListBox::list(int index) const
{
    if (index >= 0)
        return index < m_subdirectories.size() ? JoinPath(m_path, m_subdirectories.at(index))
                                               : QString();
    // A negative index always lands before the end of the chain, so only the lower bound needs a
    // test.
    const int row = rowOfIndex(index);
    return row >= 0 ? m_chain.at(row) : QString();
}

int DirectoryListBox::listIndex() const
{
    const QModelIndex current = currentIndex();
    // The result is -1 both for the current path's own row and when no row is current.
    return current.isValid() ? indexOfRow(current.row()) : -1;
}

void DirectoryListBox::setListIndex(int index)
{
    const int row = rowOfIndex(index);
    // An index outside the list leaves the highlight where it is.
    if (row >= 0 && row < m_model->rowCount())
        setCurrentIndex(m_model->index(row));
}

void DirectoryListBox::openRow(const QModelIndex &index)
{
    // Chain rows lead back up and subdirectory rows lead down. The error is dropped: a directory
    // that cannot be listed leaves the list unchanged.
    if (index.isValid())
        setPath(list(indexOfRow(index.row())));
}

void DirectoryListBox::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event)) {
        openRow(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

void DirectoryListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    emit highlightChanged();
}

// ---------------------------------------------------------------- FileListBox

FileListBox::FileListBox(QWidget *parent) : QListView(parent), m_model(new NameListModel(this))
{
    setUpListView(this);
    setModel(m_model);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit dblClick();
    });
    setPath(ProgramCurrentDirectory());
}

FileListBox::~FileListBox() = default;

int FileListBox::setPath(const QString &path)
{
    if (namesNoDirectory(path))
        return ENOENT;
    const QString clean = cleanAbsolute(path);
    // Read into a local first; the shown names and path are replaced only when the listing
    // succeeded.
    DirectoryListing listing = ListDirectory(clean, m_pattern, m_options, ListingParts::Files);
    if (!listing.ok())
        return listing.error;
    const bool changed = clean != m_path;
    m_path = clean;
    m_model->setNames(std::move(listing.files));
    if (changed)
        emit pathChanged();
    return 0;
}

void FileListBox::setPattern(const QString &pattern)
{
    // The same text neither lists the directory again nor emits patternChanged.
    if (pattern == m_patternText)
        return;
    m_patternText = pattern;
    // The compiled pattern must be replaced before refresh(), which lists with it.
    m_pattern = FilePattern(pattern);
    refresh();
    emit patternChanged();
}

void FileListBox::setShowHidden(bool on)
{
    // Only stored: the shown names change at the next refresh(), setPath() or change of pattern.
    // The same holds for setShowSystem().
    m_options.hidden = on;
}

void FileListBox::setShowSystem(bool on)
{
    m_options.system = on;
}

int FileListBox::refresh()
{
    DirectoryListing listing = ListDirectory(m_path, m_pattern, m_options, ListingParts::Files);
    // Unlike setPath(), the result is taken even on failure, and the error goes to the caller.
    m_model->setNames(std::move(listing.files));
    return listing.error;
}

int FileListBox::listCount() const
{
    return int(m_model->names().size());
}

QString FileListBox::list(int index) const
{
    const QStringList &names = m_model->names();
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

int FileListBox::listIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void FileListBox::setListIndex(int index)
{
    // An index out of range clears the highlight, where DirectoryListBox would ignore it.
    setCurrentIndex(index >= 0 && index < listCount() ? m_model->index(index) : QModelIndex());
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event)) {
        // Enter with no current file emits nothing, but the key is still consumed.
        if (currentIndex().isValid())
            emit dblClick();
        return;
    }
    QListView::keyPressEvent(event);
}

void FileListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    emit highlightChanged();
}

// ---------------------------------------------------------------- helpers

bool DriveAvailable(const QString &mountPath)
{
    // Tests by really listing the directory; the entries are thrown away and only the error
    // counts.
    return ListDirectory(DriveCurrentDirectory(mountPath), FilePattern(), {},
                         ListingParts::Directories)
        .ok();
}

void AddSortedItem(QComboBox *box, const QString &text)
{
    int at = 0;
    // Needs a box already in NameLessThan order. Stops at the first entry that sorts after the
    // text, so an equal entry stays ahead of the new one and duplicates are kept.
    while (at < box->count() && !NameLessThan(text, box->itemText(at)))
        ++at;
    box->insertItem(at, text);
}

QString TypeEntryPattern(const QString &entry)
{
    // An entry shorter than five characters comes back whole.
    return entry.left(5);
}
