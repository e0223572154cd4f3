// SPDX-License-Identifier: MIT
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

/// A list box as a screen reader meets it: a list whose items are the rows
/// in sight, each read as its text. A reader walks every item of a list
/// (to count them, to find the focused one, to read the window's labels)
/// at each key; with every row an item, a folder of a hundred thousand
/// files made each key wait seconds. An accessibility factory.
QAccessibleInterface *SpokenListBox(const QString &className, QObject *object);
