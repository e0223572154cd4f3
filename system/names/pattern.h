// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

/// The file-name pattern of the file lists: "*.TXT", "a?c.*", "*.BMP;*.GIF".
///
/// Parts are separated by ";", blanks around a part are ignored, letter case
/// is ignored. "*" matches any run of characters and "?" exactly one. A part
/// that ends in ".*" also matches a name with no dot, so "*.*" lists every
/// file. A blank pattern lists every file. "*.EXE" also stands for every
/// regular file the user may execute, since programs carry no extension here.
class FilePattern
{
public:
    explicit FilePattern(const QString &text = QStringLiteral("*.*"));

    /// True when the pattern lists every name (a fast path for listings).
    bool matchesEverything() const { return m_all; }
    /// True when an executable file matches whatever its name.
    bool matchesExecutables() const { return m_executables; }

    /// `isExecutable` is asked only when the name alone does not match and
    /// the pattern holds "*.EXE"; it says whether the entry is a regular file
    /// that the user may execute.
    bool matches(QStringView name, const std::function<bool()> &isExecutable = {}) const;

private:
    /// One glob: case folded, each run of "*" as one; a name shorter than
    /// its characters other than "*" cannot match, which bounds the work of
    /// a long hostile pattern by the name's length.
    struct Glob
    {
        QString text;
        qsizetype fixed = 0;     // UTF-16 units other than "*"
        bool surrogates = false; // holds a character beyond U+FFFF
        bool suffix = false;     // "*" and then plain text: a name's end is compared alone
    };
    struct Part
    {
        Glob glob;
        bool alsoWithoutDot = false; // ends in ".*"
        Glob withoutDot;             // the glob without its ".*"
    };
    static Glob makeGlob(const QString &folded);
    static bool globMatches(const Glob &glob, QStringView name);

    std::vector<Part> m_parts;
    bool m_all = false;
    bool m_executables = false;
};
