// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class ABOUTSCREEN;
}

/// The About box: the title, the icon, the version and the contact lines.
/// The design's ABOUTSCREEN.
class AboutBox : public QWidget
{
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);
    ~AboutBox() override;

private:
    void load();
    void onOkClicked();

    std::unique_ptr<Ui::ABOUTSCREEN> ui;
};
