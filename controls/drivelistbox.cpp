// SPDX-License-Identifier: MIT
#include "controls/drivelistbox.h"
#include "controls/currentfolders.h"

#include "system/shown/folderwatch.h"

#include <utility>

DriveListBox::DriveListBox(QWidget *parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            emit driveChanged();
    });
    refresh();
    setDrive(DriveOfPath(ProgramCurrentDirectory().text(), m_volumes));
    connect(new MountWatch(this), &MountWatch::changed, this, &DriveListBox::followMounts);
}

void DriveListBox::followMounts()
{
    const QString current = mountPath();
    m_filling = true;
    fill();
    int index = indexOfMount(current);
    if (index < 0 && !current.isEmpty())
        index = indexOfMount(DriveOfPath(current, m_volumes));
    setCurrentIndex(index);
    m_filling = false;
}

void DriveListBox::fill()
{
    clear();
    m_volumes = ListVolumes();
    for (const Volume &v : std::as_const(m_volumes))
        addItem(v.driveText());
}

int DriveListBox::indexOfMount(const QString &mountPath) const
{
    for (int i = 0; i < m_volumes.size(); ++i) {
        if (m_volumes.at(i).mountPath == mountPath)
            return i;
    }
    return -1;
}

QString DriveListBox::drive() const
{
    const int i = currentIndex();
    return i >= 0 && i < m_volumes.size() ? m_volumes.at(i).driveText() : QString();
}

QString DriveListBox::mountPath() const
{
    const int i = currentIndex();
    return i >= 0 && i < m_volumes.size() ? m_volumes.at(i).mountPath : QString();
}

bool DriveListBox::setDrive(const QString &driveText)
{
    const int index = indexOfMount(MountPathOfDriveText(driveText.trimmed()));
    if (index < 0)
        return false;
    setCurrentIndex(index);
    return true;
}

void DriveListBox::refresh()
{
    const QString current = mountPath();
    m_filling = true;
    fill();
    setCurrentIndex(-1);
    m_filling = false;
    if (!current.isEmpty())
        setDrive(current);
}
