// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

/// The largest block the allocator takes from a thread's arena; larger ones
/// are mapped apart and unmapped when freed. Set as the program's memory is
/// first used, and never changed after: the allocator's own rule would
/// raise it with every large block freed, and keep in the arenas what the
/// threads let go of.
inline constexpr std::size_t LargestBlockKeptInArenas = std::size_t(16) << 20;

/// Gives the memory freed since the last call back to the system, where
/// the allocator keeps it for reuse: after a list of a million entries is
/// cleared, the process shrinks again.
void GiveBackFreedMemory();
