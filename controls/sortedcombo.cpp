// SPDX-License-Identifier: MIT
#include "controls/sortedcombo.h"

#include "system/names/nameorder.h"

#include <QComboBox>

// Scans for the first entry that sorts after the text, so equal entries keep insertion order.
void AddSortedItem(QComboBox *box, const QString &text)
{
    int at = 0;
    while (at < box->count() && !NameLessThan(text, box->itemText(at)))
        ++at;
    box->insertItem(at, text);
}
