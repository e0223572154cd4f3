// SPDX-License-Identifier: MIT
#include "shared/fileentries.h"

#include "controls/listbox.h"
#include "controls/look.h"
#include "shared/browsertarget.h"
#include "shared/filetypes.h"
#include "system/names/filepath.h"
#include "system/threads/taskbeside.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>

FileEntryActions::~FileEntryActions() = default;

// Gives a list view its context menu, path copying, drags and tooltips without subclassing it, by
// filtering the events of the list and of its viewport. The filter sorts events by type and by
// which of the two objects they were sent to, and passes on what it does not use. Rows become
// paths through the pathOf hook, and an empty path ends a menu, a copy or a drag before it starts.
// A drag spans several events: the press stores row and position, later moves start the drag or
// drop the press, and the release clears it.
FileEntryActions::FileEntryActions(Hooks hooks) : QObject(hooks.list), m_h(std::move(hooks))
{
    // The list takes its keys (Ctrl+C, Shift+F10, the Menu key); its viewport
    // takes the mouse (right clicks, drags) and the tooltips.
    m_viewport = m_h.list->viewport();
    m_h.list->installEventFilter(this);
    m_viewport->installEventFilter(this);
}

int FileEntryActions::highlighted() const
{
    return HighlightedRow(m_h.list);
}

QMenu *FileEntryActions::menu()
{
    const FilePath path = m_h.pathOf(highlighted());
    if (path.isEmpty())
        return nullptr;
    auto *menu = new QMenu(m_h.list);
    menu->setDefaultAction(menu->addAction(QStringLiteral("&Open"), this, [this] { m_h.open(); }));
    if (m_h.browser) {
        // The path is captured now, so the file shown is the one the menu was opened on. The
        // browser hook is asked again on the click, since its answer may have changed while the
        // menu stood open.
        QAction *show = menu->addAction(QStringLiteral("Show in &Browser"), this, [this, path] {
            if (BrowserTarget *target = m_h.browser())
                target->showInBrowser(path);
        });
        show->setEnabled(m_h.browser() != nullptr);
    }
    QAction *copy = menu->addAction(QStringLiteral("&Copy Path"), this, [this] { copyPath(); });
    copy->setShortcut(QKeySequence::Copy); // shown beside it; the list itself takes the key
    copy->setShortcutContext(Qt::WidgetShortcut);
    return menu;
}

void FileEntryActions::showToolTip(int row, const QPoint &globalPos)
{
    const FilePath path = m_h.pathOf(row);
    if (path.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // A plan that names a program is looked at beside the window: the
    // program may lie on a share that has stopped answering. What comes late
    // is shown if the pointer is still over the entry.
    const OpenPlan plan = m_h.types->planFor(path);
    auto show = [this, row, globalPos](const OpenPlan &resolved) {
        QAbstractItemView *list = m_h.list;
        if (list->indexAt(m_viewport->mapFromGlobal(QCursor::pos())).row() != row &&
            list->indexAt(m_viewport->mapFromGlobal(globalPos)).row() != row)
            return;
        const QRect rect = list->visualRect(list->model()->index(row, 0, list->rootIndex()));
        QToolTip::showText(globalPos, PlainToolTip(DescribePlan(resolved)), m_viewport, rect);
    };
    if (!plan.needsResolving()) {
        show(plan);
        return;
    }
    m_toolTipLook = std::make_unique<TaskBeside<OpenPlan>>([plan] { return ResolvePlan(plan); },
                                                           AnswerWaitMilliseconds(),
                                                           [this, show](const OpenPlan &resolved) {
                                                               LetGoFromItsAnswer(m_toolTipLook);
                                                               show(resolved);
                                                           });
    if (std::optional<OpenPlan> resolved = m_toolTipLook->takeAnswer()) {
        m_toolTipLook.reset();
        show(*resolved);
    }
}

void FileEntryActions::copyPath()
{
    const FilePath path = m_h.pathOf(highlighted());
    if (!path.isEmpty())
        // As a drag carries it: the exact bytes as a URI list, and the text.
        QGuiApplication::clipboard()->setMimeData(FilesMimeData({path}));
}

void FileEntryActions::popUpMenu(const QPoint &globalPos, MenuOpenedBy by)
{
    if (QMenu *m = menu()) {
        m->setAttribute(Qt::WA_DeleteOnClose);
        // From the keyboard, the menu opens on its first entry, as menus of
        // today's desktops do: a screen reader then says where it is.
        m->popup(globalPos);
        if (by == MenuOpenedBy::Keyboard)
            m->setActiveAction(m->actions().value(0));
    }
}

bool FileEntryActions::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport as it was when attached: the list may be part way through
    // its destruction when its last events come, and must not be asked.
    const bool onList = watched == m_h.list, onViewport = watched == m_viewport;
    switch (event->type()) {
    case QEvent::ContextMenu:
        return askedForMenu(static_cast<QContextMenuEvent *>(event), onViewport);
    case QEvent::ShortcutOverride:
        if (onList && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
            event->accept(); // the list's, before any shortcut of the window
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (onList)
            return pressedKey(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::ToolTip:
        if (onViewport) {
            const auto *help = static_cast<QHelpEvent *>(event);
            const QModelIndex at = m_h.list->indexAt(help->pos());
            if (at.isValid())
                showToolTip(at.row(), help->globalPos());
            else
                QToolTip::hideText();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (onViewport)
            return mayDrag(static_cast<QMouseEvent *>(event));
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool FileEntryActions::askedForMenu(const QContextMenuEvent *event, bool onViewport)
{
    QAbstractItemView *list = m_h.list;
    if (event->reason() == QContextMenuEvent::Mouse) {
        if (!onViewport)
            return false;
        // A right click highlights the entry under the pointer; below the
        // last entry there is no menu.
        const QModelIndex at = list->indexAt(event->pos());
        if (at.isValid()) {
            HighlightRow(list, at.row());
            popUpMenu(event->globalPos(), MenuOpenedBy::Mouse);
        }
        return true;
    }
    // The Menu key or Shift+F10: the menu under the highlighted entry.
    const QModelIndex current = list->currentIndex();
    if (current.isValid()) {
        list->scrollTo(current);
        popUpMenu(m_viewport->mapToGlobal(list->visualRect(current).bottomLeft()),
                  MenuOpenedBy::Keyboard);
    }
    return true;
}

bool FileEntryActions::pressedKey(const QKeyEvent *key)
{
    if (key->matches(QKeySequence::Copy)) {
        copyPath();
        return true;
    }
    if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
        const QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        return askedForMenu(&menuKey, false);
    }
    return false;
}

bool FileEntryActions::mayDrag(const QMouseEvent *mouse)
{
    // A drag starts from a left press on an entry once the pointer has
    // moved the system's distance with the button held.
    switch (mouse->type()) {
    case QEvent::MouseButtonPress: {
        m_pressedAt = mouse->position().toPoint();
        const QModelIndex at = m_h.list->indexAt(m_pressedAt);
        m_pressedRow = mouse->button() == Qt::LeftButton && at.isValid() ? at.row() : -1;
        return false;
    }
    case QEvent::MouseMove: {
        if (m_pressedRow < 0)
            return false;
        if (!(mouse->buttons() & Qt::LeftButton)) {
            m_pressedRow = -1;
            return false;
        }
        if ((mouse->position().toPoint() - m_pressedAt).manhattanLength() <
            QApplication::startDragDistance())
            return false;
        const FilePath path = m_h.pathOf(std::exchange(m_pressedRow, -1));
        if (path.isEmpty())
            return false;
        auto *drag = new QDrag(m_h.list);
        drag->setMimeData(FilesMimeData({path}));
        drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        return true;
    }
    default:
        m_pressedRow = -1;
        return false;
    }
}
