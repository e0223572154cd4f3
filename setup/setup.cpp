// SPDX-License-Identifier: MIT
#include "setup/setup.h"

#include "app/sharedroutines.h"

#include <QLabel>
#include <QVBoxLayout>

// Shows a small centred window whose only content is a label saying that setup is not yet
// available.
SETUP::SETUP(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("SETUP"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Setup is not yet available."), this));
    resize(370, 294);
    CenterOnScreen(this);
}
