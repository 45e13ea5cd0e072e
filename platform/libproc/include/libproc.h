#pragma once

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

// Fills the buffer with the process ids of the children of ppid (ended ones
// not yet waited for included) and returns how many it wrote; -1 on failure.
int proc_listchildpids(pid_t ppid, void* buffer, int buffersize);

#ifdef __cplusplus
}
#endif
