// SPDX-License-Identifier: MIT
#pragma once

#include "setup/setupdialog.h"

#include <QWidget>

#include <memory>

class DirectoryListBox;
class DriveListBox;
class FileBrowserTrio;
class FileListBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class BevelPanel;
namespace Ui {
class GBROWSE;
class TXBROWSE;
class ABROWSE;
} // namespace Ui

/// A helper-program picker: drives, directories and program files, and a
/// double-click that writes the chosen file's path into the setup dialog.
/// Each picker has a layout of its own; their handlers are shared here.
class HelperPicker : public QWidget
{
    Q_OBJECT
public:
    ~HelperPicker() override;

protected:
    /// The controls every picker's layout holds, by their roles (the
    /// layouts keep their own names).
    struct Controls
    {
        DriveListBox *drives;
        DirectoryListBox *directories;
        FileListBox *files;
        QLineEdit *pattern;
        QComboBox *types;
        QPushButton *cancel;
        QLabel *patternCaption, *drivesCaption, *typesCaption;
        BevelPanel *panel;
    };
    template <class Layout> static Controls controlsOf(const Layout &ui)
    {
        return {ui.Drive1,   ui.Dir1,   ui.File1,  ui.Text1,  ui.Combo1,
                ui.Command1, ui.Label1, ui.Label2, ui.Label3, ui.Panel3D6};
    }

    HelperPicker(SetupDialog::Helper helper, QWidget *parent);
    /// Wires and loads the picker once its layout is set up. `position` is
    /// the layout's place on the screen (uic leaves a window's position out).
    void load(const Controls &controls, QPoint position);

private:
    void wireHandlers();
    void fillLists();
    void onFileDoubleClicked();
    void onCancelClicked();

    Controls m_ui{};
    FileBrowserTrio *m_trio = nullptr; // the drive, directory, pattern and type handlers
    SetupDialog::Helper m_helper;
};

/// The graphics viewer's picker (the design's GBROWSE layout).
class ViewerPicker : public HelperPicker
{
    Q_OBJECT
public:
    explicit ViewerPicker(QWidget *parent = nullptr);
    ~ViewerPicker() override;

private:
    std::unique_ptr<Ui::GBROWSE> ui;
};

/// The text editor's picker (the design's TXBROWSE layout).
class EditorPicker : public HelperPicker
{
    Q_OBJECT
public:
    explicit EditorPicker(QWidget *parent = nullptr);
    ~EditorPicker() override;

private:
    std::unique_ptr<Ui::TXBROWSE> ui;
};

/// The archiver's picker (the design's ABROWSE layout).
class ArchiverPicker : public HelperPicker
{
    Q_OBJECT
public:
    explicit ArchiverPicker(QWidget *parent = nullptr);
    ~ArchiverPicker() override;

private:
    std::unique_ptr<Ui::ABROWSE> ui;
};
