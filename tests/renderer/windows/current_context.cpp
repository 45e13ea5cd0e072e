/*
 * Tells whether the calling thread has a current WGL context.
 */
#include <windows.h>

#include "tests/renderer/current_context.h"

bool AnyContextCurrent()
{
    return wglGetCurrentContext() != nullptr;
}
