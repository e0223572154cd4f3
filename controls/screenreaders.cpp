// SPDX-License-Identifier: MIT
#include "controls/screenreaders.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFocusFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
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

constexpr char AnnouncementsName[] = "trawlerAnnouncements";
constexpr char AnnouncerName[] = "trawlerAnnouncer";

// What a screen reader speaks as it appears, wherever its focus is.
class Announcement : public QAccessibleWidget
{
public:
    explicit Announcement(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Notification) {}
};

QAccessibleInterface *programWindows(const QString &key, QObject *object)
{
    if (object && object->isWidgetType() && object->objectName() == QLatin1String(AnnouncerName))
        return new Announcement(static_cast<QWidget *>(object));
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
