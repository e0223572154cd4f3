// SPDX-License-Identifier: MIT
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

/// One message box as the program asks for it.
struct MessageBoxRequest
{
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using MessageBoxResponder = std::function<QMessageBox::StandardButton(const MessageBoxRequest &)>;

/// Every message box of the program opens through here. It blocks until
/// answered and returns the button pressed.
QMessageBox::StandardButton ShowMessageBox(QWidget *parent, const MessageBoxRequest &request);

/// The title of a box that says what could not be done.
inline const QString ErrorTitle = QStringLiteral("Error");

/// What a window cannot do, and why: a box titled ErrorTitle with the
/// exclamation icon and Ok.
void ShowErrorMessage(QWidget *parent, const QString &text);

/// How wide a window must be for its title bar to show its whole title.
int TitleWidth(const QWidget *window);

/// Lets tests answer boxes without a person; an empty responder restores real boxes.
void SetMessageBoxResponder(MessageBoxResponder responder);
