// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

/// The setup dialog for the three helper programs.
class SETUP : public QWidget
{
    Q_OBJECT
public:
    explicit SETUP(QWidget *parent = nullptr);
};
