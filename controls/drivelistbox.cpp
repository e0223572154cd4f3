// SPDX-License-Identifier: MIT
#include "controls/drivelistbox.h"
#include "controls/currentfolders.h"

#include "system/shown/folderwatch.h"

#include <algorithm>
#include <utility>

// Fills a combo box with the mounted volumes, row i standing for m_volumes[i], and finds a volume
// again by its mount path. Refills run under m_filling, which keeps the index changes they cause
// from going out as driveChanged(). refresh() restores the drive once the flag is down, so
// listeners hear of it, while followMounts() restores it under the flag and stays quiet.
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
    // Only the entries that came or went change; the others, the chosen one
    // among them, stay as they are. A screen reader hears of each change to
    // the list: filled anew at every mount, or at every change of the table
    // for mounts the list does not show, it flooded the reader.
    const QList<Volume> volumes = ListVolumes();
    const auto same = [](const Volume &a, const Volume &b) {
        return a.mountPath == b.mountPath && a.driveText() == b.driveText();
    };
    const QString current = mountPath();
    m_filling = true;
    for (qsizetype i = m_volumes.size() - 1; i >= 0; --i) {
        const Volume &shown = m_volumes.at(i);
        if (std::none_of(volumes.cbegin(), volumes.cend(),
                         [&](const Volume &v) { return same(v, shown); })) {
            m_volumes.removeAt(i);
            removeItem(int(i));
        }
    }
    // What stays is in the order of the new list: each new entry goes in at its place.
    for (qsizetype i = 0; i < volumes.size(); ++i) {
        if (i >= m_volumes.size() || !same(m_volumes.at(i), volumes.at(i))) {
            m_volumes.insert(i, volumes.at(i));
            insertItem(int(i), volumes.at(i).driveText());
        }
    }
    int index = indexOfMount(current);
    if (index < 0 && !current.isEmpty())
        index = indexOfMount(DriveOfPath(current, m_volumes));
    if (index != currentIndex())
        setCurrentIndex(index);
    m_filling = false;
}

void DriveListBox::fill(QList<Volume> volumes)
{
    clear();
    m_volumes = std::move(volumes);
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
    fill(ListVolumes());
    setCurrentIndex(-1);
    m_filling = false;
    if (!current.isEmpty())
        setDrive(current);
}
