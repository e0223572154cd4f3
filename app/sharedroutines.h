// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QWidget;

/// Moves a window so that it is centred on the whole screen; its outer size
/// (frame and title bar included, where known) counts. A window larger than
/// the screen gets negative edges.
void CenterOnScreen(QWidget *window);

/// The number of sound output devices; above 0 means a sound card is present.
int SoundDeviceCount();

/// Plays a wave file and returns when the sound has finished. Silent on failure.
void PlayWave(const QString &file);

/// Plays a video or other media file through the media-control commands and
/// returns at once; each failed command is reported in a box titled "Error".
void PlayMedia(const QString &file);

/// Start the graphics viewer, text editor or archiver with a file and return
/// at once. False when the helper could not be started; the callers decide.
bool OpenInViewer(const QString &file);
bool OpenInEditor(const QString &file);
bool OpenInArchiver(const QString &file);

class DriveListBox;
class DirectoryListBox;

/// "Error reading drive " and the drive in capitals, with Retry and Cancel.
/// True when the user chose Retry.
bool AskRetryReadingDrive(QWidget *window, const QString &drive);

/// A drive list's drive changed: its directory list moves to that drive's
/// current directory. A drive that cannot be read asks Retry or Cancel, and
/// Cancel leaves the directory list where it was.
void FollowDriveChange(QWidget *window, DriveListBox *drive, DirectoryListBox *directory);
