// SPDX-License-Identifier: MIT
#include "system/threads/memory.h"

#include <malloc.h>

namespace {

// glibc raises its threshold for blocks of their own (mapped apart, and
// unmapped when freed) to the size of each such block freed, so the next
// block of that size comes from the arena of the thread that asks. What
// the threads of the crew then free there is never given back: malloc_trim
// trims only the main arena's top, and each search or huge folder's listing
// left a little more behind. Fixed, the threshold stays put: the largest
// blocks (a huge folder's names, their sort) are mapped apart and given
// back when freed, and a thread's arena gives its top back as soon as it
// is freed.
[[maybe_unused]] const int thresholdFixed = mallopt(M_MMAP_THRESHOLD, LargestBlockKeptInArenas);

} // namespace

void GiveBackFreedMemory()
{
    malloc_trim(0);
}
