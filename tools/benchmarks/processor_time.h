#pragma once

#include <sys/resource.h>

// The processor time, user and system, of every thread of this process
// (RUSAGE_SELF) or of its ended and waited-for children (RUSAGE_CHILDREN), in
// milliseconds: steadier than wall time on a busy machine.
inline double ProcessorMs(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}
