// SPDX-License-Identifier: MIT
// Every window's text fits where its layout puts it, with the fonts the
// machine has. The layouts are sized for Arial's metrics; a machine without
// a font that has them (Liberation Sans) would clip words ("THE TRAWLEF").
// The package test runs this suite once more with only the fonts a minimal
// installation of the package brings.
#include "controls/look.h"
#include "fixture.h"
#include "windowsbyname.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace {

QString withoutMnemonics(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// What of a label's or a button's text does not fit its place, as a line
// for the failure message; empty when it all fits.
QString clipped(QWidget *w)
{
    const QString name =
        QString("%1 (%2 %3 pt)")
            .arg(w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName(),
                 QFontInfo(w->font()).family())
            .arg(w->font().pointSizeF());
    const QFontMetrics metrics = w->fontMetrics();
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            Qt::mightBeRichText(label->text()))
            return {};
        const QString text = withoutMnemonics(label->text());
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                          -label->margin(), -label->margin());
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect needed =
            metrics.boundingRect(QRect(room.topLeft(), QSize(room.width(), 100000)), flags, text);
        // A line's height counts the pixel row below its lowest descender,
        // which may lie outside without anything being cut.
        if (needed.width() > room.width() || needed.height() > room.height() + 1)
            return QString("%1 \"%2\": needs %3x%4, has %5x%6")
                .arg(name, text)
                .arg(needed.width())
                .arg(needed.height())
                .arg(room.width())
                .arg(room.height());
        return {};
    }
    auto *button = qobject_cast<QAbstractButton *>(w);
    if (!button || button->text().isEmpty())
        return {};
    const QString text = withoutMnemonics(button->text());
    int room = button->width();
    QStyle *style = button->style();
    if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)) {
        const bool check = qobject_cast<QCheckBox *>(button);
        room -= style->pixelMetric(check ? QStyle::PM_IndicatorWidth
                                         : QStyle::PM_ExclusiveIndicatorWidth,
                                   nullptr, button) +
                style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing
                                         : QStyle::PM_RadioButtonLabelSpacing,
                                   nullptr, button);
    } else {
        // A push button draws its text inside its frame.
        room -= 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    }
    const int needed = metrics.horizontalAdvance(text);
    if (needed > room || metrics.height() > button->height())
        return QString("%1 \"%2\": needs %3x%4, has %5x%6")
            .arg(name, text)
            .arg(needed)
            .arg(metrics.height())
            .arg(room)
            .arg(button->height());
    return {};
}

} // namespace

class TestTextFit : public QObject
{
    Q_OBJECT
private slots:
    // The program's own look and fonts, as its start applies them.
    void initTestCase() { ApplyLook(*qApp); }
    void cleanup()
    {
        delete WindowSlot<SplashWindow>().data(); // the splash refuses to be closed before its time
        CloseAllWindows();
    }
    void everyTextFitsItsPlace_data();
    void everyTextFitsItsPlace();
};

void TestTextFit::everyTextFitsItsPlace_data()
{
    QTest::addColumn<QString>("window");
    for (const char *window : {"welcome", "main", "search", "setup", "graphics picker",
                               "editor picker", "archiver picker", "question", "about"})
        QTest::newRow(window) << QString(window);
}

void TestTextFit::everyTextFitsItsPlace()
{
    QFETCH(QString, window);
    WindowFixture fx;
    QWidget *w = ShowWindowNamed(window);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QStringList clips;
    for (QWidget *child : w->findChildren<QWidget *>())
        if (child->isVisibleTo(w) && child->window() == w)
            if (const QString clip = clipped(child); !clip.isEmpty())
                clips << clip;
    QVERIFY2(clips.isEmpty(),
             qPrintable(QString("with %1: %2")
                            .arg(QFontInfo(w->font()).family(), clips.join(QLatin1String("; ")))));
}

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
