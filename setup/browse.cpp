// SPDX-License-Identifier: MIT
#include "setup/browse.h"
#include "ui_BROWSE.h"

#include "app/sharedroutines.h"
#include "platform/look.h"
#include "platform/windows.h"

#include <array>

namespace {

// 15 twips are one pixel; every value of these layouts is a whole pixel.
constexpr int pixels(int twips)
{
    // Integer division drops a remainder, so a value that is not a multiple of 15 would lose a
    // fraction of a pixel; 4215 gives 281 and -15 gives -1.
    return twips / 15;
}

// Rectangles in twips, as the layouts give them.
struct Twips
{
    int left, top, width, height;
    QRect pixels() const
    {
        // The leading :: reaches the free function, which this member of the same name hides.
        return {::pixels(left), ::pixels(top), ::pixels(width), ::pixels(height)};
    }
};

// A control together with the panel that frames it: the object name that panel is to carry, and a
// rectangle slightly larger than the control's.
struct Framed
{
    Twips control;
    const char *panel;
    Twips panelRect;
};

/// What sets one picker apart from the others.
struct PickerLayout
{
    // The tables in layoutFor fill these members by position, so moving one here means moving its
    // row in all three tables.
    const char *title;
    QPoint position; // twips
    QSize client;    // twips
    Framed text1, dir1, file1, drive1, combo1;
    Twips panel3D6, command1, label1, label2, label3;
    std::array<const char *, 6> focusOrder;
};

// The tables are function-local statics, so the returned reference stays valid for the life of a
// picker, and pickers of one kind share one table.
const PickerLayout &layoutFor(SETUP::Helper helper)
{
    static const PickerLayout viewer = {
        "Graphics Viewer Browse",
        {2640, 2295},
        {4215, 4095},
        {{135, 360, 1905, 270}, "Panel3D1", {105, 330, 1980, 345}},
        {{120, 720, 1950, 1605}, "Panel3D4", {105, 690, 1995, 1665}},
        {{2160, 360, 1935, 1785}, "Panel3D2", {2145, 345, 1980, 1830}},
        {{2175, 2460, 1935, 315}, "Panel3D5", {2160, 2445, 1980, 345}},
        {{120, 3120, 3975, 300}, "Panel3D3", {105, 3105, 4020, 330}},
        {0, 0, 4215, 4125},
        {2880, 3600, 1215, 375},
        {120, 120, 690, 195},
        {2145, 2250, 615, 195},
        {105, 2895, 1560, 195},
        {"Drive1", "Dir1", "File1", "Combo1", "Text1", "Command1"},
    };
    static const PickerLayout editor = {
        "Text Editor Browse",
        {2970, 2415},
        {4215, 4125},
        {{135, 375, 1905, 255}, "Panel3D1", {105, 345, 1980, 330}},
        {{120, 720, 1950, 1605}, "Panel3D5", {105, 705, 1995, 1650}},
        {{2160, 360, 1935, 1785}, "Panel3D2", {2130, 330, 1995, 1845}},
        {{2160, 2475, 1980, 315}, "Panel3D4", {2145, 2460, 2025, 345}},
        {{120, 3120, 3975, 300}, "Panel3D3", {105, 3105, 4020, 345}},
        {0, 0, 4215, 4140},
        {2865, 3645, 1215, 375},
        {120, 120, 690, 195},
        {2160, 2235, 615, 195},
        {120, 2880, 1560, 195},
        {"Drive1", "Dir1", "File1", "Command1", "Combo1", "Text1"},
    };
    static const PickerLayout archiver = {
        "Archiver Browse ", // the trailing blank belongs to the title
        {2925, 2625},
        {4170, 4125},
        {{120, 360, 1920, 270}, "Panel3D2", {90, 330, 1995, 345}},
        {{120, 720, 1950, 1605}, "Panel3D5", {105, 705, 1995, 1650}},
        {{2160, 390, 1935, 1785}, "Panel3D1", {2130, 360, 1995, 1845}},
        {{2220, 2550, 1890, 315}, "Panel3D3", {2190, 2520, 1950, 375}},
        {{120, 3120, 3975, 300}, "Panel3D4", {105, 3105, 4020, 345}},
        {-15, 0, 4185, 4125},
        {2880, 3600, 1215, 375},
        {90, 105, 690, 195},
        {2175, 2310, 615, 195},
        {105, 2880, 1560, 195},
        {"Drive1", "Dir1", "File1", "Combo1", "Text1", "Command1"},
    };
    switch (helper) {
    case SETUP::Helper::Viewer:
        return viewer;
    case SETUP::Helper::Editor:
        return editor;
    case SETUP::Helper::Archiver:
        break;
    }
    return archiver;
}

} // namespace

// The order of the calls matters: setupUi creates the widgets that applyDifferences then moves and
// renames, and the handlers are connected before Form_Load so that the pattern it puts into Text1
// already passes through Text1_Change.
HelperPicker::HelperPicker(SETUP::Helper helper, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::BROWSE>()), m_helper(helper)
{
    ui->setupUi(this);
    applyDifferences();
    // A fixed dialog frame without a system-menu box: Cancel or a pick closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowIcon(AppIcon());
    wireHandlers();
    Form_Load();
}

HelperPicker::~HelperPicker() = default;

void HelperPicker::applyDifferences()
{
    const PickerLayout &l = layoutFor(m_helper);
    setWindowTitle(QString::fromLatin1(l.title));
    // The viewer's 4215 by 4095 twips become a fixed 281 by 273 pixels.
    setFixedSize(pixels(l.client.width()), pixels(l.client.height()));
    move(pixels(l.position.x()), pixels(l.position.y())); // not centred

    // The framing panels are stacked under their controls already; only
    // their rectangles and names differ.
    const std::array<std::pair<QWidget *, const Framed *>, 5> framed = {{
        {ui->Text1, &l.text1},
        {ui->Dir1, &l.dir1},
        {ui->File1, &l.file1},
        {ui->Drive1, &l.drive1},
        {ui->Combo1, &l.combo1},
    }};
    // Paired by index with the list above, so both must keep the same order. The member names are
    // those of the shared layout and match the viewer's table.
    SSPanel *const frames[] = {ui->Panel3D1, ui->Panel3D4, ui->Panel3D2, ui->Panel3D5,
                               ui->Panel3D3};
    for (size_t i = 0; i < framed.size(); ++i) {
        framed[i].first->setGeometry(framed[i].second->control.pixels());
        frames[i]->setGeometry(framed[i].second->panelRect.pixels());
        // Only the object name changes, not the ui member: in the archiver's picker ui->Panel3D1
        // still frames Text1 but is called Panel3D2.
        frames[i]->setObjectName(QString::fromLatin1(framed[i].second->panel));
    }
    ui->Panel3D6->setGeometry(l.panel3D6.pixels());
    ui->Command1->setGeometry(l.command1.pixels());
    ui->Label1->setGeometry(l.label1.pixels());
    ui->Label2->setGeometry(l.label2.pixels());
    ui->Label3->setGeometry(l.label3.pixels());

    // Links each widget to the one before it, so six names make five links; the first has no
    // predecessor. Each name must be a child's object name, since findChild returns null
    // otherwise.
    QWidget *previous = nullptr;
    for (const char *name : l.focusOrder) {
        QWidget *w = findChild<QWidget *>(QString::fromLatin1(name));
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
}

void HelperPicker::wireHandlers()
{
    connect(ui->Drive1, &DriveListBox::driveChanged, this, &HelperPicker::Drive1_Change);
    connect(ui->Dir1, &DirectoryListBox::pathChanged, this, &HelperPicker::Dir1_Change);
    connect(ui->Text1, &QLineEdit::textChanged, this, &HelperPicker::Text1_Change);
    connect(ui->Combo1, &QComboBox::currentIndexChanged, this, &HelperPicker::Combo1_Click);
    // currentIndexChanged stays silent when the user picks the current entry again, and activated
    // covers that case, for instance to restore a pattern after Text1 was edited. A new pick by
    // the user runs the handler twice with the same result.
    connect(ui->Combo1, &QComboBox::activated, this, &HelperPicker::Combo1_Click);
    connect(ui->File1, &FileListBox::dblClick, this, &HelperPicker::File1_DblClick);
    connect(ui->Command1, &QPushButton::clicked, this, &HelperPicker::Command1_Click);
}

void HelperPicker::Form_Load()
{
    SetBackColor(this, WindowGrey);
    ui->Panel3D6->setBackColor(WindowGrey);
    SetBackColor({ui->Text1, ui->File1, ui->Drive1, ui->Dir1, ui->Combo1}, Qt::white);
    for (QLabel *label : {ui->Label1, ui->Label2, ui->Label3})
        AutoSizeLabel(label);

    ui->File1->setPattern(QStringLiteral("*.EXE"));
    ui->Text1->setText(ui->File1->pattern());
    {
        // An index change while the list fills would otherwise run Combo1_Click and could replace
        // the *.EXE pattern. The block ends with this scope, so later picks are heard.
        const QSignalBlocker quiet(ui->Combo1); // no entry is chosen
        AddSortedItem(ui->Combo1, QStringLiteral("*.*   - All Files"));
        AddSortedItem(ui->Combo1, QStringLiteral("*.EXE - Program Files"));
        ui->Combo1->setCurrentIndex(-1);
    }
    ui->Drive1->setFocus();
}

void HelperPicker::Drive1_Change()
{
    // As in the main window: Retry or Cancel for a drive that cannot be read.
    FollowDriveChange(this, ui->Drive1, ui->Dir1);
}

void HelperPicker::Dir1_Change()
{
    ui->File1->setPath(ui->Dir1->path());
}

void HelperPicker::Text1_Change()
{
    // Runs on every change of the text, so the file list is given half-typed patterns as well.
    ui->File1->setPattern(ui->Text1->text());
}

void HelperPicker::Combo1_Click()
{
    // Index -1 means no entry, as Form_Load leaves it; there is no text to take a pattern from.
    if (ui->Combo1->currentIndex() < 0)
        return;
    const QString pattern = TypeEntryPattern(ui->Combo1->currentText());
    ui->File1->setPattern(pattern);
    ui->Text1->setText(pattern);
}

void HelperPicker::File1_DblClick()
{
    const QString fullPath = JoinPath(ui->File1->path(), ui->File1->fileName());
    // A setup dialog closed meanwhile is opened again to receive the pick.
    SETUP *setup = LoadedWindow<SETUP>();
    if (!setup)
        setup = ShowWindow<SETUP>();
    setup->helperBox(m_helper)->setText(fullPath);
    close();
}

void HelperPicker::Command1_Click()
{
    // Closes without touching the setup dialog, so its box keeps the text it had.
    close();
}
