// SPDX-License-Identifier: MIT
#pragma once

#include "system/names/filepath.h"

#include <QString>
#include <QtGlobal>

#include <optional>

/// Settings line 7: text as read from the file, or a number once the main
/// window has stored its type-filter entry.
class TypeIndexValue
{
public:
    TypeIndexValue() = default;

    void setText(const QString &text)
    {
        m_text = text;
        m_number.reset();
    }
    void setNumber(int number) { m_number = number; }
    bool isNumber() const { return m_number.has_value(); }
    bool isEmpty() const { return !m_number && m_text.isEmpty(); }

    /// The entry number, blanks around the digits ignored; nullopt when the
    /// value is empty or not a number.
    std::optional<int> toIndex() const;
    /// The line as the file stores it: " 3 " or "-1 " for a number, the text otherwise.
    QString toLine() const;

private:
    QString m_text;
    std::optional<int> m_number;
};

/// The program's title, which its main window and its untitled message boxes carry.
inline const QString ProgramTitle = QStringLiteral("The Trawler v" TRAWLER_VERSION);

/// Identity of a window for the question hand-over: the window object's address.
using WindowIdentity = quintptr;

/// The value of `QuestionCaller` for a dropped file; no window has this identity.
inline constexpr WindowIdentity DroppedFileMarker = 22875;

/// What a double-click on a batch file does: "Edit *.BAT files" or "Run *.BAT Files".
enum class BatchFiles
{
    Edit,
    Run,
};

/// The program-wide shared values. They hold nothing until first set; an
/// empty identity (0) equals no window's.
struct SharedState
{
    QString ViewerPath;
    QString EditorPath;
    QString ArchiverPath;
    QString SavedPattern;
    QString SavedDrive;
    QString SavedDirectory;
    TypeIndexValue SavedTypeIndex;

    bool ShowHidden = false;
    bool ShowSystem = false;
    BatchFiles BatchMode = BatchFiles::Edit;

    FilePath FileToOpen;
    WindowIdentity QuestionCaller = 0;
    WindowIdentity MainWindowHandle = 0;
    WindowIdentity SearchWindowHandle = 0;
};

/// The one instance of the shared values.
SharedState &Shared();
/// Empties every shared value, as at program start (tests).
void ResetSharedState();

template <class T> WindowIdentity IdentityOf(const T *window)
{
    return reinterpret_cast<WindowIdentity>(window);
}
