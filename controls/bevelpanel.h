// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>

/// The 3-D panel: an outer bevel, a border, an inner bevel, a background
/// colour and an optional centred caption. The design's SSPanel.
class BevelPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(Bevel bevelOuter READ bevelOuter WRITE setBevelOuter)
    Q_PROPERTY(Bevel bevelInner READ bevelInner WRITE setBevelInner)
    Q_PROPERTY(int bevelWidth READ bevelWidth WRITE setBevelWidth)
    Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(QColor backColor READ backColor WRITE setBackColor)
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    enum Bevel
    {
        None,
        Inset,
        Raised
    };
    Q_ENUM(Bevel)

    explicit BevelPanel(QWidget *parent = nullptr);

    Bevel bevelOuter() const { return m_outer; }
    void setBevelOuter(Bevel bevel);
    Bevel bevelInner() const { return m_inner; }
    void setBevelInner(Bevel bevel);
    int bevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(int width);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);
    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &color);
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Bevel m_outer = Raised;
    Bevel m_inner = None;
    int m_bevelWidth = 1;
    int m_borderWidth = 4;
    QColor m_backColor{192, 192, 192};
    QString m_caption;
};

/// The 3-D frame: a grooved rectangle that groups controls, with an
/// optional caption in its top edge. The design's SSFrame.
class BevelFrame : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit BevelFrame(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
};

/// A one-pixel line of a layout: horizontal or vertical, in one colour.
class LineControl : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor)
public:
    explicit LineControl(QWidget *parent = nullptr);

    QColor lineColor() const { return m_color; }
    void setLineColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = Qt::black;
};

/// Draws a bevel of `width` pixels just inside `rect`; returns the rectangle inside it.
QRect DrawBevel(QPainter &painter, const QRect &rect, BevelPanel::Bevel bevel, int width);
