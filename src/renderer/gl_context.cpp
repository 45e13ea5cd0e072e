#include <GL/glew.h>

#include <stdexcept>

#include "src/renderer/gl_context.h"
#include "src/renderer/gl_errors.h"

// The holders then release what the platform made, in reverse order.
GlContext::~GlContext()
{
    UnsetContext();
}

void RequireOpenGl41()
{
    // A context older than 3.0 does not know these queries and leaves the zeros.
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 4 || (major == 4 && minor <= 0))
        throw std::runtime_error("OpenGL context version below required 4.1");
}

void LoadOpenGlEntryPoints()
{
    // Core contexts list their extensions one name at a time, which GLEW reads
    // only in experimental mode.
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK)
        throw std::runtime_error("failed to initialize glew");
    // GLEW's own probing may leave an error flag behind; it belongs to no caller.
    ClearGlErrors();
}
