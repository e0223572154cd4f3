// SPDX-License-Identifier: MIT
#include "shared/fileentries.h"

#include "controls/listbox.h"
#include "controls/look.h"
#include "shared/browsertarget.h"
#include "shared/filetypes.h"
#include "system/names/filepath.h"
#include "system/threads/taskbeside.h"
#include "system/threads/tunings.h"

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

void FileEntryActions::popUpMenu(const QPoint &globalPos)
{
    if (QMenu *m = menu()) {
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->popup(globalPos);
    }
}

bool FileEntryActions::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport as it was when attached: the list may be part way through
    // its destruction when its last events come, and must not be asked.
    QAbstractItemView *list = m_h.list;
    QWidget *viewport = m_viewport;
    switch (event->type()) {
    case QEvent::ContextMenu: {
        const auto *e = static_cast<QContextMenuEvent *>(event);
        if (e->reason() == QContextMenuEvent::Mouse && watched == viewport) {
            // A right click highlights the entry under the pointer; below
            // the last entry there is no menu.
            const QModelIndex at = list->indexAt(e->pos());
            if (at.isValid()) {
                HighlightRow(list, at.row());
                popUpMenu(e->globalPos());
            }
            return true;
        }
        if (e->reason() != QContextMenuEvent::Mouse) {
            const QModelIndex current = list->currentIndex();
            if (current.isValid()) {
                list->scrollTo(current);
                popUpMenu(viewport->mapToGlobal(list->visualRect(current).bottomLeft()));
            }
            return true;
        }
        break;
    }
    case QEvent::ShortcutOverride:
        if (watched == list && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
            event->accept(); // the list's, before any shortcut of the window
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (watched == list) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Copy)) {
                copyPath();
                return true;
            }
            if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
                QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
                return eventFilter(list, &menuKey);
            }
        }
        break;
    case QEvent::ToolTip:
        if (watched == viewport) {
            const auto *help = static_cast<QHelpEvent *>(event);
            const QModelIndex at = list->indexAt(help->pos());
            if (at.isValid())
                showToolTip(at.row(), help->globalPos());
            else
                QToolTip::hideText();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == viewport) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            m_pressedAt = mouse->position().toPoint();
            const QModelIndex at = list->indexAt(m_pressedAt);
            m_pressedRow = mouse->button() == Qt::LeftButton && at.isValid() ? at.row() : -1;
        }
        break;
    case QEvent::MouseMove:
        if (watched == viewport && m_pressedRow >= 0) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (!(mouse->buttons() & Qt::LeftButton)) {
                m_pressedRow = -1;
                break;
            }
            if ((mouse->position().toPoint() - m_pressedAt).manhattanLength() <
                QApplication::startDragDistance())
                break;
            const FilePath path = m_h.pathOf(std::exchange(m_pressedRow, -1));
            if (path.isEmpty())
                break;
            auto *drag = new QDrag(list);
            drag->setMimeData(FilesMimeData({path}));
            drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == viewport)
            m_pressedRow = -1;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
