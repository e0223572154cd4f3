// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include <memory>

class FilePath;

namespace Ui {
class question;
}

/// The question for a file of an unlisted type: open it in the text editor
/// or the graphics viewer, after a warning. The design's "question" form.
class UnknownTypeQuestion : public QWidget
{
    Q_OBJECT
public:
    explicit UnknownTypeQuestion(QWidget *parent = nullptr);
    ~UnknownTypeQuestion() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void wireHandlers();
    void load();
    void onEditorClicked();
    void onViewerClicked();
    void onCancelClicked();
    void openWith(void (*open)(const FilePath &, QWidget *));

    std::unique_ptr<Ui::question> ui;
};

/// Shows the question dialog; the caller has set the hand-over values first.
void ShowQuestion();
