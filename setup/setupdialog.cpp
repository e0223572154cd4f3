// SPDX-License-Identifier: MIT
#include "setup/setupdialog.h"
#include "ui_SETUP.h"

#include "controls/look.h"
#include "controls/messagebox.h"
#include "controls/singleline.h"
#include "controls/windows.h"
#include "setup/helperpicker.h"
#include "shared/settings.h"
#include "shared/sharedroutines.h"
#include "shared/startlocation.h"
#include "system/names/filenames.h"
#include "system/threads/taskbeside.h"

SetupDialog::SetupDialog(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::SETUP>())
{
    ui->setupUi(this);
    FixWindowFrame(this, WindowFrame::DialogWithCloseBox);
    wireHandlers();
    load();
}

SetupDialog::~SetupDialog() = default;

QLineEdit *SetupDialog::helperBox(Helper helper) const
{
    switch (helper) {
    case Helper::Viewer:
        return ui->Text1;
    case Helper::Editor:
        return ui->Text2;
    case Helper::Archiver:
        return ui->Text3;
    }
    return nullptr;
}

void SetupDialog::wireHandlers()
{
    connect(ui->iniOK, &QPushButton::clicked, this, &SetupDialog::onOkClicked);
    connect(ui->Command1, &QPushButton::clicked, this, &SetupDialog::onBrowseViewerClicked);
    connect(ui->Command2, &QPushButton::clicked, this, &SetupDialog::onBrowseEditorClicked);
    connect(ui->Command3, &QPushButton::clicked, this, &SetupDialog::onBrowseArchiverClicked);
    connect(ui->Command4, &QPushButton::clicked, this, &SetupDialog::onCancelClicked);
    AnswerKeysAsADialog(this, ui->Command4);
}

void SetupDialog::load()
{
    CenterOnScreen(this);
    SetBackColor(ui->Label7, WindowGrey);
    SetBackColor({ui->Text1, ui->Text2, ui->Text3}, Qt::white);

    // Each caption twice: black, and blue one pixel up and to the side above it.
    // The text editor's captions are Arial 13.5 pt, a size a layout file
    // cannot hold (whole points only), so their font is set here alone.
    const QFont textEditorFont = ClassicFont(QStringLiteral("Arial"), 13.5, false);
    ui->Label2->setFont(textEditorFont);
    ui->Label5->setFont(textEditorFont);
    for (QLabel *black : {ui->Label1, ui->Label2, ui->Label3})
        SetForeColor(black, Qt::black);
    for (QLabel *blue : {ui->Label4, ui->Label5, ui->Label6})
        SetForeColor(blue, TextBlue);
    for (QLabel *caption : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6})
        AutoSizeLabel(caption);

    for (QLineEdit *box : {ui->Text1, ui->Text2, ui->Text3})
        KeepOnOneLine(box);
    // Lines 1 to 3 of the settings file, read beside the window and waited
    // for a moment, as a folder is: what cannot be read leaves a box empty.
    m_reading = std::make_unique<TaskBeside<QStringList>>(
        SettingsLinesReader(3), AnswerWaitMilliseconds(),
        [this](QStringList lines) { fillBoxes(lines, true); });
    if (const std::optional<QStringList> lines = m_reading->takeAnswer())
        fillBoxes(*lines, false);
    ui->Text1->setFocus();
}

void SetupDialog::fillBoxes(const QStringList &lines, bool late)
{
    QLineEdit *const boxes[] = {ui->Text1, ui->Text2, ui->Text3};
    for (int i = 0; i < lines.size() && i < 3; ++i) {
        // What the user typed or picked meanwhile stays.
        if (!late || (boxes[i]->text().isEmpty() && !boxes[i]->isModified()))
            boxes[i]->setText(lines.at(i));
    }
}

void SetupDialog::onOkClicked()
{
    QString error;
    if (!WriteSettingsWaiting(ui->Text1->text(), ui->Text2->text(), ui->Text3->text(),
                              WriteWaitMilliseconds, &error)) {
        // Nothing is lost: the dialog stays open with what the user typed.
        ShowMessageBox(this, {QStringLiteral("The settings could not be written to %1:\n%2")
                                  .arg(DisplayFileName(SettingsFilePath()), error),
                              QStringLiteral("SETUP"), QMessageBox::Warning, QMessageBox::Ok});
        return;
    }
    close();
    // What the file now holds is what was just written: no read.
    QString problem;
    const bool loaded = LoadSettingsAsLastWritten(&problem);
    OpenNextWindow(loaded, problem);
}

void SetupDialog::onBrowseViewerClicked()
{
    ShowWindow<ViewerPicker>();
}

void SetupDialog::onBrowseEditorClicked()
{
    ShowWindow<EditorPicker>();
}

void SetupDialog::onBrowseArchiverClicked()
{
    ShowWindow<ArchiverPicker>();
}

void SetupDialog::onCancelClicked()
{
    close();
}
