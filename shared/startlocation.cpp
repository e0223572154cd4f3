// SPDX-License-Identifier: MIT
#include "shared/startlocation.h"

#include <QtGlobal>

#include <utility>

namespace {
std::function<void()> &decision()
{
    static std::function<void()> d;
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
    // A location set before the last one was taken replaces it.
    startLocation() = location;
}

std::optional<StartLocation> TakeStartLocation()
{
    // The exchange leaves nullopt behind, where a plain move would leave the optional engaged; a
    // second call, or one with no location set, therefore gets nullopt.
    return std::exchange(startLocation(), std::nullopt);
}

void SetStartUpDecision(std::function<void()> d)
{
    decision() = std::move(d);
}

void LoadSettingsAndOpenNextWindow()
{
    if (!decision())
        qFatal("the start-up decision was never entered");
    decision()();
}
