// SPDX-License-Identifier: MIT
#include "controls/screenreaders.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QComboBox>
#include <QFocusFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

void LabelForScreenReaders(QComboBox *box)
{
    if (box->accessibleName().isEmpty() || !box->parentWidget())
        return;
    auto *label = new QLabel(box->accessibleName(), box->parentWidget());
    label->setObjectName(box->objectName() + QStringLiteral("_spokenLabel"));
    label->setBuddy(box);
    label->hide();
}

namespace {

constexpr char ShadowCopy[] = "trawlerShadowCopy";
constexpr char SpokenElsewhere[] = "trawlerSpokenElsewhere";

bool isShadow(const QObject *object)
{
    return object->property(ShadowCopy).toBool();
}

// "&Search" is read "Search"; "&&" is an ampersand of the caption's own.
QString withoutMnemonic(const QString &caption)
{
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && i + 1 < caption.size())
            ++i;
        plain.append(caption.at(i));
    }
    return plain;
}

// A window or panel of ours, as the toolkit would present it, but for the
// shadows of its 3-D headings: there on the screen, not to be read twice.
class WithoutShadows : public QAccessibleWidget
{
public:
    WithoutShadows(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return int(children().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> shown = children();
        return index >= 0 && index < shown.size()
                   ? QAccessible::queryAccessibleInterface(shown[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(children().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

private:
    QList<QWidget *> children() const
    {
        QList<QWidget *> shown;
        // As the toolkit counts a widget's children, but for the shadows.
        for (QObject *o : widget()->children())
            if (auto *w = qobject_cast<QWidget *>(o);
                w && !w->isWindow() && !isShadow(w) && !qobject_cast<QFocusFrame *>(w) &&
                !qobject_cast<QMenu *>(w) && w->objectName() != u"qt_rubberband")
                shown.append(w);
        return shown;
    }
};

// A push button as the toolkit presents it, but for its press: the
// toolkit's shows the button down for a tenth of a second before it acts;
// this one acts at once, as Enter and a click do.
class PressedAtOnce : public QAccessibleWidget
{
public:
    explicit PressedAtOnce(QPushButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            if (const QString name = widget()->accessibleName(); !name.isEmpty())
                return name;
            return withoutMnemonic(button()->text());
        case QAccessible::Accelerator:
            return QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        s.defaultButton = button()->isDefault();
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == pressAction()) {
            if (widget()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction()) {
            const QKeySequence key = QKeySequence::mnemonic(button()->text());
            return key.isEmpty() ? QStringList() : QStringList{key.toString()};
        }
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    QPushButton *button() const { return static_cast<QPushButton *>(widget()); }
};

// A caption whose words another control speaks with its own: on the
// screen, but not there for a screen reader, so that they are heard once.
class NotRead : public QAccessibleWidget
{
public:
    explicit NotRead(QWidget *widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
};

// An entry of a pop-up menu as a screen reader meets it: as the toolkit
// makes it, but a toggle is a check box, ticked or not (the toolkit's
// bridge passes on no "checkable" state, so an unticked toggle said
// nothing), and an entry that opens a submenu says whether it is open.
class MenuEntry : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    MenuEntry(QMenu *menu, QAction *action) : m_menu(menu), m_action(action) {}

    bool isValid() const override { return m_menu && m_action; }
    QObject *object() const override { return m_action; }
    QWindow *window() const override { return m_menu ? m_menu->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_menu ? QAccessible::queryAccessibleInterface(m_menu.data()) : nullptr;
    }
    int childCount() const override { return isValid() && m_action->menu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && childCount() == 1
                   ? QAccessible::queryAccessibleInterface(m_action->menu())
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child == this->child(0) ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override
    {
        if (!isValid())
            return QAccessible::NoRole;
        if (m_action->isSeparator())
            return QAccessible::Separator;
        return m_action->isCheckable() ? QAccessible::CheckBox : QAccessible::MenuItem;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return withoutMnemonic(m_action->text());
        case QAccessible::Accelerator:
            if (!m_action->shortcut().isEmpty())
                return m_action->shortcut().toString(QKeySequence::NativeText);
            return QKeySequence::mnemonic(m_action->text()).toString(QKeySequence::NativeText);
        case QAccessible::Description:
            return m_action->toolTip() != withoutMnemonic(m_action->text()) ? m_action->toolTip()
                                                                            : QString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_menu->actionGeometry(m_action);
        return {m_menu->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.invisible = !m_menu->isVisible() || !m_action->isVisible();
        s.disabled = !m_action->isEnabled();
        s.focusable = !m_action->isSeparator();
        s.focused = m_menu->activeAction() == m_action;
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        if (QMenu *sub = m_action->menu()) {
            s.hasPopup = true;
            s.expandable = true;
            s.expanded = sub->isVisible();
            s.collapsed = !sub->isVisible();
        }
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!isValid() || m_action->isSeparator() || !m_action->isEnabled())
            return {};
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString &name) override
    {
        if (!actionNames().contains(name))
            return;
        if (m_action->menu())
            m_menu->setActiveAction(m_action); // opens the submenu
        else
            m_action->trigger();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
};

// The pop-up menu an entry is in; none for the menu bar's own entries.
QMenu *menuOf(QAction *action)
{
    QMenu *menu = nullptr;
    for (QObject *owner : action->associatedObjects()) {
        if (qobject_cast<QMenuBar *>(owner))
            return nullptr;
        if (!menu)
            menu = qobject_cast<QMenu *>(owner);
    }
    return menu;
}

// A pop-up menu as a screen reader meets it: its entries are the entries
// above, numbered by its actions (the toolkit's numbers only the roles of
// its own entries), and a submenu hangs below the entry that opens it.
class MenuOfEntries : public QAccessibleWidget
{
public:
    explicit MenuOfEntries(QMenu *menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && menu()->accessibleName().isEmpty())
            return withoutMnemonic(menu()->title());
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return int(menu()->actions().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QAction *> actions = menu()->actions();
        return index >= 0 && index < actions.size()
                   ? QAccessible::queryAccessibleInterface(actions.at(index))
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(menu()->actions().indexOf(qobject_cast<QAction *>(child->object())))
                     : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAction *action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action ? QAccessible::queryAccessibleInterface(action) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        QAction *active = menu()->activeAction();
        return active ? QAccessible::queryAccessibleInterface(active) : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        // A submenu, or a menu of the menu bar, is the child of its entry.
        if (QAction *entry = menu()->menuAction()) {
            const QObjectList owners = entry->associatedObjects();
            for (QObject *owner : owners)
                if (qobject_cast<QMenu *>(owner) || qobject_cast<QMenuBar *>(owner))
                    return QAccessible::queryAccessibleInterface(entry);
        }
        return QAccessibleWidget::parent();
    }

private:
    QMenu *menu() const { return static_cast<QMenu *>(widget()); }
};

constexpr char AnnouncementsName[] = "trawlerAnnouncements";
constexpr char AnnouncerName[] = "trawlerAnnouncer";

QAccessibleInterface *programWindows(const QString &key, QObject *object)
{
    if (key == QLatin1String("QAction"))
        if (auto *action = qobject_cast<QAction *>(object))
            if (QMenu *menu = menuOf(action))
                return new MenuEntry(menu, action);
    if (key == QLatin1String("QMenu"))
        if (auto *menu = qobject_cast<QMenu *>(object))
            return new MenuOfEntries(menu);
    // What a screen reader speaks as it appears, wherever its focus is.
    if (object && object->isWidgetType() && object->objectName() == QLatin1String(AnnouncerName))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    // Its holder is a window of its own, as a pop-up notice is: a reader
    // that meets a notification in a dialog reads the whole dialog first.
    if (object && object->isWidgetType() &&
        object->objectName() == QLatin1String(AnnouncementsName))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    if (object && object->isWidgetType() && object->property(SpokenElsewhere).toBool())
        return new NotRead(static_cast<QWidget *>(object));
    if (key == QLatin1String("QPushButton"))
        if (auto *button = qobject_cast<QPushButton *>(object);
            button && button->metaObject() == &QPushButton::staticMetaObject)
            return new PressedAtOnce(button);
    auto *widget = qobject_cast<QWidget *>(object);
    // Only for the class itself, and only for classes of ours whose nearest
    // class of the toolkit's is QWidget (a picker is made from a class of
    // ours): the toolkit's own dialogs, main windows and menus (a QMenu is a
    // window made straight from QWidget too) already say what they are, and
    // every class of the toolkit's is named with a Q.
    if (!widget || key != QLatin1String(widget->metaObject()->className()) || key.startsWith(u'Q'))
        return nullptr;
    const QMetaObject *toolkitClass = widget->metaObject();
    while (toolkitClass && *toolkitClass->className() != 'Q')
        toolkitClass = toolkitClass->superClass();
    if (toolkitClass != &QWidget::staticMetaObject)
        return nullptr;
    if (widget->isWindow())
        return new WithoutShadows(widget, widget->windowType() == Qt::Dialog ? QAccessible::Dialog
                                                                             : QAccessible::Window);
    const QObjectList &children = widget->children();
    if (std::any_of(children.cbegin(), children.cend(), isShadow))
        return new WithoutShadows(widget, QAccessible::Client);
    return nullptr;
}

} // namespace

void SpokenByAnother(QLabel *caption)
{
    caption->setProperty(SpokenElsewhere, true);
    // One made already (its text was set while a reader listened) is made anew.
    if (QAccessible::isActive())
        QAccessible::deleteAccessibleInterface(
            QAccessible::uniqueId(QAccessible::queryAccessibleInterface(caption)));
}

void PrepareForScreenReaders(QWidget *window)
{
    static const bool installed = [] {
        QAccessible::installFactory(programWindows);
        return true;
    }();
    Q_UNUSED(installed);
    // A menu that pops up from the bar is read by its title, as its entry there.
    for (QMenu *menu : window->findChildren<QMenu *>())
        if (menu->accessibleName().isEmpty() && !menu->title().isEmpty())
            menu->setAccessibleName(withoutMnemonic(menu->title()));
    QList<QWidget *> parents = window->findChildren<QWidget *>();
    parents.append(window);
    for (QWidget *parent : std::as_const(parents)) {
        QList<QLabel *> labels;
        for (QObject *child : parent->children())
            if (auto *label = qobject_cast<QLabel *>(child); label && label->isVisibleTo(window))
                labels.append(label);
        // The copy drawn first lies beneath: it is the shadow.
        for (qsizetype i = 0; i < labels.size(); ++i)
            for (qsizetype j = i + 1; j < labels.size(); ++j)
                if (!labels[i]->text().isEmpty() && labels[i]->text() == labels[j]->text() &&
                    labels[i]->geometry().intersects(labels[j]->geometry()))
                    labels[i]->setProperty(ShadowCopy, true);
    }
}

void AnnounceToScreenReaders(QWidget *window, const QString &words)
{
    if (!QAccessible::isActive())
        return;
    auto *announcer = window->findChild<QWidget *>(QLatin1String(AnnouncerName));
    if (!announcer) {
        auto *holder = new QWidget(window);
        holder->setObjectName(QLatin1String(AnnouncementsName));
        announcer = new QWidget(holder);
        announcer->setObjectName(QLatin1String(AnnouncerName));
        for (QWidget *w : {holder, announcer}) {
            w->setGeometry(0, 0, 0, 0);
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
            w->setFocusPolicy(Qt::NoFocus);
        }
        announcer->hide(); // not shown with its holder: it would be heard saying nothing
        holder->show();
    }
    // Heard as it appears: gone first, so that each announcement appears anew.
    announcer->hide();
    announcer->setAccessibleName(words);
    announcer->show();
}
