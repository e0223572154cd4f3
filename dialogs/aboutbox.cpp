// SPDX-License-Identifier: MIT
#include "dialogs/aboutbox.h"
#include "ui_ABOUTSCREEN.h"

#include "controls/look.h"
#include "controls/windows.h"

AboutBox::AboutBox(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::ABOUTSCREEN>())
{
    ui->setupUi(this);
    FixWindowFrame(this, WindowFrame::Dialog);
    move(163, 125); // the layout's place on the screen, whatever its size
    connect(ui->aboutOK, &QPushButton::clicked, this, &AboutBox::onOkClicked);
    AnswerKeysAsADialog(this, ui->aboutOK);
    load();
}

AboutBox::~AboutBox() = default;

void AboutBox::load()
{
    ui->Panel3D1->setBackColor(WindowGrey);

    // The contact lines are settings of the build.
    ui->Label3->setText(QStringLiteral(TRAWLER_AUTHOR_LINE));
    ui->Label5->setText(QStringLiteral(TRAWLER_EMAIL_LINE));
    ui->Label8->setText(QStringLiteral(TRAWLER_WEB_LINE));
    ui->Label5->setFont(ClassicFont(QStringLiteral("MS Sans Serif"), 8.25, true, true));
    ui->Label8->setFont(ClassicFont(QStringLiteral("MS Sans Serif"), 8.25, false));
    SetForeColor(ui->Label1, TextBlue);
    SetForeColor(ui->Label2, Qt::black);
    SetForeColor(ui->Label5, QColor(128, 0, 128));
    SetForeColor(ui->Label8, QColor(255, 0, 0));

    // Labels sized to their text; the centred ones keep their middle.
    for (QLabel *label : {ui->Label1, ui->Label2, ui->Label3}) {
        const int middle = label->geometry().center().x();
        AutoSizeLabel(label);
        label->move(middle - label->width() / 2, label->y());
    }
    for (QLabel *label : {ui->Label4, ui->Label6, ui->Label7, ui->Label8})
        AutoSizeLabel(label);
    ui->aboutOK->setFocus(); // its one answer, for the keyboard and a screen reader
}

void AboutBox::onOkClicked()
{
    close();
}
