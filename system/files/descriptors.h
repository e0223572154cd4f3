// SPDX-License-Identifier: MIT
#pragma once

/// The descriptors this process may open: the soft limit in force, and how
/// many of the numbers below it are free now.
struct DescriptorRoom
{
    long limit = 0;
    long free = 0;
};
DescriptorRoom CurrentDescriptorRoom();
