// SPDX-License-Identifier: MIT
#pragma once

#include "controls/listbox.h"

/// A list box for lists that grow long (the full search's million entries):
/// a list box as the others, its rows placed by arithmetic, so that a row
/// appended costs the same at a million rows as at ten, and nothing is kept
/// for each row but the model's own. A long path keeps its file name in
/// sight.
class LongListBox : public ListBox
{
    Q_OBJECT
public:
    explicit LongListBox(QWidget *parent = nullptr);
};
