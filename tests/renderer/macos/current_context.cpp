/*
 * Asks CGL for the calling thread's context; null means none.
 */
#include <OpenGL/OpenGL.h>

#include "tests/renderer/current_context.h"

bool AnyContextCurrent()
{
    return CGLGetCurrentContext() != nullptr;
}
