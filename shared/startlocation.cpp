// SPDX-License-Identifier: MIT
#include "shared/startlocation.h"

#include <QtGlobal>

#include <utility>

namespace {
using Decision = std::function<void(bool, const QString &)>;

// As a function-local static it is built on first use, so a decision can be entered even while
// other statics are still being initialised.
Decision &decision()
{
    static Decision d;
    return d;
}

std::optional<StartLocation> &startLocation()
{
    static std::optional<StartLocation> location;
    return location;
}

} // namespace

void SetStartLocation(const StartLocation &location)
{
    startLocation() = location;
}

std::optional<StartLocation> TakeStartLocation()
{
    // Leaves nullopt behind, so a second call returns nothing until SetStartLocation is called
    // again.
    return std::exchange(startLocation(), std::nullopt);
}

void SetStartUpDecision(Decision d)
{
    decision() = std::move(d);
}

void OpenNextWindow(bool loaded, const QString &problem)
{
    // Calling an empty std::function would throw std::bad_function_call; qFatal ends the program
    // with a message instead.
    if (!decision())
        qFatal("the start-up decision was never entered");
    decision()(loaded, problem);
}
