// SPDX-License-Identifier: MIT
#pragma once

// Sizes, offsets and inode numbers are 64 bits wide on every architecture:
// a video or a disk image passes 2 GiB, and XFS and btrfs number their inodes
// past 2^32. On a 32-bit architecture the C library gives that only with
// _FILE_OFFSET_BITS=64 (the build defines it everywhere); without it a large
// file would look gone and its link like a special file.
#include <sys/types.h>

static_assert(sizeof(off_t) == 8, "build with -D_FILE_OFFSET_BITS=64: files pass 2 GiB");
static_assert(sizeof(ino_t) == 8, "build with -D_FILE_OFFSET_BITS=64: inode numbers pass 2^32");
