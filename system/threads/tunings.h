// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <atomic>

/// What tests and benchmarks may change, or count, of the program's inner
/// workings, in one place. Every setting at its default is the program's
/// own behaviour, and ResetTunings() brings them all back. The settings are
/// set and read on the window's thread; the counts are kept from any thread.
struct Tunings
{
    // Settings.
    int folderAnswerMilliseconds = 0; // the wait for a folder's opening; 0: the program's own
    qint64 largeDirectoryBytes = 0;   // a folder read unwaited from this size; 0: the program's own
    bool watchesRefused = false;      // every new watch refused, as at the system's limit
    bool searchOneFolderAtATime = false; // the search's walk without read-ahead
    bool searchForgetsTrees = false;     // the search reads every folder, remembering none
    int searchTurnMilliseconds = -1;     // the search window's turn; -1: the program's own
    qsizetype searchRowsABatch = 0;      // the search's rows shown at a time; 0: the program's own
    qsizetype searchListCapacity = 0;    // the found files' list; 0: the program's own

    // Counts since the program started: what has been done...
    std::atomic<int> folderReadings{0};  // folders read as a whole
    std::atomic<int> entriesLookedAt{0}; // entries a change named, looked at
    // ... and what is under way now.
    std::atomic<int> openingsUnderWay{0};     // folders' openings yet to answer
    std::atomic<int> listingsUnderWay{0};     // background listings yet to end
    std::atomic<int> entryWatchesUnderWay{0}; // large folders' entry watches being set up
    std::atomic<int> releasesUnderWay{0};     // memory still being freed beside the window
};

/// How long the window waits for a look at the disk beside it (a folder's
/// opening, whether a folder is still there): long enough for any folder of
/// a working disk, short enough not to be seen. The window's one wait.
inline constexpr int DefaultAnswerMilliseconds = 10;
/// That wait as it is now (folderAnswerMilliseconds may replace it).
int AnswerWaitMilliseconds();

/// The program's one set of tunings.
Tunings &TheTunings();
/// Every setting back to the program's own; the counts go on.
void ResetTunings();
