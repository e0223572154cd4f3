// SPDX-License-Identifier: MIT
#include "controls/longlistbox.h"

LongListBox::LongListBox(QWidget *parent) : ListBox(parent)
{
    setTextElideMode(Qt::ElideLeft); // a long path keeps its file name in sight
}
