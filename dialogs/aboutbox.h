// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class ABOUTSCREEN;
}

/// The About box: the title, the icon, the version and the contact lines.
class AboutBox : public QWidget
{
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);
    ~AboutBox() override;

private:
    void Form_Load();
    void aboutOK_Click();

    std::unique_ptr<Ui::ABOUTSCREEN> ui;
};
