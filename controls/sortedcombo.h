// SPDX-License-Identifier: MIT
#pragma once

class QComboBox;
class QString;

/// Adds an entry to a list-only combo box that keeps its entries sorted
/// in the program's name order.
void AddSortedItem(QComboBox *box, const QString &text);
