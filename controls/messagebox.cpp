// SPDX-License-Identifier: MIT
#include "controls/messagebox.h"

#include <QGridLayout>
#include <QPointer>
#include <QSpacerItem>

namespace {
// Keeps the one responder that ShowMessageBox consults and SetMessageBoxResponder replaces, built
// at first use.
MessageBoxResponder &responder()
{
    static MessageBoxResponder r;
    return r;
}
} // namespace

int TitleWidth(const QWidget *window)
{
    // Title bars are commonly drawn in a bold face of the desktop's font,
    // beside the window's icon and two or three buttons.
    constexpr int FrameRoom = 110;
    QFont bold = window->font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + FrameRoom;
}

QMessageBox::StandardButton ShowMessageBox(QWidget *parent, const MessageBoxRequest &request)
{
    if (responder())
        return responder()(request);
    // On the heap: should its parent go while it waits, the box goes with it,
    // and its wait ends, rather than the box being freed twice.
    const QPointer<QMessageBox> box =
        new QMessageBox(request.icon, request.title, request.text, request.buttons, parent);
    if (request.defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(request.defaultButton);
    // A box narrower than its title has it cut ("The... v1.5").
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(
            new QSpacerItem(TitleWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
            grid->rowCount(), 0, 1, grid->columnCount());
    const int answer = box->exec();
    if (!box)
        return QMessageBox::NoButton;
    delete box.data();
    return QMessageBox::StandardButton(answer);
}

void SetMessageBoxResponder(MessageBoxResponder r)
{
    responder() = std::move(r);
}

void ShowErrorMessage(QWidget *parent, const QString &text)
{
    ShowMessageBox(parent, {text, ErrorTitle, QMessageBox::Warning, QMessageBox::Ok});
}
