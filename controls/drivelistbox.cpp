// SPDX-License-Identifier: MIT
#include "controls/drivelistbox.h"

#include "system/folderwatch.h"
#include "system/listing.h"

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
    clear();
    m_volumes = ListVolumes();
    for (const Volume &v : std::as_const(m_volumes))
        addItem(v.driveText());
    auto indexOf = [this](const QString &mount) {
        for (int i = 0; i < m_volumes.size(); ++i) {
            if (m_volumes.at(i).mountPath == mount)
                return i;
        }
        return -1;
    };
    int index = indexOf(current);
    if (index < 0 && !current.isEmpty())
        index = indexOf(DriveOfPath(current, m_volumes));
    setCurrentIndex(index);
    m_filling = false;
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
    const QString mount = MountPathOfDriveText(driveText.trimmed());
    for (int i = 0; i < m_volumes.size(); ++i) {
        if (m_volumes.at(i).mountPath == mount) {
            setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void DriveListBox::refresh()
{
    const QString current = mountPath();
    m_filling = true;
    clear();
    m_volumes = ListVolumes();
    for (const Volume &v : std::as_const(m_volumes))
        addItem(v.driveText());
    setCurrentIndex(-1);
    m_filling = false;
    if (!current.isEmpty())
        setDrive(current);
}

bool DriveAvailable(const QString &mountPath)
{
    return ListDirectory(FilePath::fromText(DriveCurrentDirectory(mountPath)), FilePattern(), {},
                         ListingParts::Directories)
        .ok();
}
