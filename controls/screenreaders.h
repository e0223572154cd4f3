// SPDX-License-Identifier: MIT
#pragma once

class QComboBox;

/// Lets a screen reader announce a drop-down box by its accessible name. On
/// Linux the toolkit names such a box by its current entry and finds its
/// label only among its siblings (a "labelled by" relation); the boxes of
/// these windows sit inside 3-D panels, away from their captions. A hidden
/// label beside the box, holding the box's accessible name, gives it that
/// relation; nothing is drawn.
void LabelForScreenReaders(QComboBox *box);
