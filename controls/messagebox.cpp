// SPDX-License-Identifier: MIT
#include "controls/messagebox.h"

namespace {
// Keeps the one responder that ShowMessageBox consults and SetMessageBoxResponder replaces, built
// at first use.
MessageBoxResponder &responder()
{
    static MessageBoxResponder r;
    return r;
}
} // namespace

QMessageBox::StandardButton ShowMessageBox(QWidget *parent, const MessageBoxRequest &request)
{
    // An empty function tests false and lets the real box open; a set one answers without `parent`
    // being used.
    if (responder())
        return responder()(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
    // Without a stated default, Qt chooses the button itself.
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

void SetMessageBoxResponder(MessageBoxResponder r)
{
    responder() = std::move(r);
}

void ShowErrorMessage(QWidget *parent, const QString &text)
{
    ShowMessageBox(parent, {text, QStringLiteral("Error"), QMessageBox::Warning, QMessageBox::Ok});
}
