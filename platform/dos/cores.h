#pragma once
// How many cores this process may run on: the CPUs of its affinity mask (taskset, a cgroup's
// cpuset, a container's limit), not every CPU the machine has, so that a program pinned to two
// cores starts threads for two. At least 1.
#include <sched.h>
#include <thread>

inline unsigned UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return static_cast<unsigned>(n);
    }
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1u;
}
