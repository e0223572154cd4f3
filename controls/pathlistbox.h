// SPDX-License-Identifier: MIT
#pragma once

#include "controls/listbox.h"

/// What the directory list and the file list have in common besides being
/// list boxes: a directory they show.
class PathListBox : public ListBox
{
    Q_OBJECT
public:
    /// The directory shown, absolute and clean.
    QString path() const { return m_path; }

signals:
    void pathChanged();

protected:
    explicit PathListBox(QWidget *parent);

    /// The absolute, clean form of a path to show; empty when the text names
    /// no directory (an empty path must not quietly mean the working one).
    static QString directoryToShow(const QString &path);
    /// Takes `clean` as the shown directory. True when it differs from the
    /// one before; the caller emits pathChanged once its rows are in place.
    bool takePath(const QString &clean);

private:
    QString m_path;
};
