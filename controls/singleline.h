// SPDX-License-Identifier: MIT
#pragma once

class QLineEdit;

/// Makes a text box take no line breaks, as a one-line box should: a line
/// break typed or pasted into it is dropped, the rest of the text stays.
void KeepOnOneLine(QLineEdit *box);
