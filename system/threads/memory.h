// SPDX-License-Identifier: MIT
#pragma once

/// Gives the memory freed since the last call back to the system, where
/// the allocator keeps it for reuse: after a list of a million entries is
/// cleared, the process shrinks again.
void GiveBackFreedMemory();
