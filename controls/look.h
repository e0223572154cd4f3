// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>

#include <initializer_list>

class QApplication;
class QWidget;

/// Light grey, the background of every window, panel, label and button.
inline const QColor WindowGrey{192, 192, 192};
/// Blue text.
inline const QColor TextBlue{0, 0, 255};

/// The classic grey 3-D look: the Windows style, the grey-and-white palette
/// and the standard font, with fallbacks for the fonts Linux lacks.
void ApplyLook(QApplication &app);

/// A font asked for by its classic name, with metric-compatible fallbacks.
QFont ClassicFont(const QString &family, qreal pointSize, bool bold, bool italic = false);
/// MS Sans Serif 8.25 pt bold, the font of text without a font of its own.
QFont StandardFont();

/// The program's binoculars icon.
QIcon AppIcon();

/// Gives a window its grey background and a list or box its white one, in code.
void SetBackColor(QWidget *widget, const QColor &color);
void SetBackColor(std::initializer_list<QWidget *> widgets, const QColor &color);

class QLabel;
/// Sizes a label to its text, keeping its top-left corner.
void AutoSizeLabel(QLabel *label);
/// Gives a label's text a colour.
void SetForeColor(QWidget *widget, const QColor &color);

/// A tooltip that shows `text` as it stands, even where it would look like
/// markup (a file named "<b>.txt"), line breaks kept.
QString PlainToolTip(const QString &text);

/// How a window of the program is framed.
enum class WindowFrame
{
    Dialog,             // a title bar and nothing else: its own buttons close it
    DialogWithCloseBox, // the control menu's close box stays
    MainWindow,         // a main window: its menu bar counts in its size
};
/// The frame every window of the program has: a fixed size (the layout's,
/// so the user cannot resize it), the frame asked for, the grey background.
void FixWindowFrame(QWidget *window, WindowFrame frame);
