// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include "system/names/filepath.h"

#include <functional>
#include <memory>

struct OpenPlan;
template <class Result> class TaskBeside;
class BrowserTarget;
class FileTypeTable;
class QAbstractItemView;
class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QWidget;

/// What a list of files offers beside its double-click, the same in every
/// window: a context menu on an entry (right click, the Menu key or
/// Shift+F10) with "Open", "Show in Browser" where the window has it, and
/// "Copy Path"; Ctrl+C for the highlighted entry's path; drags of an entry
/// to other programs; and a tooltip on each entry saying what a
/// double-click on it will do, from the plan the double-click carries out.
class FileEntryActions : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        QAbstractItemView *list;
        const FileTypeTable *types;
        /// The full path of a row, empty for none.
        std::function<FilePath(int row)> pathOf;
        /// What a double-click on the highlighted row does.
        std::function<void()> open;
        /// The window to show a file in, nullptr while there is none; unset
        /// for a list without "Show in Browser".
        std::function<BrowserTarget *()> browser = {};
    };

    /// Attaches the actions to `hooks.list`, whose child this becomes.
    explicit FileEntryActions(Hooks hooks);
    ~FileEntryActions() override;

    /// The context menu for the highlighted row; nullptr when none is
    /// highlighted. The caller owns it.
    QMenu *menu();
    /// Puts the highlighted entry's full path on the clipboard as text.
    void copyPath();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class MenuOpenedBy
    {
        Mouse,
        Keyboard
    };
    void popUpMenu(const QPoint &globalPos, MenuOpenedBy by);
    /// A context menu asked for by the mouse (`onViewport`: over the
    /// entries) or the keyboard; true when it is taken.
    bool askedForMenu(const QContextMenuEvent *event, bool onViewport);
    /// Ctrl+C and Shift+F10 on the list; true when taken.
    bool pressedKey(const QKeyEvent *key);
    /// A press, move or release over the entries: a drag, once it moves far enough.
    bool mayDrag(const QMouseEvent *mouse);
    /// Says what a double-click on `row` would do, in one line, at `globalPos`.
    void showToolTip(int row, const QPoint &globalPos);
    int highlighted() const;

    Hooks m_h;
    QWidget *m_viewport;
    QPoint m_pressedAt;
    int m_pressedRow = -1;
    std::unique_ptr<TaskBeside<OpenPlan>> m_toolTipLook;
};
