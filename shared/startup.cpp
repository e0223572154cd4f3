// SPDX-License-Identifier: MIT
#include "shared/startup.h"

#include <QtGlobal>

namespace {
std::function<void()> &decision()
{
    static std::function<void()> d;
    return d;
}
} // namespace

void SetStartUpDecision(std::function<void()> d)
{
    decision() = std::move(d);
}

void LoadSettingsAndOpenNextWindow()
{
    // Calling an empty std::function would throw std::bad_function_call; qFatal ends the program
    // with a message naming the cause instead.
    if (!decision())
        qFatal("the start-up decision was never entered");
    decision()();
}
