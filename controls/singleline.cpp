// SPDX-License-Identifier: MIT
#include "controls/singleline.h"

#include <QLineEdit>
#include <QValidator>

namespace {

class NoLineBreaks : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override
    {
        // Backwards, so that a removal shifts only characters already looked at: in "a\n\nb"
        // indexes 2 and then 1 go, and a cursor at 3 ends at 1.
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            if (input.at(i) == u'\n' || input.at(i) == u'\r') {
                input.remove(i, 1);
                if (i < position)
                    --position;
            }
        }
        return Acceptable;
    }
};

} // namespace

void KeepOnOneLine(QLineEdit *box)
{
    box->setValidator(new NoLineBreaks(box));
}
