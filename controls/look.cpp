// SPDX-License-Identifier: MIT
#include "controls/look.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPalette>
#include <QStyleFactory>
#include <QTextDocument>
#include <QWidget>

namespace {

// Both ClassicFont and ApplyLook call this, so the substitutes are known whichever runs first.
// Repeating it does no harm: Qt skips a substitute that is already listed for the family.
void registerFallbacks()
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    // Liberation Sans is metric-compatible with Arial.
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

} // namespace

QFont ClassicFont(const QString &family, qreal pointSize, bool bold, bool italic)
{
    registerFallbacks();
    QFont font(family);
    // The floating-point setter keeps fractions such as 8.25, which an integer size would lose.
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    // Steers font matching towards a sans serif face when neither the family nor its substitutes
    // are installed.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont StandardFont()
{
    return ClassicFont(QStringLiteral("MS Sans Serif"), 8.25, true);
}

void ApplyLook(QApplication &app)
{
    registerFallbacks();
    // The factory returns null for a style it does not have, and then the current style stays. The
    // application takes ownership of the style.
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Windows")))
        app.setStyle(style);
    QPalette palette = app.palette();
    // Has to run before the lines below: Light and Midlight end up as 255 and 223, and a later
    // loop would flatten both to the window's 192, losing the raised edges.
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::Light, QPalette::Midlight})
        palette.setColor(role, WindowGrey);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, QColor(223, 223, 223));
    // With the two shades above, the edges step down from lit to shadowed: 255, 223, the face at
    // 192, 160, 128, 0.
    palette.setColor(QPalette::Dark, QColor(128, 128, 128));
    palette.setColor(QPalette::Mid, QColor(160, 160, 160));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // The calls without a group set the colour for every group, Disabled included, so these three
    // must follow them or the greyed text would turn black again.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    app.setPalette(palette);
    app.setFont(StandardFont());
}

QIcon AppIcon()
{
    // Being local, the icon is built at the first call and not during static initialisation, when
    // no application object exists yet.
    static const QIcon icon(QStringLiteral(":/trawler.xpm")); // one, shared by every window
    return icon;
}

void SetBackColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    // Which role paints the background depends on the kind of widget, so its own role is set along
    // with Base, used by lists and edit fields, and Window.
    palette.setColor(widget->backgroundRole(), color);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    if (qobject_cast<QComboBox *>(widget))
        palette.setColor(QPalette::Button, color); // a list-only combo box paints as a button
    widget->setPalette(palette);
}

void SetBackColor(std::initializer_list<QWidget *> widgets, const QColor &color)
{
    // Each pointer must be non-null, as the overload for one widget dereferences it.
    for (QWidget *w : widgets)
        SetBackColor(w, color);
}

void AutoSizeLabel(QLabel *label)
{
    label->adjustSize();
}

void SetForeColor(QWidget *widget, const QColor &color)
{
    // Labels draw with WindowText and entry fields with Text, so both are set. The colour goes to
    // every group, so a disabled widget shows it too instead of the grey from ApplyLook.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QString PlainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Escaping comes before the line breaks are replaced; the other way round, the inserted break
    // tags would be escaped and shown as text.
    return QStringLiteral("<p style='white-space:pre'>") +
           text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</p>");
}

void FixWindowFrame(QWidget *window, WindowFrame frame)
{
    // CustomizeWindowHint switches off the default title bar buttons, so that only the hints named
    // here appear.
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    flags |= frame == WindowFrame::MainWindow ? Qt::Window : Qt::Dialog;
    if (frame != WindowFrame::Dialog)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Changing the flags hides a window that is already shown, so this function belongs before
    // show().
    window->setWindowFlags(flags);
    // A main window's layout fixes its client area; the menu bar comes on top.
    window->setFixedSize(frame == WindowFrame::MainWindow ? window->sizeHint() : window->size());
    SetBackColor(window, WindowGrey);
}
