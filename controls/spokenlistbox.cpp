// SPDX-License-Identifier: MIT
#include "controls/spokenlistbox.h"

#include "controls/listbox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

namespace {

// One row as a screen reader meets it: a list item with the row's text. It
// reads everything from the view when asked, so it stays true as the list
// grows, scrolls or is cleared.
class SpokenRow : public QAccessibleInterface
{
public:
    SpokenRow(ListBox *view, int row) : m_view(view), m_row(row) {}

    bool isValid() const override
    {
        return m_view && m_view->model() && m_row < m_view->model()->rowCount(m_view->rootIndex());
    }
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
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            if (const QVariant spoken = index().data(Qt::AccessibleTextRole); spoken.isValid())
                return spoken.toString();
            return index().data(Qt::DisplayRole).toString();
        case QAccessible::Description:
            return index().data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_view->visualRect(index());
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
        if (m_view->listIndex() == m_row) {
            st.selected = true;
            st.active = true;
            st.focused = m_view->hasFocus();
        }
        if (!m_view->visualRect(index()).intersects(m_view->viewport()->rect())) {
            st.invisible = true;
            st.offscreen = true;
        }
        return st;
    }

    int row() const { return m_row; }

private:
    QModelIndex index() const { return m_view->model()->index(m_row, 0, m_view->rootIndex()); }

    QPointer<ListBox> m_view;
    const int m_row;
};

// The list box itself: a list of the rows in sight. Item interfaces are
// made for the rows a screen reader asks about, kept by row (an item is the
// same object as it scrolls) until the rows are numbered anew, and handed
// back when the list box goes.
class SpokenList : public QAccessibleWidget
{
public:
    explicit SpokenList(ListBox *view) : QAccessibleWidget(view, QAccessible::List) {}
    ~SpokenList() override { forgetRows(); }

    int childCount() const override { return view()->rowsOnScreen().count; }
    QAccessibleInterface *child(int index) const override
    {
        const ListBox::RowRange sight = view()->rowsOnScreen();
        if (index < 0 || index >= sight.count)
            return nullptr;
        return row(sight.first + index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || child->role() != QAccessible::ListItem || child->parent() != this)
            return -1;
        const int row = static_cast<const SpokenRow *>(child)->row();
        const ListBox::RowRange sight = view()->rowsOnScreen();
        return sight.contains(row) ? row - sight.first : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(local);
        return index.isValid() ? row(index.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const int current = view()->listIndex();
        return view()->rowsOnScreen().contains(current) ? row(current) : nullptr;
    }

private:
    ListBox *view() const { return static_cast<ListBox *>(widget()); }
    QAccessibleInterface *row(int row) const
    {
        if (m_renumbered != view()->rowsRenumbered()) {
            // The items of the rows before stay a while: a reader whose
            // focus was on one of them finds where it was, and reads the
            // new row alone, not the whole window as from nowhere.
            for (const QAccessible::Id id : std::as_const(m_retired))
                QAccessible::deleteAccessibleInterface(id);
            m_retired = m_items.values();
            m_items.clear();
            m_renumbered = view()->rowsRenumbered();
        }
        if (const auto it = m_items.constFind(row); it != m_items.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto *item = new SpokenRow(view(), row);
        m_items.insert(row, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    void forgetRows() const
    {
        for (const QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
        for (const QAccessible::Id id : std::as_const(m_retired))
            QAccessible::deleteAccessibleInterface(id);
    }

    mutable QHash<int, QAccessible::Id> m_items;
    mutable QList<QAccessible::Id> m_retired; // the items of the rows as numbered before
    mutable quint64 m_renumbered = 0;         // the list's count when the items were made
};

} // namespace

QAccessibleInterface *SpokenListBox(const QString &className, QObject *object)
{
    // Asked for the object's own class, not for each class it is made from.
    auto *box = qobject_cast<ListBox *>(object);
    if (!box || className != QLatin1String(box->metaObject()->className()))
        return nullptr;
    return new SpokenList(box);
}
