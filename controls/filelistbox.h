// SPDX-License-Identifier: MIT
#pragma once

#include "controls/namelistmodel.h"
#include "controls/pathlistbox.h"
#include "system/folders/listing.h"
#include "system/shown/folder.h"

#include <functional>
#include <memory>

/// The file list: the non-directories of its directory that match its pattern.
class FileListBox : public PathListBox
{
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);
    ~FileListBox() override;

    QString pattern() const { return m_patternText; }
    void setPattern(const QString &pattern);
    bool showHidden() const { return m_options.hidden; }
    /// Each switch, like the pattern, lists the directory again when it changes.
    void setShowHidden(bool on);
    bool showSystem() const { return m_options.system; }
    void setShowSystem(bool on);

    /// A list that is never shown (one that only carries a directory and a
    /// pattern for a walk) need not read its directory's names: with this
    /// off, it holds no rows, and a path is only checked to be listable.
    void setListsNames(bool on);
    bool listsNames() const { return m_listsNames; }

    /// What the list shows: its pattern and its switches, for listings that
    /// must find exactly what it shows (the full search).
    const FilePattern &filePattern() const { return m_pattern; }
    ListingOptions listingOptions() const { return m_options; }

    int fileCount() const;
    /// The name of the file in row `row`, empty when there is none.
    QString fileName(int row) const;
    /// The highlighted file's name, empty when none.
    QString highlightedFileName() const { return fileName(listIndex()); }
    /// The full path of the file in row `index`, empty when there is none.
    FilePath filePath(int index) const;

signals:
    void patternChanged();

private:
    void showOpenedFolder(const QString &clean) override;
    void showContents(const FolderContents &contents) override;
    void placeEntries(const QList<EntryChange> &changes) override;
    int rowOfName(const QString &name) const override;
    bool loading() const override { return PathListBox::loading() || m_choosing; }
    bool wantsFiles() const override { return m_listsNames; }
    /// Lists the folder's files again, by the pattern and switches as they are now.
    void list();
    /// Whether the list keeps file `name` of the shown folder, which the
    /// user may execute as `executable` says (asked only for "*.EXE").
    bool lists(const QString &name, bool special, const std::function<bool()> &executable) const;
    /// Drops rows still being chosen.
    void stopShowing();

    NameListModel *m_model;
    QString m_patternText = QStringLiteral("*.*");
    FilePattern m_pattern;
    ListingOptions m_options;
    bool m_listsNames = true;
    std::unique_ptr<TaskBeside<NameListModel::Blocks>> m_choosing; // the rows of a large folder
    int m_generation = 0; // showings so far: list() tells whether its contents came at once
};
