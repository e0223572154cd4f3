// SPDX-License-Identifier: MIT
#include "controls/bevelpanel.h"

#include <QPainter>

namespace {
// Paints the classic 3-D look of panels, grooved frames and plain lines. The setters of the three
// widgets store a value and call update(), so painting happens later, from the fields alone.
// DrawBevel() returns what is left inside its bevel, and the panel passes that rectangle inwards
// from outer bevel to border, inner bevel and caption.
const QColor Highlight(255, 255, 255);
const QColor Shadow(128, 128, 128);
} // namespace

QRect DrawBevel(QPainter &painter, const QRect &rect, BevelPanel::Bevel bevel, int width)
{
    if (bevel == BevelPanel::None || width <= 0)
        return rect;
    const QColor topLeft = bevel == BevelPanel::Raised ? Highlight : Shadow;
    const QColor bottomRight = bevel == BevelPanel::Raised ? Shadow : Highlight;
    QRect r = rect;
    // Each turn draws one ring and shrinks the rectangle by a pixel per side: 10 by 10 with width
    // 2 returns 6 by 6. The top and left lines stop a pixel short, leaving the shared corners to
    // the bottom and right colour.
    for (int i = 0; i < width && r.width() > 1 && r.height() > 1; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(r.left(), r.top(), r.right() - 1, r.top());
        painter.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
        painter.setPen(bottomRight);
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
    return r;
}

BevelPanel::BevelPanel(QWidget *parent) : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent() must go on filling the whole rectangle
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BevelPanel::setBevelOuter(Bevel bevel)
{
    m_outer = bevel;
    update();
}

void BevelPanel::setBevelInner(Bevel bevel)
{
    m_inner = bevel;
    update();
}

void BevelPanel::setBevelWidth(int width)
{
    m_bevelWidth = width;
    update();
}

void BevelPanel::setBorderWidth(int width)
{
    m_borderWidth = width;
    update();
}

void BevelPanel::setBackColor(const QColor &color)
{
    m_backColor = color;
    update();
}

void BevelPanel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void BevelPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backColor);
    QRect r = DrawBevel(painter, rect(), m_outer, m_bevelWidth);
    // With the defaults a 100 by 40 panel has 98 by 38 left here, and 90 by 30 after the border.
    r.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    r = DrawBevel(painter, r, m_inner, m_bevelWidth);
    if (!m_caption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(r, Qt::AlignCenter, m_caption);
    }
}

BevelFrame::BevelFrame(QWidget *parent) : QWidget(parent) {}

void BevelFrame::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void BevelFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics fm(font());
    const int top = m_caption.isEmpty() ? 0 : fm.height() / 2;
    // The top edge runs through the middle of the caption. drawRect() covers one pixel more than
    // its width, hence the -1: in a frame 100 wide the shadow spans columns 0 to 98, the highlight
    // 1 to 99.
    const QRect groove = rect().adjusted(0, top, -1, -1);
    // An etched groove: a shadow rectangle with a highlight one pixel inside.
    painter.setPen(Shadow);
    painter.drawRect(groove.adjusted(0, 0, -1, -1));
    painter.setPen(Highlight);
    painter.drawRect(groove.adjusted(1, 1, 0, 0));
    if (!m_caption.isEmpty()) {
        const QRect text(8, 0, fm.horizontalAdvance(m_caption) + 4, fm.height());
        // Wipes the groove behind the caption, so it must follow the groove and precede the text.
        painter.fillRect(text, palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(text, Qt::AlignCenter, m_caption);
    }
}

LineControl::LineControl(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineControl::setLineColor(const QColor &color)
{
    m_color = color;
    update();
}

void LineControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The widget's own size gives the line its direction and thickness.
    painter.fillRect(rect(), m_color);
}
