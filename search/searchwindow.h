// SPDX-License-Identifier: MIT
#pragma once

#include "shared/questionsource.h"
#include "system/walk/backgroundwalk.h"
#include "system/walk/treewalk.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class FileBrowserTrio;
class PathListModel;
namespace Ui {
class WinSeek;
}

/// The full-search window: a pattern, a drive and a directory on its
/// criteria page; every matching file of the tree below on its results
/// page, opened by a double-click as the main window opens files.
/// The design's WinSeek; its layout keeps that name.
class SearchWindow : public QWidget, public QuestionSource
{
    Q_OBJECT
public:
    explicit SearchWindow(QWidget *parent = nullptr);
    ~SearchWindow() override;

    /// The most entries the found-files list holds; a search that finds
    /// more ends with a message, keeping what it found.
    static constexpr qsizetype DefaultListCapacity = 1'000'000;
    /// The capacity now (the tunings may replace it).
    static qsizetype ListCapacity();
    /// Rows are shown and counted in batches, at most this often, so a
    /// growing list is not repainted for every directory.
    static constexpr int BatchMilliseconds = 40;
    /// ... and at most this many rows at a time: the list's view spends a
    /// little on every row shown, which a folder of a million files shown at
    /// once would make a long turn.
    static constexpr qsizetype DefaultMostRowsABatch = 1 << 16;
    /// While a search runs, a screen reader is told the count at most this
    /// often (the label shows it at every batch), and once more at the end.
    static constexpr int CountSpokenMilliseconds = 2000;
    /// While a search runs, the window takes what the walk found for at
    /// most about this long before it lets other events run.
    /// (The tunings may replace it: 0 takes one folder's results a turn.)
    static constexpr int DefaultTurnMilliseconds = 8;

    /// What tests and benchmarks may change of the search: each at its
    /// default is the program's own. Set on the window's thread.
    struct Tunings
    {
        bool oneFolderAtATime = false; // the walk without read-ahead (benchmarks compare the two)
        bool forgetsTrees = false;     // every folder read, none remembered
        int turnMilliseconds = -1;     // the window's turn; -1: the program's own
        qsizetype rowsABatch = 0;      // rows shown at a time; 0: the program's own
        qsizetype listCapacity = 0;    // the found files' list; 0: the program's own
    };
    static Tunings &tunings();

    /// The question dialog's file: the found-files list's selected entry.
    FilePath questionFile() const override;
    /// Where the window is: its criteria page, a search under way, or the
    /// results of a search. The page shown and the buttons' captions follow.
    enum class State
    {
        Criteria,
        Searching,
        Results,
    };
    State state() const { return m_state; }
    /// How the last search ended: through the whole tree, by Cancel, or
    /// with the list full.
    enum class SearchEnd
    {
        Whole,
        Cancelled,
        ListFull,
    };
    /// "E&xit" does not close the window this soon after it took the place
    /// of "Cancel": a click meant for Cancel may come just too late.
    static constexpr int ExitGuardMilliseconds = 500;
    bool searching() const { return m_state == State::Searching; }
    /// The folders the last search left out, with their errno.
    const QList<QPair<QString, LeftOut>> &skippedFolders() const { return m_skipped; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void wireHandlers();
    void load();
    void onPatternFocused();
    void onDirectoryListLeft();
    void onSearchClicked();
    void onExitClicked();
    void onFoundFileDoubleClicked();
    void onResultsPageDoubleClicked();
    /// A search of the tree below `directory` for `pattern`, with the
    /// switches `options`, on a thread of its own.
    void startSearch(const QString &directory, const FilePattern &pattern, ListingOptions options);
    /// Moves what the walk has found into the list, a turn's worth at a time.
    void takeFound();
    /// Shows the rows found so far together with their count.
    void showFound();
    /// Gives the report being taken back to the walk, which frees it.
    void doneWithReport();
    void stopWalk();
    void cancelSearch();
    /// Ends the search: the walk let go, every row found shown, the results page.
    void finishSearch();
    void returnToCriteria();
    void setState(State state);
    /// The criteria page's lists follow the disk, or wait while a search reads.
    void setListsFollowDisk(bool on);
    /// The count label: its number, its spoken name and the skipped folders.
    /// How a screen reader hears a new count.
    enum class CountHeard
    {
        WhenDue,
        AtEnd
    };
    void showCount(CountHeard heard = CountHeard::WhenDue);

    std::unique_ptr<Ui::WinSeek> ui;
    FileBrowserTrio *m_trio; // drvList, dirList and txtSearchSpec with the hidden filList
    PathListModel *m_found;
    std::unique_ptr<BackgroundWalk> m_walk;
    std::optional<WalkReport> m_report; // the one being taken, from m_reportFrom on
    qsizetype m_reportFrom = 0;
    QElapsedTimer m_sinceShown;
    QTimer m_showTimer;
    State m_state = State::Criteria;
    SearchEnd m_end = SearchEnd::Whole;
    QString m_endedIn; // the folder the search stopped at, when it ended early
    QElapsedTimer m_captionChanged;
    QElapsedTimer m_countSpoken; // when a reader was last told the count
    QString m_countAnnounced;    // ... and what it was told
    QList<QPair<QString, LeftOut>> m_skipped;
};
