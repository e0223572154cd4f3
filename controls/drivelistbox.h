// SPDX-License-Identifier: MIT
#pragma once

#include "system/files/volumes.h"

#include <QComboBox>

/// The drive list: one entry per mounted volume, reported as its drive text.
class DriveListBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveListBox(QWidget *parent = nullptr);

    /// The current entry's drive text ("/media/usb [HOLIDAY]").
    QString drive() const;
    /// The current entry's mount path.
    QString mountPath() const;
    /// Selects the entry with the same mount path as `driveText` (a drive text
    /// or a plain mount path). False when no such volume is listed.
    bool setDrive(const QString &driveText);
    /// Re-reads the volume list, keeping the current drive where it is still there.
    void refresh();
    /// The same when volumes come or go (told by the system, or F5), without
    /// a drive change: a current drive that has gone gives way, quietly, to
    /// the volume that now holds its path.
    void followMounts();
    const QList<Volume> &volumes() const { return m_volumes; }

signals:
    /// The current drive changed, by the user or by setDrive().
    void driveChanged();

private:
    /// The entries read afresh from the system's volumes.
    void fill(QList<Volume> volumes);
    int indexOfMount(const QString &mountPath) const;

    QList<Volume> m_volumes; // the entries shown, as last read
    bool m_filling = false;
};
