// SPDX-License-Identifier: MIT
#include "system/threads/memory.h"

#include <malloc.h>

void GiveBackFreedMemory()
{
    malloc_trim(0);
}
