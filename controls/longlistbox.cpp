// SPDX-License-Identifier: MIT
#include "controls/longlistbox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

namespace {

// One row as a screen reader meets it: a list item with the row's text. It
// reads everything from the view when asked, so it stays true as the list
// grows or is cleared.
class LongListItemAccessible : public QAccessibleInterface
{
public:
    // The row number is fixed for the item's life. When rows are inserted or removed above it, the
    // same item speaks for whichever entry now stands at that row.
    LongListItemAccessible(LongListBox *view, int row) : m_view(view), m_row(row) {}

    // The view is tested first because the pointer clears itself when the view is destroyed. A row
    // past the end is invalid only for as long as the list stays that short.
    bool isValid() const override
    {
        return m_view && m_view->model() && m_row < m_view->model()->rowCount();
    }
    // With no QObject behind a row, the registry has no object whose end would take this interface
    // with it, so LongListAccessible deletes it by id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return index().data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_view->visualRect(index());
        // visualRect answers in viewport coordinates, while accessibility wants screen
        // coordinates; only the corner needs mapping, the size stays.
        return {m_view->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        st.selectable = true;
        st.focusable = true;
        // The current row stands for the selected one, and it counts as focused only while the
        // view itself has the keyboard focus.
        if (m_view->currentIndex().row() == m_row) {
            st.selected = true;
            st.active = true;
            st.focused = m_view->hasFocus();
        }
        // A row scrolled out of the viewport still exists for the screen reader, but is reported
        // as off screen.
        if (!m_view->visualRect(index()).intersects(m_view->viewport()->rect())) {
            st.invisible = true;
            st.offscreen = true;
        }
        return st;
    }

private:
    // Dereferences the view and its model unchecked, so callers must have passed isValid() first.
    QModelIndex index() const { return m_view->model()->index(m_row, 0); }

    QPointer<LongListBox> m_view;
    const int m_row;
};

// The list box itself: a list of items, one a row. Item interfaces are made
// for the rows a screen reader asks about, kept by row and handed back to
// the registry when the list box goes.
class LongListAccessible : public QAccessibleWidget
{
public:
    explicit LongListAccessible(LongListBox *view) : QAccessibleWidget(view, QAccessible::List) {}
    // The items are owned by the registry, and m_items holds only their ids, so each must be given
    // back here or it would outlive the list.
    ~LongListAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override
    {
        const QAbstractItemModel *model = view()->model();
        return model ? model->rowCount() : 0;
    }
    QAccessibleInterface *child(int index) const override
    {
        // The range is checked before the cache, since m_items keeps entries for rows that have
        // gone. If row 7 was asked for and the list is then cleared, child(7) is null; once the
        // list has eight rows again, the same item is returned.
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto it = m_items.constFind(index); it != m_items.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto *item = new LongListItemAccessible(view(), index);
        // Registering hands the item over to the registry and yields the id that the destructor
        // later uses.
        m_items.insert(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Searches only the rows already asked for, not the whole list; an interface that was not
        // made here gives -1.
        for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(local);
        // A point that hits no row gives an invalid index, and so no child.
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return current.isValid() ? child(current.row()) : nullptr;
    }

private:
    // The cast holds because the constructor takes nothing but a LongListBox.
    LongListBox *view() const { return static_cast<LongListBox *>(widget()); }

    mutable QHash<int, QAccessible::Id> m_items;
};

QAccessibleInterface *LongListFactory(const QString &className, QObject *object)
{
    // Qt offers the factory the object's class name and then those of its base classes, so classes
    // derived from LongListBox match too. The name test is what makes the cast below valid; null
    // tells Qt to go on looking.
    if (className == QLatin1String(LongListBox::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new LongListAccessible(static_cast<LongListBox *>(object));
    return nullptr;
}

} // namespace

LongListBox::LongListBox(QWidget *parent) : ListBox(parent)
{
    // A static local is initialised once, so the factory is installed with the first list box and
    // not again for later ones.
    static const bool accessible = (QAccessible::installFactory(LongListFactory), true);
    Q_UNUSED(accessible);
    setTextElideMode(Qt::ElideLeft); // a long path keeps its file name in sight
}
