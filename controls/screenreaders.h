// SPDX-License-Identifier: MIT
#pragma once

class QComboBox;
class QLabel;
class QString;
class QWidget;

/// Lets a screen reader announce a drop-down box by its accessible name. On
/// Linux the toolkit names such a box by its current entry and finds its
/// label only among its siblings (a "labelled by" relation); the boxes of
/// these windows sit inside 3-D panels, away from their captions. A hidden
/// label beside the box, holding the box's accessible name, gives it that
/// relation; nothing is drawn.
void LabelForScreenReaders(QComboBox *box);

/// Leaves out, for a screen reader, a caption whose words another control
/// speaks with its own (the count of found files reads "Files Found: 28"),
/// so that they are not heard twice. Before the window is first read.
void SpokenByAnother(QLabel *caption);

/// Readies a window of the program for a screen reader: a plain window is
/// announced as a dialog (a fixed dialog frame) or a frame, not as a bare
/// panel, and of a 3-D heading (a label drawn over a copy of itself, offset
/// to make a shadow) only the top copy is read; the shadow is hidden from it.
void PrepareForScreenReaders(QWidget *window);

/// Says \a words to a screen reader at once, wherever its focus is: a change
/// it would not hear otherwise (a count that a running task moves on). A
/// notification of the window's, shown each time: nothing is drawn.
void AnnounceToScreenReaders(QWidget *window, const QString &words);
