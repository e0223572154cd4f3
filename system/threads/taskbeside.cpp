// SPDX-License-Identifier: MIT
#include "system/threads/taskbeside.h"

namespace {
int answerWait = 0; // 0: the program's own
} // namespace

int AnswerWaitMilliseconds()
{
    return answerWait > 0 ? answerWait : DefaultAnswerMilliseconds;
}

void SetAnswerWaitMilliseconds(int milliseconds)
{
    answerWait = milliseconds;
}
