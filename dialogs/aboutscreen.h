// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class ABOUTSCREEN;
}

/// The About box: the title, the icon, the version and the contact lines.
class ABOUTSCREEN : public QWidget
{
    Q_OBJECT
public:
    explicit ABOUTSCREEN(QWidget *parent = nullptr);
    ~ABOUTSCREEN() override;

private:
    void Form_Load();
    void aboutOK_Click();

    std::unique_ptr<Ui::ABOUTSCREEN> ui;
};
