// SPDX-License-Identifier: MIT
#include "setup/helperpicker.h"
#include "ui_ABROWSE.h"
#include "ui_GBROWSE.h"
#include "ui_TXBROWSE.h"

#include "controls/bevelpanel.h"
#include "controls/directorylistbox.h"
#include "controls/drivelistbox.h"
#include "controls/filelistbox.h"
#include "controls/look.h"
#include "controls/sortedcombo.h"
#include "controls/windows.h"
#include "shared/filebrowsing.h"

// Lets the user pick a helper program's file and puts its path in that helper's box in the setup
// dialog. Each derived constructor builds its own layout, then hands the base class pointers to
// its controls through load(), which must come after setupUi() because the pointers are unset
// before it. From then on FileBrowserTrio keeps the lists in step, and only the double-click and
// Cancel are handled here.
HelperPicker::HelperPicker(SetupDialog::Helper helper, QWidget *parent)
    : QWidget(parent), m_helper(helper)
{
}

HelperPicker::~HelperPicker() = default;

void HelperPicker::load(const Controls &controls, QPoint position)
{
    m_ui = controls;
    // The trio becomes a child of this window, which deletes it, so the raw pointer needs no
    // cleanup.
    m_trio = new FileBrowserTrio(
        {this, m_ui.drives, m_ui.directories, m_ui.files, m_ui.pattern, m_ui.types},
        FileBrowserTrio::UnreadableDrive::AskRetry);
    FixWindowFrame(this, WindowFrame::Dialog); // Cancel or a pick closes it
    move(position);                            // the layout's place: not centred
    wireHandlers();
    fillLists();
}

void HelperPicker::wireHandlers()
{
    // The drive and directory lists, the pattern and the types are wired by the trio.
    connect(m_ui.files, &FileListBox::dblClick, this, &HelperPicker::onFileDoubleClicked);
    connect(m_ui.cancel, &QPushButton::clicked, this, &HelperPicker::onCancelClicked);
    AnswerKeysAsADialog(this, m_ui.cancel);
}

void HelperPicker::fillLists()
{
    m_ui.panel->setBackColor(WindowGrey);
    SetBackColor({m_ui.pattern, m_ui.files, m_ui.drives, m_ui.directories, m_ui.types}, Qt::white);
    for (QLabel *label : {m_ui.patternCaption, m_ui.drivesCaption, m_ui.typesCaption})
        AutoSizeLabel(label);

    m_ui.files->setPattern(QStringLiteral("*.EXE"));
    m_ui.pattern->setText(m_ui.files->pattern());
    {
        // An empty combo box selects its first entry when one is added; unblocked, that would
        // reach the trio's onTypeChosen() and replace *.EXE with the first five characters of that
        // entry.
        const QSignalBlocker quiet(m_ui.types); // no entry is chosen
        AddSortedItem(m_ui.types, AllFilesTypeEntry);
        AddSortedItem(m_ui.types, QStringLiteral("*.EXE - Program Files"));
        m_ui.types->setCurrentIndex(-1);
    }
    m_ui.drives->setFocus();
}

void HelperPicker::onFileDoubleClicked()
{
    const QString fullPath = m_ui.files->filePath(m_ui.files->listIndex()).text();
    // A setup dialog closed meanwhile is opened again to receive the pick.
    SetupDialog *setup = LoadedWindow<SetupDialog>();
    if (!setup)
        setup = ShowWindow<SetupDialog>();
    // A dialog just opened may still be reading its settings; lines that come late skip a box that
    // has text, so the pick stays.
    setup->helperBox(m_helper)->setText(fullPath);
    close();
}

void HelperPicker::onCancelClicked()
{
    close();
}

// Each picker's place on the screen, from its layout.
ViewerPicker::ViewerPicker(QWidget *parent)
    : HelperPicker(SetupDialog::Helper::Viewer, parent), ui(std::make_unique<Ui::GBROWSE>())
{
    ui->setupUi(this);
    load(controlsOf(*ui), {176, 153});
}

// Defined here because unique_ptr needs the complete Ui::GBROWSE to delete it, and the header only
// declares it.
ViewerPicker::~ViewerPicker() = default;

EditorPicker::EditorPicker(QWidget *parent)
    : HelperPicker(SetupDialog::Helper::Editor, parent), ui(std::make_unique<Ui::TXBROWSE>())
{
    ui->setupUi(this);
    load(controlsOf(*ui), {198, 161});
}

EditorPicker::~EditorPicker() = default;

ArchiverPicker::ArchiverPicker(QWidget *parent)
    : HelperPicker(SetupDialog::Helper::Archiver, parent), ui(std::make_unique<Ui::ABROWSE>())
{
    // Creates the controls whose pointers controlsOf() copies next.
    ui->setupUi(this);
    load(controlsOf(*ui), {195, 175});
}

ArchiverPicker::~ArchiverPicker() = default;
