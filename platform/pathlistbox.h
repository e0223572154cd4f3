// SPDX-License-Identifier: MIT
#pragma once

#include <QListView>

class QKeyEvent;

/// What the directory list and the file list have in common: a directory
/// they show, uniform rows, Enter as a double-click on the highlighted row,
/// and a signal whenever the highlight moves.
class PathListBox : public QListView
{
    Q_OBJECT
public:
    /// The directory shown, absolute and clean.
    QString path() const { return m_path; }

signals:
    void pathChanged();
    void highlightChanged();

protected:
    explicit PathListBox(QWidget *parent);

    /// The absolute, clean form of a path to show; empty when the text names
    /// no directory (an empty path must not quietly mean the working one).
    static QString directoryToShow(const QString &path);
    /// Takes `clean` as the shown directory. True when it differs from the
    /// one before; the caller emits pathChanged once its rows are in place.
    bool takePath(const QString &clean);

    /// Enter on the list: what a double-click on the highlighted row does.
    virtual void enterPressed() = 0;

    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    QString m_path;
};

/// True for the Return and Enter keys.
bool IsEnterKey(const QKeyEvent *event);
