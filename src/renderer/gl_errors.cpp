#include "src/renderer/gl_errors.h"

#include <GL/glew.h>

#include "src/renderer/gpu_exception.h"

void ClearGlErrors()
{
    // Bounded: a lost context may report an error on every call.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

void ThrowOnGlError(const char* message)
{
    if (glGetError() == GL_NO_ERROR)
        return;
    ClearGlErrors();
    throw gpu_exception(message);
}
