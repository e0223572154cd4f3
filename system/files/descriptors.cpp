// SPDX-License-Identifier: MIT
#include "system/files/descriptors.h"

#include <dirent.h>
#include <sys/resource.h>

#include <cstdlib>

DescriptorRoom CurrentDescriptorRoom()
{
    rlimit limits;
    if (getrlimit(RLIMIT_NOFILE, &limits) != 0)
        return {};
    const long limit = limits.rlim_cur == RLIM_INFINITY ? 1L << 20 : long(limits.rlim_cur);
    // The numbers below the limit that are taken now.
    long used = 0;
    if (DIR *fds = opendir("/proc/self/fd")) {
        while (const dirent *entry = readdir(fds)) {
            if (entry->d_name[0] != '.' && std::atol(entry->d_name) < limit)
                ++used;
        }
        closedir(fds);
        --used; // the listing's own
    }
    return {limit, limit - used};
}
