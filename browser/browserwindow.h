// SPDX-License-Identifier: MIT
#pragma once

#include "shared/windowdirectory.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class FileBrowserTrio;
struct StartLocation;
class FileListBox;
namespace Ui {
class Form1;
}

/// The main window: drive, directory and file lists tied together, narrowed
/// by a pattern box or a type filter, with the menus of the program.
/// The design's Form1; its layout keeps that name.
class BrowserWindow : public QMainWindow, public BrowserInterface
{
    Q_OBJECT
public:
    explicit BrowserWindow(QWidget *parent = nullptr);
    ~BrowserWindow() override;

    /// The file list, read by the question dialog and the search window.
    FileListBox *fileList() const;
    /// The file the question asks about: the file list's directory and selected name.
    FilePath questionFile() const override;
    /// Goes to the file's drive and directory and highlights it in the file
    /// list (widening the pattern to "*.*" when it hides the file, and
    /// switching on the view of hidden or system files for a file that needs
    /// it), then comes to the front.
    void showInBrowser(const FilePath &path) override;
    void quit() override { onQuit(); }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    enum class StepResult
    {
        Done,
        Cancelled
    };

    void wireHandlers();
    void load();
    void onFileDoubleClicked();
    void openDroppedFiles(const QList<FilePath> &paths);
    void onQuit();
    void onSetup();
    void onFullSearch();
    void onAbout();
    void onShowHiddenToggled();
    void onShowSystemFilesToggled();
    void onBatchEditChosen();
    void onBatchRunChosen();

    void setStatus(const QString &text);
    /// The folder (or the file in it) named on the command line.
    void openAt(const StartLocation &start);
    /// Makes the file list show hidden and system files as the shared switches say.
    void showFileKinds();
    /// Runs a load step that may find a drive unavailable; Retry repeats it.
    StepResult retryingStep(const std::function<bool()> &stepWorks);

    std::unique_ptr<Ui::Form1> ui;
    FileBrowserTrio *m_trio; // the drive, directory, pattern and type handlers
};
