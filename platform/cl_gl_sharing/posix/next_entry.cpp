/*
 * Skips the definition in the calling module by asking for the next one in library search order.
 */
#include <dlfcn.h>

#include "platform/cl_gl_sharing/next_entry.h"

void* NextOpenClEntry(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}
