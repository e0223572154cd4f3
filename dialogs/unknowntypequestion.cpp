// SPDX-License-Identifier: MIT
#include "dialogs/unknowntypequestion.h"
#include "ui_question.h"

#include "controls/listbox.h"
#include "controls/look.h"
#include "controls/messagebox.h"
#include "controls/windows.h"
#include "shared/fileopening.h"
#include "shared/sharedstate.h"
#include "shared/windowdirectory.h"

#include <QKeyEvent>

#include <optional>

namespace {

// The file the question is about at this moment: the caller's highlighted
// entry, or the dropped file; nullopt when the calling window has closed.
std::optional<FilePath> askedAbout()
{
    const SharedState &s = Shared();
    if (s.QuestionCaller == s.SearchWindowHandle || s.QuestionCaller == s.MainWindowHandle) {
        const QuestionSource *source = WindowDirectory::questionSource(s.QuestionCaller);
        if (!source)
            return std::nullopt;
        return source->questionFile();
    }
    return s.FileToOpen;
}

} // namespace

UnknownTypeQuestion::UnknownTypeQuestion(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::question>())
{
    ui->setupUi(this);
    FixWindowFrame(this, WindowFrame::Dialog); // its buttons close it
    move(243, 212);                            // the layout's place: not centred
    wireHandlers();
    load();
}

UnknownTypeQuestion::~UnknownTypeQuestion() = default;

void UnknownTypeQuestion::wireHandlers()
{
    connect(ui->Command1, &QPushButton::clicked, this, &UnknownTypeQuestion::onEditorClicked);
    connect(ui->Command2, &QPushButton::clicked, this, &UnknownTypeQuestion::onViewerClicked);
    connect(ui->Command3, &QPushButton::clicked, this, &UnknownTypeQuestion::onCancelClicked);
    AnswerKeysAsADialog(this, ui->Command3);
}

void UnknownTypeQuestion::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the focused button, as Space does.
    if (!ClickButtonOnEnter(this, event))
        QWidget::keyPressEvent(event);
}

void UnknownTypeQuestion::load()
{
    ui->Panel3D1->setBackColor(WindowGrey);
    ui->Command1->setFocus();
}

void UnknownTypeQuestion::openWith(void (*open)(const FilePath &, QWidget *))
{
    SharedState &s = Shared();
    // The file is decided now, from the caller as it is at this moment.
    const std::optional<FilePath> asked = askedAbout();
    if (!asked) {
        close(); // the caller has been closed: there is no file to open
        return;
    }
    s.FileToOpen = *asked;
    const auto answer = ShowMessageBox(
        this, {QStringLiteral("Trying to load the unknown format into the selected option may "
                              "cause an error if the file is not correct for the application. "
                              "Continue Anyway?"),
               QStringLiteral("WARNING"), QMessageBox::Critical, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::Yes});
    const FilePath file = s.FileToOpen;
    close();
    if (answer == QMessageBox::Yes)
        open(file, nullptr); // its failure is told after this dialog has gone
}

void UnknownTypeQuestion::onEditorClicked()
{
    openWith(&OpenInEditor);
}

void UnknownTypeQuestion::onViewerClicked()
{
    openWith(&OpenInViewer);
}

void UnknownTypeQuestion::onCancelClicked()
{
    close();
}

void ShowQuestion()
{
    UnknownTypeQuestion *q = ShowWindow<UnknownTypeQuestion>();
    // The title stays the design's "View?"; a screen reader also hears which
    // file it is about.
    if (const std::optional<FilePath> file = askedAbout())
        q->setAccessibleDescription(
            QStringLiteral("Which helper should open %1?").arg(file->displayText()));
}
