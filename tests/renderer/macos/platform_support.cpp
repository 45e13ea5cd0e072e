/*
 * Answers the tests' platform questions for macOS, the first through CGL.
 */
#include <OpenGL/OpenGL.h>

#include "tests/renderer/platform_support.h"

bool AnyContextCurrent()
{
    return CGLGetCurrentContext() != nullptr;
}

bool CompilerLogsGoToStandardOutput()
{
    return true;
}
