// SPDX-License-Identifier: MIT
#include "dialogs/question.h"

void ShowQuestion()
{
}
