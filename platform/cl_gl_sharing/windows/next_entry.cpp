/*
 * Takes the entry point by name from the OpenCL.dll already loaded in the process, without loading
 * it.
 */
#include <windows.h>

#include "platform/cl_gl_sharing/next_entry.h"

void* NextOpenClEntry(const char* name)
{
    HMODULE runtime = GetModuleHandleW(L"OpenCL.dll");
    if (!runtime)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(runtime, name));
}
