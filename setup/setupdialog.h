// SPDX-License-Identifier: MIT
#pragma once

#include "system/threads/taskbeside.h"

#include <QWidget>

#include <memory>

class QLineEdit;
namespace Ui {
class SETUP;
}

/// The setup dialog: the three helper programs' paths, typed or picked,
/// saved to the settings file by "&Ok". The design's SETUP.
class SetupDialog : public QWidget
{
    Q_OBJECT
public:
    enum class Helper
    {
        Viewer = 1,
        Editor = 2,
        Archiver = 3
    };

    explicit SetupDialog(QWidget *parent = nullptr);
    ~SetupDialog() override;

    /// The text box for a helper (Text1, Text2 or Text3), which the pickers fill.
    QLineEdit *helperBox(Helper helper) const;

private:
    void wireHandlers();
    void load();
    void onOkClicked();
    void onBrowseViewerClicked();
    void onBrowseEditorClicked();
    void onBrowseArchiverClicked();
    void onCancelClicked();
    /// Fills the helper boxes from lines 1 to 3 of the settings file; lines
    /// that come `late` fill only the boxes that are still as they were.
    void fillBoxes(const QStringList &lines, bool late);

    std::unique_ptr<Ui::SETUP> ui;
    std::unique_ptr<TaskBeside<QStringList>> m_reading; // the helpers' lines, read beside
};
