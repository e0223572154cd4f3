// SPDX-License-Identifier: MIT
#include "controls/screenreaders.h"

#include <QComboBox>
#include <QLabel>

void LabelForScreenReaders(QComboBox *box)
{
    if (box->accessibleName().isEmpty() || !box->parentWidget())
        return;
    auto *label = new QLabel(box->accessibleName(), box->parentWidget());
    label->setObjectName(box->objectName() + QStringLiteral("_spokenLabel"));
    label->setBuddy(box);
    label->hide();
}
