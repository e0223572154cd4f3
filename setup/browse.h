// SPDX-License-Identifier: MIT
#pragma once

#include "setup/setup.h"

#include <QWidget>

#include <memory>

namespace Ui {
class BROWSE;
}

/// A helper-program picker: drives, directories and program files, and a
/// double-click that writes the chosen file's path into the setup dialog.
/// The three pickers share one layout and differ by a table.
class HelperPicker : public QWidget
{
    Q_OBJECT
public:
    ~HelperPicker() override;

protected:
    explicit HelperPicker(SETUP::Helper helper, QWidget *parent = nullptr);

private:
    void wireHandlers();
    void applyDifferences();
    void Form_Load();
    void Drive1_Change();
    void Dir1_Change();
    void Text1_Change();
    void Combo1_Click();
    void File1_DblClick();
    void Command1_Click();

    std::unique_ptr<Ui::BROWSE> ui;
    SETUP::Helper m_helper;
};

/// The graphics viewer's picker.
class GBROWSE : public HelperPicker
{
    Q_OBJECT
public:
    explicit GBROWSE(QWidget *parent = nullptr) : HelperPicker(SETUP::Helper::Viewer, parent) {}
};

/// The text editor's picker.
class TXBROWSE : public HelperPicker
{
    Q_OBJECT
public:
    explicit TXBROWSE(QWidget *parent = nullptr) : HelperPicker(SETUP::Helper::Editor, parent) {}
};

/// The archiver's picker.
class ABROWSE : public HelperPicker
{
    Q_OBJECT
public:
    explicit ABROWSE(QWidget *parent = nullptr) : HelperPicker(SETUP::Helper::Archiver, parent) {}
};
