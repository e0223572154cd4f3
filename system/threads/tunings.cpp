// SPDX-License-Identifier: MIT
#include "system/threads/tunings.h"

// Keeps one set of tunings, made at first use; the wait is worked out from it at each call, and a
// reset writes into it.
Tunings &TheTunings()
{
    // Never destroyed: threads let go of at the end may still count.
    static Tunings &tunings = *new Tunings;
    return tunings;
}

int AnswerWaitMilliseconds()
{
    const int wait = TheTunings().folderAnswerMilliseconds;
    // Below zero counts as unset too: 25 gives 25, 0 or -1 gives 10.
    return wait > 0 ? wait : DefaultAnswerMilliseconds;
}

void ResetTunings()
{
    Tunings &t = TheTunings();
    const Tunings defaults;
    // Field by field, as the atomic counts leave the struct unassignable; a new setting needs its
    // line here.
    t.folderAnswerMilliseconds = defaults.folderAnswerMilliseconds;
    t.largeDirectoryBytes = defaults.largeDirectoryBytes;
    t.watchesRefused = defaults.watchesRefused;
    t.searchOneFolderAtATime = defaults.searchOneFolderAtATime;
    t.searchForgetsTrees = defaults.searchForgetsTrees;
    t.searchTurnMilliseconds = defaults.searchTurnMilliseconds;
    t.searchRowsABatch = defaults.searchRowsABatch;
    t.searchListCapacity = defaults.searchListCapacity;
}
